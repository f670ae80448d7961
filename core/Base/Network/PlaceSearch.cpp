/*
 * Turns a text query into one HTTP request and the JSON answer into places. search() builds the
 * request on subscription, then checks the result in order: transfer failure, status, and the body
 * through places(). A failed check ends the stream with an error, while a readable answer sends
 * one value and completes. Within the body, an entry with an unusable coordinate is dropped
 * without failing the rest.
 */
#include "Base/Network/PlaceSearch.h"

#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/HttpTask.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/ServiceBases.h"
#include "SupportingFiles/SystemLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace orvanta {

namespace {

// A coordinate given as a number or as the text of one.
std::optional<double> coordinate(const QJsonValue &value, double bound)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // The whole text must be a number once trimmed: " 52.5 " gives 52.5, while "52.5N" gives
        // none.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Text such as "nan" or "inf" parses as a number, and NaN would pass the bound test because it
    // compares false with everything. The bound itself is allowed: a latitude of 90 is kept, 90.1
    // is not.
    if (!std::isfinite(number) || std::abs(number) > bound)
        return std::nullopt;
    return number;
}

} // namespace

GeocoderPlaceSearch::GeocoderPlaceSearch(Scheduler scheduler)
    : m_scheduler(std::move(scheduler))
{
}

std::optional<std::vector<Place>> GeocoderPlaceSearch::places(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<Place> found;
    for (const QJsonValue &value : document.array()) {
        // The limit counts places kept, not entries read, so an entry skipped below uses up no
        // slot.
        if (int(found.size()) == limit)
            break;
        // An entry that is not an object becomes an empty one, lacks both coordinates and is
        // skipped.
        const QJsonObject object = value.toObject();
        const std::optional<double> latitude = coordinate(object.value(QLatin1String("lat")), 90);
        const std::optional<double> longitude = coordinate(object.value(QLatin1String("lon")), 180);
        if (!latitude || !longitude)
            continue;
        Place place;
        place.name = object.value(QLatin1String("name")).toString();
        place.displayName = object.value(QLatin1String("display_name")).toString();
        // "Town Hall, Main Street, Springfield" gives "Town Hall". With both texts missing the
        // place is still kept, with an empty name.
        if (place.name.isEmpty())
            place.name = place.displayName.section(QLatin1Char(','), 0, 0).trimmed();
        place.latitude = *latitude;
        place.longitude = *longitude;
        found.push_back(std::move(place));
    }
    return found;
}

Observable<std::optional<PlaceSearchResponse>> GeocoderPlaceSearch::search(const QString &query)
{
    // Copied so that the closure does not hold this: the stream stays usable after the search
    // object is gone.
    const Scheduler scheduler = m_scheduler;
    return Observable<std::optional<PlaceSearchResponse>>::create(
        [query, scheduler](const Observer<std::optional<PlaceSearchResponse>> &observer) {
            // Encoding keeps the query inside its parameter: "a&b" is sent as "a%26b". arg()
            // applies to the last literal alone, so a "%20" from the query is never taken for a
            // place marker.
            const QString text = serviceBaseUrl(ServiceBase::Geocoder) + QStringLiteral("search?q=")
                + QString::fromLatin1(QUrl::toPercentEncoding(query))
                + QStringLiteral("&format=json&limit=%1").arg(limit);
            HttpTaskRequest request;
            request.url = QUrl(text, QUrl::StrictMode);
            // No task exists yet, so the error goes out through the scheduler and the returned
            // Disposable has nothing to cancel.
            if (!request.url.isValid()) {
                scheduler.schedule(
                    [observer] { observer.onError(Error(NetworkError { NetworkError::Code::BadURL })); });
                return Disposable();
            }
            request.headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
            request.timeout = std::chrono::seconds(30);
            request.deadline = std::chrono::seconds(60);
            request.maxAnswerBytes = maxAnswerBytes;
            return HttpTask::run(std::move(request), scheduler)
                .subscribe(
                    [observer](const HttpTaskResult &result) {
                        if (result.failure) {
                            qCWarning(systemLog).noquote()
                                << "The place search failed:" << result.failure->description();
                            observer.onError(Error(*result.failure));
                            return;
                        }
                        if (!result.succeeded()) {
                            qCWarning(systemLog).noquote()
                                << "The place search was answered with status" << result.status.value_or(0);
                            observer.onError(Error(HTTPStatusError { result.status.value_or(0) }));
                            return;
                        }
                        const std::optional<std::vector<Place>> found = places(result.body);
                        if (!found) {
                            qCWarning(systemLog).noquote() << "The place search's answer is not a list of places";
                            observer.onError(Error(NetworkError { NetworkError::Code::BadServerResponse }));
                            return;
                        }
                        // Also reached when the array had entries but none had usable coordinates,
                        // so a response that is sent never holds an empty list.
                        if (found->empty())
                            observer.onNext(std::nullopt);
                        else
                            observer.onNext(PlaceSearchResponse { *found });
                        observer.onCompleted();
                    },
                    [observer](const Error &error) { observer.onError(error); });
        });
}

} // namespace orvanta

// Answers GET search under the geocoder's base ("/geocoder/search"): the demo places (demo/places.json).
#include "localservice/routes/RouteSupport.h"

#include <QFile>
#include <QJsonDocument>

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

// Checks a search request in stages, then scans a place list held in memory. An empty optional
// means the path or method is not this search and leaves the request to the caller; after that
// point each outcome is a reply, either a 400 with an error object or a 200 with an array of
// places. An array without matches is still a 200. The list is parsed once, on the first search,
// and shared by later ones.
const QString geocoderPrefix = QStringLiteral("/geocoder/");

// The static is filled by its lambda on the first call only. A resource that cannot be opened, or
// whose JSON is not an array, leaves an empty list for the rest of the run, so searches then find
// nothing instead of failing.
const QJsonArray &demoPlaces()
{
    static const QJsonArray places = [] {
        QFile file(QStringLiteral(":/localservice/demo/places.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).array();
    }();
    return places;
}

HttpReply geocoderFailure(int status, const QString &text)
{
    return HttpReply::json(status, QJsonObject { { QStringLiteral("error"), text } });
}

} // namespace

std::optional<HttpReply> geocoderAnswer(const HttpRequest &request)
{
    if (!request.path.startsWith(geocoderPrefix))
        return std::nullopt;
    if (request.method != "GET" || request.path != geocoderPrefix + QLatin1String("search"))
        return std::nullopt;
    // Runs of whitespace fold to one space, so "  main   street " gives two words and a blank q
    // gives none.
    const QStringList words = request.queryItem(QStringLiteral("q")).simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return geocoderFailure(400, QStringLiteral("q is required"));
    const QString format = request.queryItem(QStringLiteral("format"));
    if (!format.isEmpty() && format != QLatin1String("json"))
        return geocoderFailure(400, QStringLiteral("only the json format is served"));
    int limit = 10;
    if (request.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.queryItem(QStringLiteral("limit")).toInt(&ok);
        // A limit that is present but empty does not parse and is refused; the default of 10 holds
        // only when the item is absent.
        if (!ok || limit < 1 || limit > 50)
            return geocoderFailure(400, QStringLiteral("limit must be between 1 and 50"));
    }
    QJsonArray found;
    for (const QJsonValue &place : demoPlaces()) {
        const QJsonObject object = place.toObject();
        const QString text = object.value(QLatin1String("name")).toString() + QLatin1Char(' ')
            + object.value(QLatin1String("display_name")).toString();
        // Each word must occur somewhere in the joined text, in any order and also inside a longer
        // word. The space between the two names keeps a word from matching across their seam.
        const bool matches = std::all_of(
            words.begin(), words.end(), [&](const QString &word) { return text.contains(word, Qt::CaseInsensitive); });
        if (matches && found.size() < limit)
            found.append(object);
    }
    return HttpReply::json(200, found);
}

} // namespace orvanta::localservice::routes

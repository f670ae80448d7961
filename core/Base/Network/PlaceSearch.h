#pragma once

#include "Observables/Observable.h"
#include "Observables/Scheduler.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// A place a search found: its short name, the full text to show, and where
// it lies.
struct Place {
    QString name;
    QString displayName;
    double latitude = 0;
    double longitude = 0;

    bool operator==(const Place &) const = default;
};

struct PlaceSearchResponse {
    std::vector<Place> places;
};

// Finds places for a natural-language query, in place of the platform's
// local search. A stream of one response, or none when nothing was found;
// fails with the search's own error.
class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    virtual Observable<std::optional<PlaceSearchResponse>> search(const QString &query) = 0;
};

// The HTTP geocoder under ServiceBase::Geocoder: GET "search" with "q",
// "format" "json" and "limit" 10, no session header. The answer is an array
// of objects with "name", "display_name", "lat" and "lon" (texts or
// numbers); a place without both coordinates is left out. An empty array
// gives none; an answer that is not an array fails with BadServerResponse,
// a status outside 200-299 with HTTPStatusError, one over maxAnswerBytes
// with ResponseTooLarge, a transfer with its NetworkError. The request runs
// on scheduler's thread (a named queue or the main thread).
class GeocoderPlaceSearch : public PlaceSearch {
public:
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    static constexpr int limit = 10;

    explicit GeocoderPlaceSearch(Scheduler scheduler);

    Observable<std::optional<PlaceSearchResponse>> search(const QString &query) override;

    // The places of an answer's body; none when it is not a JSON array.
    static std::optional<std::vector<Place>> places(const QByteArray &body);

private:
    Scheduler m_scheduler;
};

} // namespace orvanta

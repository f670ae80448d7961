/*
 * Cuts a multipart body at its boundary and turns each embedded HTTP response into a status and a
 * JSON object. parse() first checks the conditions that fail the whole answer, gets the boundary
 * from boundaryOf(), then walks the body once with views into the caller's bytes. A bad part costs
 * only itself, while a broken limit discards the parts already gathered.
 */
#include "Base/Network/MultipartBatchResponse.h"

#include "Base/Network/RawHttpResponse.h"

#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonParseError>

namespace orvanta {

// Entry i belongs to parts[i]. Skipped parts leave no gap, so an index here need not match the
// position of an item in the request.
QList<QJsonObject> MultipartBatchResponse::objects() const
{
    QList<QJsonObject> objects;
    objects.reserve(parts.size());
    for (const Part &part : parts)
        objects.append(part.object);
    return objects;
}

std::optional<QByteArray> MultipartBatchResponse::boundaryOf(const QByteArray &contentType)
{
    const qsizetype found = contentType.lastIndexOf("boundary=");
    if (found < 0)
        return std::nullopt;
    QByteArrayView rest = QByteArrayView(contentType).sliced(found + qsizetype(sizeof("boundary=") - 1));
    while (!rest.isEmpty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest = rest.sliced(1);
    QByteArrayView boundary;
    // Inside quotes a ";" belongs to the boundary: "a;b" in quotes gives a;b, while a;b without
    // them gives a. A missing closing quote takes the rest of the value.
    if (rest.startsWith('"')) {
        rest = rest.sliced(1);
        const qsizetype close = rest.indexOf('"');
        boundary = close < 0 ? rest : rest.first(close);
    } else {
        const qsizetype end = rest.indexOf(';');
        boundary = (end < 0 ? rest : rest.first(end)).trimmed();
    }
    if (boundary.isEmpty())
        return std::nullopt;
    return boundary.toByteArray();
}

std::variant<MultipartBatchResponse, APIError> MultipartBatchResponse::parse(
    const QString &errorPrefix, const std::optional<QByteArray> &contentType, const QByteArray &body)
{
    const auto fail
        = [&errorPrefix](const char *text) { return APIError::edgeCase(errorPrefix + QLatin1String(text)); };
    // An empty answer cannot hold one part: taken as no data at all rather
    // than as a batch in which every item was missing.
    if (body.isEmpty())
        return fail("Response did not have any data");
    if (!QByteArrayView(body).isValidUtf8())
        return fail("Response data could not be converted into string");
    if (!contentType || contentType->isEmpty())
        return fail("Response content-type was not provided as header");
    const std::optional<QByteArray> boundary = boundaryOf(*contentType);
    if (!boundary)
        return fail("boundary was not contained in contentType value");

    const QByteArray delimiter = "--" + *boundary;
    const QByteArrayView whole(body);
    MultipartBatchResponse response;
    int pieces = 0;
    qsizetype from = 0;
    // With boundary b, the body "--b X --b--" gives the pieces "", " X " and "--"; the first and
    // last are skipped below. After the last piece, from becomes size + 1, which ends the loop;
    // from == size is still a valid, empty slice.
    while (from <= whole.size()) {
        const qsizetype next = whole.indexOf(delimiter, from);
        const qsizetype end = next < 0 ? whole.size() : next;
        const QByteArrayView piece = whole.sliced(from, end - from);
        from = next < 0 ? whole.size() + 1 : next + delimiter.size();
        if (piece.isEmpty() || piece == "--")
            continue;
        // Counted before the search for "HTTP", so the cap bounds the work even for pieces that
        // yield nothing.
        if (++pieces > maxParts)
            return fail("Response had more than 1000 parts");
        // Steps over the part's own header fields to the embedded status line. A piece without it,
        // such as text ahead of the first delimiter, does not add to unusable.
        const qsizetype http = piece.indexOf("HTTP");
        if (http < 0)
            continue;
        const RawHttpReading reading = RawHttpResponse::read(piece.sliced(http));
        if (reading.outcome == RawHttpResponse::Outcome::HeaderTooLarge)
            return fail("Response part header was too large");
        if (reading.outcome != RawHttpResponse::Outcome::Read || !reading.response.body) {
            ++response.unusable;
            continue;
        }
        // Read in place: the answer outlives the parse.
        const QByteArrayView json = *reading.response.body;
        QJsonParseError error;
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ++response.unusable;
            continue;
        }
        response.parts.append(Part { reading.response.status, document.object() });
    }
    // Reached even when no part was usable: parts is then empty and the call still counts as a
    // success.
    return response;
}

} // namespace orvanta

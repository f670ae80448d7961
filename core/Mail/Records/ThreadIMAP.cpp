/*
 * Converts the IMAP location of a message between its fields, JSON and CBOR, carrying absent
 * fields as absent keys in both directions.
 */
#include "Mail/Records/ThreadIMAP.h"

#include "Base/Store/CborWriter.h"
#include "SupportingFiles/JsonValues.h"

#include <limits>

namespace orvanta {

namespace {

std::optional<quint32> jsonUInt32(const QJsonObject &json, QStringView key)
{
    // The range is checked before the cast, so 4294967295 is kept while 4294967296 gives nothing
    // instead of wrapping to 0.
    const std::optional<qint64> value = jsonInteger(json, key);
    if (!value || *value < 0 || *value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(*value);
}

} // namespace

ThreadIMAP::ThreadIMAP(const QJsonObject &json)
    : folder(jsonString(json, u"folder"))
    , uid(jsonUInt32(json, u"uid"))
    , uidValidity(jsonUInt32(json, u"uidValidity"))
{
}

QJsonObject ThreadIMAP::json() const
{
    QJsonObject json;
    // Presence is tested, not the value: a uid of 0 is still written.
    if (folder)
        json.insert(QStringLiteral("folder"), *folder);
    if (uid)
        json.insert(QStringLiteral("uid"), static_cast<qint64>(*uid));
    if (uidValidity)
        json.insert(QStringLiteral("uidValidity"), static_cast<qint64>(*uidValidity));
    return json;
}

void ThreadIMAP::writeCbor(CborWriter &writer) const
{
    using namespace Qt::Literals::StringLiterals;
    // The map's length is announced first and has to equal the pairs appended below: folder and
    // uid without a validity give 2.
    writer.startMap((folder ? 1 : 0) + (uid ? 1 : 0) + (uidValidity ? 1 : 0));
    if (folder) {
        writer.append("folder"_L1);
        writer.append(*folder);
    }
    if (uid) {
        writer.append("uid"_L1);
        writer.append(qint64(*uid));
    }
    if (uidValidity) {
        writer.append("uidValidity"_L1);
        writer.append(qint64(*uidValidity));
    }
    writer.endMap();
}

} // namespace orvanta

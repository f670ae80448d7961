#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

class CborWriter;

// Where a message of a thread lies on an IMAP server: the folder, its UID
// there and the folder's UIDVALIDITY the UID belongs to.
struct ThreadIMAP {
    std::optional<QString> folder;
    std::optional<quint32> uid;
    std::optional<quint32> uidValidity;

    ThreadIMAP() = default;
    // Never fails: "folder" when it is a string, "uid" and "uidValidity" when
    // they are integers an unsigned 32-bit value holds; absent otherwise. The
    // validity is read under the key json() writes, so stored and dragged
    // threads keep it.
    explicit ThreadIMAP(const QJsonObject &json);

    // Only the fields present; none gives an empty object.
    QJsonObject json() const;
    // The CBOR form of json(), byte for byte.
    void writeCbor(CborWriter &writer) const;

    bool operator==(const ThreadIMAP &) const = default;
};

} // namespace orvanta

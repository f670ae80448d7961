#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// 64-bit FNV-1a over bytes.
quint64 fnv1a64(const QByteArray &bytes);
// fnv1a64 of the text's UTF-8 bytes as exactly 16 lower-case hex digits.
QString fnv1aHex(const QString &text);

// Decodes base64 in the URL-safe or the standard alphabet. The input must be
// padded to a multiple of four characters; any character outside the
// alphabet (line breaks included) makes the result absent.
std::optional<QByteArray> convertBase64ToData(const QString &text);
// As convertBase64ToData(), then the bytes read as UTF-8; absent when either
// step fails.
std::optional<QString> convertBase64ToString(const QString &text);

// The modified UTF-7 of IMAP mailbox names; absent for text that is not
// valid UTF-16.
std::optional<QString> utf7ImapFormattedString(const QString &text);

// Percent-escapes decoded as UTF-8; absent when an escape is malformed or
// the bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text);
// percentDecoded(), or the input itself when that is absent.
QString removeUrlEncoding(const QString &text);

// The JSON object the text holds; absent for any other top-level value and
// for text that is not JSON.
std::optional<QJsonObject> convertStringToJSON(const QString &text);

} // namespace orvanta

#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// Names from outside (file names in mail, message and draft ids of the mail
// providers and the service) become parts of local paths. None of them may
// decide which folder a file lands in, so each goes through one of these.

// An id as one folder name: a plain identifier (isPlainIdentifier) of at most
// 200 characters as it is; anything else "id~" followed by fnv1aHex() of the
// id, a form no plain identifier has, so two ids never share a folder.
QString safeFolderName(const QString &id);

// A file name as one harmless path component: "/", "\", NUL and control
// characters become "_", an unpaired surrogate U+FFFD, leading dots go. A
// name of more than 200 UTF-8 bytes is cut, keeping its extension, with the
// first 8 digits of fnv1aHex() of the whole name before it. Never empty:
// "attachment" when nothing is left.
QString safeFileName(const QString &name);

// The name for the number-th file beside one already taken: "report (1).pdf",
// "archive.tar (1).gz", "notes (1)".
QString numberedFileName(const QString &name, int number);

// folder followed by name (one "/" between them), when that names an entry
// directly inside folder; nothing when name is empty, "." or "..", or holds a
// "/" or NUL.
std::optional<QString> pathInside(const QString &folder, const QString &name);

} // namespace orvanta

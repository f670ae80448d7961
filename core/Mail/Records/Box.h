#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The box of the mailbox a thread sits in, as the service and the local store
// name it. The screens' mailboxes (MailBox) are a larger set derived from it.
// The values are the boxes' positions, which their hash is.
enum class Box {
    inbox = 0, // "inbox"
    archive = 1, // "archive"
    list = 2, // "list": filed under the user's list named by the thread's listId
    later = 3, // "later": put away until the thread's when
    trash = 4, // "trash"
    spam = 5, // "spam"
};

QString rawValue(Box box);
// The case with exactly this raw value (case and blanks matter); none otherwise.
std::optional<Box> boxFromRawValue(QStringView rawValue);

} // namespace orvanta

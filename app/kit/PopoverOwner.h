#pragma once

#include <QObject>

namespace orvanta {

// The owner of the application's pop-overs. main() makes it right after the
// application object, so that it is destroyed first: the pop-overs it owns
// (those handed to the application object, the shared containers of menus
// and tips) go while the application and its windows still stand, rather
// than with the application object's children, once it has half gone.
// One lives at a time.
class PopoverOwner final {
public:
    PopoverOwner();
    ~PopoverOwner();
    PopoverOwner(const PopoverOwner &) = delete;
    PopoverOwner &operator=(const PopoverOwner &) = delete;

    // The parent of the pop-overs the live owner owns; null when none lives.
    static QObject *object();
    // The parent a pop-over handed parent gets: the live owner in place of
    // the application object, else parent itself.
    static QObject *parentFor(QObject *parent);

private:
    QObject m_object;
};

} // namespace orvanta

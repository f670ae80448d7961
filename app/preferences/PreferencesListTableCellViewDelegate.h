#pragma once

#include <memory>

namespace orvanta {

class User;

// What a row of the lists pane reports to its pane. A delegate is a QObject:
// the row's requests hold it through a QPointer, so a report that arrives
// after it is gone is dropped.
class PreferencesListTableCellViewDelegate {
public:
    virtual ~PreferencesListTableCellViewDelegate() = default;
    // A rename or removal of the row's list went through and the signed-in
    // user was read again: that user. Rows call it on the main thread.
    virtual void listsChanged(const std::shared_ptr<User> &user) = 0;
};

} // namespace orvanta

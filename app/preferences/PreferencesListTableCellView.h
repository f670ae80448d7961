#pragma once

#include "kit/KitTableView.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;

namespace orvanta {

class List;
class ListStore;
class PreferencesListTableCellViewDelegate;
class UserStore;

// One row of the lists pane: the full name of one of the user's lists in a
// field, with Edit (or Save while editing) and Remove. Save or Return sends
// the field's text as typed as the list's new name; Remove asks first, as the
// list also goes from Gmail. Either, once the service took it, reads the user
// again and hands it to the delegate.
//
// The field is read-only until the first edit and stays editable after; the
// modes differ only in the buttons shown and the focus. A busy list (deleting
// or updating) shows its status on the disabled edit button; the remove
// button stays usable.
//
// The requests live in the user store's forever(): they hold the list, and
// the row and the delegate only through QPointers, so a row the table let go
// still gets its alerts told and its delegate its report. A refused rename
// puts the record's name before back while the record still holds the name
// sent; the field keeps the typed text. Main thread only.
class PreferencesListTableCellView : public KitCellView {
public:
    static QString identifier() { return QStringLiteral("listTableCellView"); }
    static constexpr int rowHeight = 20;

    PreferencesListTableCellView(UserStore &users, ListStore &lists, QWidget *parent = nullptr);
    ~PreferencesListTableCellView() override;

    const std::shared_ptr<List> &list() const { return m_list; }
    PreferencesListTableCellViewDelegate *delegate() const;
    // Held through a QPointer of the QObject it is; see the delegate's header.
    void setDelegate(PreferencesListTableCellViewDelegate *delegate);

    QLineEdit *nameLabel() const { return m_nameLabel; }
    QPushButton *editListButton() const { return m_editListButton; }
    QPushButton *saveListButton() const { return m_saveListButton; }
    QPushButton *removeListButton() const { return m_removeListButton; }

    // The default display for this list; ends text editing anywhere in the
    // row's window.
    void configure(const std::shared_ptr<List> &list);
    void configureForEditingMode();
    void configureDefaultDisplay();

    void saveListButtonPressed();
    void editListButtonPressed();
    void removeListButtonPressed();

    void prepareForReuse() override;

private:
    // Return in the name field, once the row has taken the field's editing.
    void nameFieldReturnPressed();
    // Nothing focused in the row's window; nothing for a row in none.
    void endEditingInWindow();
    void applyBusyRule();

    UserStore &m_users;
    ListStore &m_lists;
    std::shared_ptr<List> m_list;
    PreferencesListTableCellViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_editsName = false; // the field's Return is the row's since the first edit
    QLineEdit *m_nameLabel = nullptr;
    QPushButton *m_editListButton = nullptr;
    QPushButton *m_saveListButton = nullptr;
    QPushButton *m_removeListButton = nullptr;
};

} // namespace orvanta

#pragma once

#include "controls/ContactsMenuItem.h"
#include "controls/SidebarRowParts.h"
#include "kit/PopoverWindowController.h"

#include "Observables/CancelableDisposable.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class ContactGroupStore;
class TeamStore;
struct ContactGroup;

// A row of the contacts menu ("contactsMenuTableCellView"): the item's icon
// and title in its colour, one plain line; a group private to a member of a
// team shows a lock. The count and the disclosure buttons are never shown.
//
// The group actions: the header's "+" opens a field for a new group's name
// (created as typed, private to the user); a group's options button opens
// "Rename Group" (the title edited in place) and "Delete Group" (after a
// confirmation). Each goes to the group store, and the menu rebuilds from the
// store's report; a failure shows its alert, and a failed rename puts the
// stored name back. The row observes only its latest request.
//
// Hover is taken from enter and leave events, only on the header and group
// rows: the header's "+" and a group's options button (12 wide while shown,
// 0 otherwise). Main thread only.
class ContactsMenuTableCellView : public SidebarRowView {
public:
    ContactsMenuTableCellView(TeamStore &teams, ContactGroupStore &groups, QWidget *parent = nullptr);
    ~ContactsMenuTableCellView() override;

    void configure(const ContactsMenuItem &item);
    void prepareForReuse() override;

    void showOptionsButton(bool show);
    void showNewGroupButton(bool show);
    // The row's hover refresh: the hover button hidden, tracking re-armed
    // for the header and group rows.
    void updateTrackingAreas();

    void newGroupButtonPressed();
    void showNewGroupField();
    void createGroup(const QString &name);
    void optionsButtonPressed();
    void optionsMenuItemSelected(int index);
    void beginRenaming();
    void renameGroup(const std::shared_ptr<ContactGroup> &group);
    void deleteGroup();
    bool isRenaming() const { return m_renaming; }
    // Called once each renaming has ended (after its request, if any, went).
    void setRenamingEnded(std::function<void()> ended) { m_renamingEnded = std::move(ended); }

    const std::optional<ContactsMenuItem> &item() const { return m_item; }
    // The group of a group row; null for the others.
    std::shared_ptr<ContactGroup> group() const;
    PopoverWindowController *popover() const { return m_popover; }
    const CancelableDisposable &cancelable() const { return m_cancelable; }

    QLabel *mailboxIcon() const { return m_icon; }
    QLineEdit *mailboxTitle() const { return m_title; }
    QLabel *countLabel() const { return m_count; }
    Button *optionsButton() const { return m_options; }
    // The header's "+", or the lock of a private group.
    Button *newListButton() const { return m_newList; }

    double mailboxTitleLeadingConstraint() const { return m_titleInset; }
    static constexpr int titleInset = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void pointerHovered(bool inside) override;

private:
    void layoutParts();
    void showTitle(const QString &title);
    void restoreTitleColor();
    void cancelRenaming();
    // The one end of a renaming: Return, Enter, Escape or the focus leaving.
    void endRenaming();
    void controlTextDidEndEditing();
    void makeTitleReadOnly();
    void renameFailed(const QString &id, const QString &before, const QString &typed, const QString &description);

    TeamStore &m_teams;
    ContactGroupStore &m_groups;
    std::optional<ContactsMenuItem> m_item;
    QPointer<PopoverWindowController> m_popover;
    CancelableDisposable m_cancelable;
    std::function<void()> m_renamingEnded;
    QLabel *m_icon;
    QLineEdit *m_title;
    QLabel *m_count;
    Button *m_options;
    Button *m_newList;
    double m_titleInset = titleInset;
    bool m_renaming = false;
};

} // namespace orvanta

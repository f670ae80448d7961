// A sidebar row's list actions: the options menu, new lists, renaming in
// place and deletion, each sent to the list store.
#include "rows/LeftSideBarTableCellView.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MenuViewController.h"
#include "kit/PopoverWindowController.h"

#include "Observables/Scheduler.h"
#include "User/List.h"
#include "User/ListStore.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace orvanta {

// Null for a row with no tab or with a tab of another kind, so the list actions below can test
// this one result. For a new list, null means it gets no parent.
std::shared_ptr<List> LeftSideBarTableCellView::tabList() const
{
    if (!m_tab || m_tab->kind() != Tab::Kind::list)
        return nullptr;
    return m_tab->list();
}

// The order is the contract: listOptionSelected gets the position of the chosen title, so 0 is the
// new list, 1 the renaming and 2 the deletion. Change both together.
QStringList LeftSideBarTableCellView::listOptionTitles(const List &list)
{
    return { QStringLiteral("New List in \"%1\"").arg(list.displayName()), QStringLiteral("Rename List"),
        QStringLiteral("Delete List") };
}

void LeftSideBarTableCellView::optionsButtonPressed()
{
    const std::shared_ptr<List> list = tabList();
    QWidget *host = window();
    // The popover is shown over the row's window, so a row that is its own window, or whose window
    // is hidden, opens no menu.
    if (!list || !m_optionsButton || host == this || !host->isVisible())
        return;
    QPointer<LeftSideBarTableCellView> self(this);
    // A row reused for another list while the menu is open acts for none;
    // the same list configured again (a fresh record) is still its own.
    MenuViewController::showWithPopoverWindow(
        listOptionTitles(*list), m_optionsButton, host, [self, id = list->id()](int index) {
            const std::shared_ptr<List> current = self ? self->tabList() : nullptr;
            if (current && current->id() == id)
                self->listOptionSelected(index);
        });
}

// The button appears on the row for all lists, where tabList() is null, so the name typed there
// becomes a list without a parent.
void LeftSideBarTableCellView::newListButtonPressed()
{
    showNewListPopover();
}

void LeftSideBarTableCellView::listOptionSelected(int index)
{
    // The menu closes first, since the new-list case opens its name field through the same
    // m_popover.
    if (m_popover)
        m_popover->close();
    switch (index) {
    case 0:
        showNewListPopover();
        return;
    case 1:
        beginRenaming();
        return;
    case 2: {
        QPointer<LeftSideBarTableCellView> self(this);
        Alert::show(QStringLiteral("Are you sure you want to delete this List?"),
            QStringLiteral("Any emails in this List will be archived and any Lists it contains will also be deleted. "
                           "This cannot be undone."),
            QStringLiteral("Delete"), QStringLiteral("Cancel"), [self] {
                if (self)
                    self->deleteList();
            });
        return;
    }
    default:
        return;
    }
}

void LeftSideBarTableCellView::showNewListPopover()
{
    // The parent is the row's list when the field opens: a row reused for
    // another tab meanwhile must not file the new list elsewhere.
    sidebarrow::showNameField(this, m_popover, m_mailboxTitle, QStringLiteral("Enter new List name..."),
        [this, parent = tabList()](
            const QString &text, const QPointer<PopoverWindowController> &shown) { createList(text, parent, shown); });
}

void LeftSideBarTableCellView::createList(const QString &name)
{
    createList(name, tabList(), m_popover);
}

// Nesting is spelled in the name: "Bills" under a parent named "Work" is saved as "Work/Bills",
// and without a parent as "Bills". The popover comes in as an argument, so success closes the one
// the name was typed in even if m_popover has changed since.
void LeftSideBarTableCellView::createList(
    const QString &name, const std::shared_ptr<List> &parent, const QPointer<PopoverWindowController> &popover)
{
    // As typed: the store and the service judge the name.
    QString fullName = name;
    if (parent)
        fullName = parent->name() + QLatin1Char('/') + name;
    m_cancelable.dispose();
    m_cancelable.add(m_listStore.save(std::make_shared<List>(fullName))
                         .observeOn(Scheduler::main())
                         .subscribeNext([popover](const std::shared_ptr<List> &) {
                             if (popover)
                                 popover->close();
                         }));
}

void LeftSideBarTableCellView::beginRenaming()
{
    // The collapsed layout hides the title and installs no event filter on it, so editing there
    // could not be seen or ended.
    if (!tabList() || m_layout != Layout::expanded)
        return;
    // Set before editing starts because eventFilter passes title events on untouched while it is
    // false. The field is handed m_title, as its own text may be elided.
    m_renaming = true;
    sidebarrow::beginTitleEditing(m_mailboxTitle, m_title);
}

void LeftSideBarTableCellView::restoreTitleColor()
{
    // Same rule as configure() uses for a list: bright beside a visible count, translucent without
    // one.
    setTitleColor(m_countLabel->isHidden() ? ColorPalette::translucentOffWhite() : ColorPalette::offWhite());
}

void LeftSideBarTableCellView::cancelRenaming()
{
    // With the display name back in the field, a following endRenaming() finds nothing changed and
    // sends no rename.
    if (const std::shared_ptr<List> list = tabList())
        m_mailboxTitle->setText(list->displayName());
    restoreTitleColor();
}

void LeftSideBarTableCellView::endRenaming()
{
    if (!m_renaming)
        return;
    // Cleared first, so a second end, such as Return followed by loss of focus, stops at the check
    // above. The typed text must be read before the field turns read-only, because showTitle()
    // then replaces it with m_title.
    m_renaming = false;
    controlTextDidEndEditing();
    makeTitleReadOnly();
}

void LeftSideBarTableCellView::makeTitleReadOnly()
{
    sidebarrow::endTitleEditing(m_mailboxTitle);
    showTitle();
}

void LeftSideBarTableCellView::controlTextDidEndEditing()
{
    if (const std::shared_ptr<List> list = tabList()) {
        // name() includes the parents, so for a nested list "Work/Bills" an untouched field
        // reading "Bills" still differs here; renameList() then compares with the display name and
        // stops.
        if (m_mailboxTitle->text() != list->name())
            renameList(list);
    }
    restoreTitleColor();
}

void LeftSideBarTableCellView::renameList(const std::shared_ptr<List> &list)
{
    const QString name = m_mailboxTitle->text();
    if (name == list->displayName())
        return;
    m_cancelable.dispose();
    // An open list is folded through the delegate before the rename is sent.
    if (m_leftDisclosureButton && m_leftDisclosureButton->isChecked() && m_delegate)
        m_delegate->leftSideBarTableCellViewToggledSublists(this);
    // The typed name stays shown until the sidebar configures the row again.
    m_title = name;
    m_cancelable.add(m_listStore.rename(list, name).observeOn(Scheduler::main()).subscribeNext([](const auto &) {}));
}

void LeftSideBarTableCellView::deleteList()
{
    const std::shared_ptr<List> list = tabList();
    if (!list)
        return;
    m_cancelable.dispose();
    m_cancelable.add(m_listStore.remove(list).observeOn(Scheduler::main()).subscribeNext([](const Empty &) {}));
}

bool LeftSideBarTableCellView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key or focus event that the editing has used from reaching the field;
    // other events take the base class's path.
    if (watched == m_mailboxTitle && m_renaming
        && sidebarrow::filterTitleEditing(
            event, [this] { cancelRenaming(); }, [this] { endRenaming(); }))
        return true;
    return SidebarRowView::eventFilter(watched, event);
}

} // namespace orvanta

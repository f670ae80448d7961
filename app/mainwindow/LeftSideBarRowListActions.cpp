// A sidebar row's list actions: the options menu, new lists, renaming in
// place and deletion, each sent to the list store.
#include "mainwindow/LeftSideBarTableCellView.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MenuViewController.h"
#include "controls/TextFieldViewController.h"
#include "kit/PopoverWindowController.h"

#include "Observables/Scheduler.h"
#include "User/List.h"
#include "User/ListStore.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace orvanta {

std::shared_ptr<List> LeftSideBarTableCellView::tabList() const
{
    if (!m_tab || m_tab->kind() != Tab::Kind::list)
        return nullptr;
    return m_tab->list();
}

QStringList LeftSideBarTableCellView::listOptionTitles(const List &list)
{
    return { QStringLiteral("New List in \"%1\"").arg(list.displayName()), QStringLiteral("Rename List"),
        QStringLiteral("Delete List") };
}

void LeftSideBarTableCellView::optionsButtonPressed()
{
    const std::shared_ptr<List> list = tabList();
    QWidget *host = window();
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

void LeftSideBarTableCellView::newListButtonPressed()
{
    showNewListPopover();
}

void LeftSideBarTableCellView::listOptionSelected(int index)
{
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
    // The earlier field, if any, goes with the reference that replaces it.
    if (m_popover) {
        m_popover->close();
        m_popover->deleteLater();
    }
    auto *popover = new PopoverWindowController(false, true, 2.0, this);
    m_popover = popover;
    auto *field = new TextFieldViewController;
    QPointer<LeftSideBarTableCellView> self(this);
    // The parent is the row's list when the field opens: a row reused for
    // another tab meanwhile must not file the new list elsewhere.
    const std::shared_ptr<List> parent = tabList();
    QPointer<PopoverWindowController> shown(popover);
    field->show(
        m_mailboxTitle, QStringLiteral("Enter new List name..."), popover, [self, parent, shown](const QString &text) {
            if (self)
                self->createList(text, parent, shown);
        });
    if (popover->contentViewController() != field)
        delete field; // the row is in no window: nothing was shown
}

void LeftSideBarTableCellView::createList(const QString &name)
{
    createList(name, tabList(), m_popover);
}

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
    if (!tabList() || m_layout != Layout::expanded)
        return;
    m_renaming = true;
    m_mailboxTitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_mailboxTitle->setReadOnly(false);
    m_mailboxTitle->setFocusPolicy(Qt::StrongFocus);
    m_mailboxTitle->setFrame(false);
    m_mailboxTitle->setText(m_title);
    // The navy text is read on the field's own light ground, not on the
    // sidebar's navy.
    QPalette palette = m_mailboxTitle->palette();
    palette.setColor(QPalette::Base, ColorPalette::offWhite());
    m_mailboxTitle->setPalette(palette);
    m_mailboxTitle->setAutoFillBackground(true);
    setTitleColor(ColorPalette::navy());
    m_mailboxTitle->setFocus(Qt::OtherFocusReason);
    m_mailboxTitle->selectAll();
}

void LeftSideBarTableCellView::restoreTitleColor()
{
    setTitleColor(m_countLabel->isHidden() ? ColorPalette::translucentOffWhite() : ColorPalette::offWhite());
}

void LeftSideBarTableCellView::cancelRenaming()
{
    if (const std::shared_ptr<List> list = tabList())
        m_mailboxTitle->setText(list->displayName());
    restoreTitleColor();
}

void LeftSideBarTableCellView::endRenaming()
{
    if (!m_renaming)
        return;
    m_renaming = false;
    controlTextDidEndEditing();
    makeTitleReadOnly();
}

void LeftSideBarTableCellView::makeTitleReadOnly()
{
    // Read-only again, so the row takes the clicks.
    m_mailboxTitle->setReadOnly(true);
    m_mailboxTitle->setAutoFillBackground(false);
    QPalette palette = m_mailboxTitle->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_mailboxTitle->setPalette(palette);
    m_mailboxTitle->setFocusPolicy(Qt::NoFocus);
    m_mailboxTitle->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (m_mailboxTitle->hasFocus())
        m_mailboxTitle->clearFocus();
    showTitle();
}

void LeftSideBarTableCellView::controlTextDidEndEditing()
{
    if (const std::shared_ptr<List> list = tabList()) {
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
    if (watched == m_mailboxTitle && m_renaming) {
        // Escape is taken before the window's shortcuts see it.
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                key->accept();
                cancelRenaming();
                endRenaming();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            endRenaming();
        }
    }
    return KitCellView::eventFilter(watched, event);
}

} // namespace orvanta

/*
 * Draws one row of the contacts menu and carries out the group actions started from it. The kind
 * of the item given to configure() decides which hover button the row has and whether a lock is
 * shown; layoutParts() then places the parts and cuts the title to the room left. Creating,
 * renaming and deleting share one holder, m_cancelable, so a new request of one sort also ends the
 * watch on an earlier one of another. A renaming runs from beginRenaming() to endRenaming(), and
 * m_renaming tells the event filter, the layout and the menu that the field holds typed text.
 */
#include "contacts/ContactsMenuTableCellView.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MenuViewController.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"

#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace orvanta {

namespace {

constexpr int iconSide = 16;
constexpr int iconLeft = 20;
// The slot of the "+" or the lock at the row's right end.
constexpr int sideButtonSlot = 30;
constexpr int sideButtonSide = 22;

// Names are one line: breaks would hide the rest.
QString oneLine(QString text)
{
    // Each break becomes its own space, so "A\r\nB" turns into "A", two spaces and "B".
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// Compares by id and not by pointer, because the menu makes new group objects at each rebuild. A
// row with no item, of another kind or without a group never matches.
bool isGroupOf(const std::optional<ContactsMenuItem> &item, const QString &id)
{
    return item && item->kind() == ContactsMenuItem::Kind::group && item->contactGroup()
        && item->contactGroup()->id == id;
}

} // namespace

ContactsMenuTableCellView::ContactsMenuTableCellView(TeamStore &teams, ContactGroupStore &groups, QWidget *parent)
    : SidebarRowView(parent)
    , m_teams(teams)
    , m_groups(groups)
    , m_icon(new QLabel(this))
    , m_title(new QLineEdit(this))
    , m_count(new QLabel(this))
    , m_options(new Button(this))
    , m_newList(new Button(this))
{
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Read-only and not in the pointer's way until renamed: the row takes
    // the clicks.
    m_title->setReadOnly(true);
    m_title->setFrame(false);
    m_title->setFocusPolicy(Qt::NoFocus);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setContextMenuPolicy(Qt::NoContextMenu);
    m_title->setTextMargins(0, 0, 0, 0);
    // A transparent base lets the row's own background show through the field.
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(colors);
    m_title->setAutoFillBackground(false);
    // Nothing in this class shows the count again, so the checks of its hidden state take the
    // hidden branch unless a caller reaches it through countLabel().
    m_count->hide();
    for (Button *button : { m_options, m_newList }) {
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    m_options->setIcon(QIcon(kit::namedImage(QStringLiteral("OptionsIcon-White-12"))));
    m_options->setIconSize(QSize(12, 12));
    m_newList->setIconSize(QSize(15, 15));
    connect(m_options, &QPushButton::clicked, this, [this] { optionsButtonPressed(); });
    connect(m_newList, &QPushButton::clicked, this, [this] { newGroupButtonPressed(); });
    // Return may be reported here as well as through the event filter; endRenaming() acts on the
    // first call and ignores the second.
    connect(m_title, &QLineEdit::returnPressed, this, [this] { endRenaming(); });
    m_title->installEventFilter(this);
    // Brings a new row to the same blank state as a reused one. It has to come last, since it
    // touches the parts set up above; with no item yet, the layout leaves the title alone.
    prepareForReuse();
}

ContactsMenuTableCellView::~ContactsMenuTableCellView()
{
    m_cancelable.dispose();
}

// Hands out shared ownership, so the group stays alive for a caller even if the row is given
// another item meanwhile.
std::shared_ptr<ContactGroup> ContactsMenuTableCellView::group() const
{
    if (!m_item || m_item->kind() != ContactsMenuItem::Kind::group)
        return nullptr;
    return m_item->contactGroup();
}

void ContactsMenuTableCellView::configure(const ContactsMenuItem &item)
{
    m_item = item;
    sidebarrow::setTextColor(m_title, QPalette::Text, item.textColor());
    // Cut to the field's present width only; layoutParts() at the end cuts it again from the full
    // title once the new width is known.
    showTitle(item.title());
    m_icon->setPixmap(item.icon());
    m_titleInset = titleInset;
    m_count->hide();
    switch (item.kind()) {
    case ContactsMenuItem::Kind::all:
        break;
    case ContactsMenuItem::Kind::groups:
        m_newList->setIcon(QIcon(kit::namedImage(QStringLiteral("PlusButton-White-15"))));
        m_newList->setText(QString());
        m_newList->setEnabled(true);
        m_newList->setHoverTip(std::nullopt);
        // Has to come before the button is shown, because for the header it hides that same
        // button.
        updateTrackingAreas();
        showNewGroupButton(true);
        break;
    case ContactsMenuItem::Kind::group:
        updateTrackingAreas();
        // The lock needs both a current team and a group without one: with no current team, no
        // group gets it. It borrows the header's "+" button, disabled so that it only carries the
        // tip.
        if (item.contactGroup() && m_teams.currentTeam() && !item.contactGroup()->team) {
            m_newList->setIcon(QIcon());
            m_newList->setText(QStringLiteral("\U0001F512"));
            m_newList->setEnabled(false);
            m_newList->setHoverTip(QStringLiteral("This group is private to you."));
            showNewGroupButton(true);
        }
        break;
    }
    layoutParts();
}

void ContactsMenuTableCellView::prepareForReuse()
{
    SidebarRowView::prepareForReuse();
    m_title->setFont(sidebarrow::titleFont());
    m_titleInset = titleInset;
    m_icon->clear();
    m_newList->hide();
    m_newList->setIcon(QIcon());
    m_newList->setText(QString());
    m_newList->setHoverTip(std::nullopt);
    showOptionsButton(false);
    setTrackingPointer(false);
    m_popover = nullptr;
    // The flag is cleared here and not through endRenaming(), so a row reused in mid-edit sends no
    // rename. It falls before the field is closed, so a focus loss caused by the closing is no
    // longer taken for the end of an edit.
    if (m_renaming) {
        m_renaming = false;
        makeTitleReadOnly();
    }
    layoutParts();
}

void ContactsMenuTableCellView::showOptionsButton(bool show)
{
    // The callback lays the row out again with the button's changed width, so the title gives up
    // or regains that room.
    sidebarrow::showOptionsButton(m_options, optionsSlot(), show, !m_count->isHidden(), [this] { layoutParts(); });
}

void ContactsMenuTableCellView::showNewGroupButton(bool show)
{
    sidebarrow::fadeHoverButton(m_newList, show);
}

void ContactsMenuTableCellView::updateTrackingAreas()
{
    // Switched off first and on again only for the two kinds that have a hover button, so a row
    // that now shows the "all" item stops tracking.
    setTrackingPointer(false);
    if (!m_item)
        return;
    if (m_item->kind() == ContactsMenuItem::Kind::groups) {
        showNewGroupButton(false);
        setTrackingPointer(true);
    } else if (m_item->kind() == ContactsMenuItem::Kind::group) {
        showOptionsButton(false);
        setTrackingPointer(true);
    }
}

void ContactsMenuTableCellView::pointerHovered(bool inside)
{
    if (!m_item)
        return;
    if (m_item->kind() == ContactsMenuItem::Kind::groups)
        showNewGroupButton(inside);
    else if (m_item->kind() == ContactsMenuItem::Kind::group)
        showOptionsButton(inside);
}

void ContactsMenuTableCellView::newGroupButtonPressed()
{
    // The lock shares the button; it is disabled, but be sure.
    if (m_item && m_item->kind() == ContactsMenuItem::Kind::groups)
        showNewGroupField();
}

void ContactsMenuTableCellView::showNewGroupField()
{
    sidebarrow::showNameField(this, m_popover, m_title, QStringLiteral("Enter new Group name..."),
        [this](const QString &text, const QPointer<PopoverWindowController> &shown) {
            // The field closes at the first Return; one that follows while it
            // fades saves nothing more.
            if (shown && !shown->isClosing() && shown->isShown())
                createGroup(text);
        });
}

void ContactsMenuTableCellView::createGroup(const QString &name)
{
    // Closing the popover first is what makes a second Return in the same field find it closing
    // and create no second group.
    if (m_popover)
        m_popover->close();
    m_cancelable.dispose();
    // As typed, private to the user; the store's report adds the row.
    m_cancelable.add(m_groups.save(ContactGroup(name))
                         .observeOn(Scheduler::main())
                         .subscribe([](const ContactGroup &) {},
                             [](const Error &error) {
                                 Alert::show(QStringLiteral("Error creating Group"),
                                     QStringLiteral("We had an issue creating this group. Please try again later!\n"
                                                    " error: ")
                                         + error.description(),
                                     QStringLiteral("Ok"));
                             }));
}

void ContactsMenuTableCellView::optionsButtonPressed()
{
    const std::shared_ptr<ContactGroup> shown = group();
    QWidget *host = window();
    // window() gives the row itself when it has no parent; there is then no window to place the
    // menu in.
    if (!shown || host == this || !host->isVisible())
        return;
    QPointer<ContactsMenuTableCellView> self(this);
    // A row reused for another group while the menu is open acts for none.
    MenuViewController::showWithPopoverWindow({ QStringLiteral("Rename Group"), QStringLiteral("Delete Group") },
        m_options, host, [self, id = shown->id](int index) {
            if (self && isGroupOf(self->m_item, id))
                self->optionsMenuItemSelected(index);
        });
}

void ContactsMenuTableCellView::optionsMenuItemSelected(int index)
{
    if (m_popover)
        m_popover->close();
    if (!group())
        return;
    // The indexes follow the order of the titles given in optionsButtonPressed(): 0 renames, 1
    // deletes, and another value does nothing.
    if (index == 0) {
        beginRenaming();
    } else if (index == 1) {
        QPointer<ContactsMenuTableCellView> self(this);
        Alert::show(QStringLiteral("Are you sure you want to delete this group?"),
            QStringLiteral("This group will be removed from every contact. This cannot be undone."),
            QStringLiteral("Delete"), QStringLiteral("Cancel"), [self] {
                if (self)
                    self->deleteGroup();
            });
    }
}

void ContactsMenuTableCellView::beginRenaming()
{
    const std::shared_ptr<ContactGroup> renamed = group();
    if (!renamed)
        return;
    // Set before the field is opened, so that events raised by the opening already reach the
    // editing filter.
    m_renaming = true;
    // The whole name while edited, not the shown one.
    sidebarrow::beginTitleEditing(m_title, renamed->name);
}

void ContactsMenuTableCellView::restoreTitleColor()
{
    sidebarrow::setTextColor(
        m_title, QPalette::Text, m_count->isHidden() ? ColorPalette::translucentOffWhite() : ColorPalette::offWhite());
}

// Only puts the old text and colour back; the edit itself still has to be closed by endRenaming(),
// which then finds the name unchanged and sends nothing.
void ContactsMenuTableCellView::cancelRenaming()
{
    if (const std::shared_ptr<ContactGroup> renamed = group())
        m_title->setText(renamed->name);
    restoreTitleColor();
}

void ContactsMenuTableCellView::endRenaming()
{
    // Several events can end one edit, such as Return followed by the loss of focus. The first
    // clears the flag and the others stop here, so the name is saved once.
    if (!m_renaming)
        return;
    m_renaming = false;
    // The typed text must be read before makeTitleReadOnly(), which may replace it with a
    // shortened one; saved the other way round, a long name would be stored with its ellipsis.
    controlTextDidEndEditing();
    makeTitleReadOnly();
    // Called last, with the flag already down, because the menu may answer by rebuilding its rows
    // and first asks whether a row is still being renamed.
    if (m_renamingEnded)
        m_renamingEnded();
}

void ContactsMenuTableCellView::controlTextDidEndEditing()
{
    if (const std::shared_ptr<ContactGroup> renamed = group()) {
        if (m_title->text() != renamed->name)
            renameGroup(renamed);
    }
    restoreTitleColor();
}

void ContactsMenuTableCellView::makeTitleReadOnly()
{
    // The field has to be read-only before showTitle() runs, as that leaves an editable field
    // untouched.
    sidebarrow::endTitleEditing(m_title);
    showTitle(m_title->text());
}

void ContactsMenuTableCellView::renameGroup(const std::shared_ptr<ContactGroup> &renamed)
{
    const QString typed = m_title->text();
    if (typed == renamed->name)
        return;
    // The id and both names are copied because the answer may come when the row shows another
    // group.
    const QString id = renamed->id;
    const QString before = renamed->name;
    // The row's group takes the new name at once, before the store answers; renameFailed() takes
    // it back if the request fails.
    renamed->name = typed;
    m_cancelable.dispose();
    QPointer<ContactsMenuTableCellView> self(this);
    m_cancelable.add(m_groups.save(*renamed)
                         .observeOn(Scheduler::main())
                         .subscribe([](const ContactGroup &) {},
                             [self, id, before, typed](const Error &error) {
                                 if (self)
                                     self->renameFailed(id, before, typed, error.description());
                             }));
}

// Reuse does not end the watch on a request, so the row may show another group by now. Its title
// is then left alone, but the alert still appears.
void ContactsMenuTableCellView::renameFailed(
    const QString &id, const QString &before, const QString &typed, const QString &description)
{
    // The stored name back on the row's group and its title, so the row
    // shows what the service holds.
    if (isGroupOf(m_item, id)) {
        const std::optional<ContactGroup> stored = m_groups.fetch(id);
        const std::shared_ptr<ContactGroup> &shown = m_item->contactGroup();
        // Goes back only if the name is still the one that failed. With "Work" changed to
        // "Office", a failure finds "Office" and restores the store's name, or "Work" if the store
        // has no such group; a name changed again since then stays.
        if (shown->name == typed)
            shown->name = stored ? stored->name : before;
        // A new edit may already be open, and its text must not be overwritten.
        if (!m_renaming)
            showTitle(shown->name);
    }
    Alert::show(QStringLiteral("Error renaming this group"),
        QStringLiteral("We ran into an issue while trying to rename this group. Please try again later!\n"
                       "Description: ")
            + description,
        QStringLiteral("Ok"));
}

void ContactsMenuTableCellView::deleteGroup()
{
    const std::shared_ptr<ContactGroup> deleted = group();
    if (!deleted)
        return;
    m_cancelable.dispose();
    // The store's report removes the row.
    m_cancelable.add(m_groups.delete_(deleted->id)
                         .observeOn(Scheduler::main())
                         .subscribe([](const Empty &) {},
                             [](const Error &error) {
                                 Alert::show(QStringLiteral("Error deleting this group"),
                                     QStringLiteral("We ran into an issue while trying to delete this group. Please "
                                                    "try again later!\nDescription: ")
                                         + error.description(),
                                     QStringLiteral("Ok"));
                             }));
}

bool ContactsMenuTableCellView::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a handled event from the field. Outside a renaming the filter takes
    // nothing, so the field behaves as a plain label.
    if (watched == m_title && m_renaming
        && sidebarrow::filterTitleEditing(
            event, [this] { cancelRenaming(); }, [this] { endRenaming(); }))
        return true;
    return SidebarRowView::eventFilter(watched, event);
}

void ContactsMenuTableCellView::showTitle(const QString &title)
{
    // While edited the field holds the whole text.
    if (!m_title->isReadOnly())
        return;
    const QString line = oneLine(title);
    const int room = m_title->width() - 4;
    // Before the first layout there may be no room at all; the whole line is then set, and a later
    // layout shortens it.
    const QString shown = room > 0 ? m_title->fontMetrics().elidedText(line, Qt::ElideRight, room) : line;
    if (m_title->text() != shown) {
        m_title->setText(shown);
        // setText() leaves the cursor at the end, which would scroll a long text and hide its
        // beginning.
        m_title->setCursorPosition(0);
    }
}

void ContactsMenuTableCellView::resizeEvent(QResizeEvent *event)
{
    SidebarRowView::resizeEvent(event);
    layoutParts();
}

// Works from the right edge inwards. With a row 240 wide, a trailing space of 5 and the options
// button 12 wide, the "+" sits at 214, the options button at 193, and the title runs from 46 for
// 147. With the options button hidden at width 0, the title gets 159.
void ContactsMenuTableCellView::layoutParts()
{
    const int w = width();
    const int h = height();
    m_icon->setGeometry(iconLeft, (h - iconSide) / 2, iconSide, iconSide);
    int right = w - sideButtonSlot;
    m_newList->setGeometry(right + 4, (h - sideButtonSide) / 2, sideButtonSide, sideButtonSide);
    right -= int(std::lround(optionsButtonTrailingContraint()));
    const int optionsWidth = int(std::lround(optionsButtonWidthConstraint()));
    m_options->setGeometry(right - optionsWidth, (h - 12) / 2, optionsWidth, 12);
    right -= optionsWidth;
    const int inset = int(std::lround(m_titleInset)) - 4;
    // In a very narrow row the right edge falls left of the inset; the width then stops at 0 and
    // does not go negative.
    m_title->setGeometry(inset, 0, std::max(0, right - inset), h);
    // Starts from the item's full title and not from the shortened text on screen, so a row that
    // grows wider gets its hidden letters back. During a renaming the typed text is kept.
    if (m_item)
        showTitle(m_renaming ? m_title->text() : m_item->title());
}

} // namespace orvanta

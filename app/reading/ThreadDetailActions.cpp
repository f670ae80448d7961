// The pane's action bar: its layout, what each control does, unsubscribing,
// and the list and read-later pickers it opens.
#include "reading/ThreadDetailViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "kit/ControllerFactory.h"
#include "kit/LayoutConstant.h"
#include "kit/OpenURL.h"
#include "kit/Popover.h"
#include "kit/SegmentedControl.h"
#include "popovers/ThreadActionButton.h"
#include "state/HotkeyStore.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QUrl>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int actionBarSideMargin = 16;
constexpr int actionBarButtonSide = 32;
constexpr int actionBarWideSpacing = 8;
constexpr int actionBarNarrowSpacing = 2;
constexpr int replyControlGap = 8;

// The bar's handlers change nothing on the thread themselves: they emit an action on the shared
// hotkey store, and whoever observes that store carries it out.
void postHotkey(HotkeyStoreAction::Kind kind)
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(kind));
}

} // namespace

// Meant to run once for a set of buttons: a second run would connect the lambdas again, and one
// click would then run its handler twice.
void ThreadDetailViewController::wireActionBar()
{
    const std::pair<ThreadActionButton *, void (ThreadDetailViewController::*)()> actions[] = {
        { inboxButton(), &ThreadDetailViewController::inboxButtonPressed },
        { listButton(), &ThreadDetailViewController::listButtonPressed },
        { readLaterButton(), &ThreadDetailViewController::readLaterButtonPressed },
        { archiveButton(), &ThreadDetailViewController::archiveButtonPressed },
        { deleteButton(), &ThreadDetailViewController::deleteButtonPressed },
        { unsubscribeButton(), &ThreadDetailViewController::unsubscribeButtonPressed },
        { markAsUnreadButton(), &ThreadDetailViewController::markAsUnreadButtonPressed },
        { starButton(), &ThreadDetailViewController::starButtonPressed },
    };
    for (const auto &[button, action] : actions) {
        // The button is also the connection's context object, so the connection ends with the
        // button. The init-capture copies the structured binding, which a C++17 lambda can't
        // capture by name.
        QObject::connect(button, &QPushButton::clicked, button, [this, action = action] { (this->*action)(); });
        // Shown and hidden buttons change the bar's row.
        button->installEventFilter(this);
    }
    // The index the signal carries is ignored; the control's own selection at the time of the
    // click decides which reply is posted.
    QObject::connect(m_replyControl, &SegmentedControl::segmentClicked, m_replyControl,
        [this](int) { replySegmentedControlPressed(m_replyControl->selectedSegment()); });
    m_replyControl->installEventFilter(this);
}

// Returns whether the reply control went to a second row. Take eight visible buttons, a
// contactSpace of 16 and a reply control 100 wide; at the narrowest spacing the buttons need 8 *
// 32 + 7 * 2 = 270. At width 500 there are 384 - 8 - 16 = 360 points beside the control, so all
// share one row. At width 400 there are 260, so the control moves down.
bool ThreadDetailViewController::layoutActionBar(int width, int top, int contactSpace)
{
    const int barHeight = int(std::lround(m_actionBarHeight->constant()));
    std::vector<ThreadActionButton *> shown;
    for (ThreadActionButton *button : m_actionButtons) {
        // isHidden asks about the button's own flag, not whether its window is on screen, so a
        // layout made before the pane is shown counts the same buttons.
        if (!button->isHidden())
            shown.push_back(button);
    }
    const int count = int(shown.size());
    const auto rowWidth
        = [](int buttons, int spacing) { return buttons * actionBarButtonSide + std::max(0, buttons - 1) * spacing; };
    const QSize reply = m_replyControl->sizeHint();
    const bool replyShown = !m_replyControl->isHidden();
    const int replyLeft = width - contactSpace - reply.width();
    // Beside the reply control while the buttons fit there at their
    // narrowest spacing; else the reply control goes to a second row, with
    // the buttons the first row cannot hold.
    const bool wrapped = barHeight > 0 && replyShown
        && replyLeft - replyControlGap - actionBarSideMargin < rowWidth(count, actionBarNarrowSpacing);
    // Once wrapped, the reply control no longer takes room from the first row, so the buttons may
    // run up to the contact space.
    const int barRight = replyShown && !wrapped ? replyLeft - replyControlGap : width - contactSpace;
    const int room = std::max(0, barRight - actionBarSideMargin);
    int firstRow = count;
    // Buttons that don't fit even at the narrowest spacing move down from the end of the row. In
    // the example at width 280, room is 248: eight buttons need 270, seven need 236, so firstRow
    // becomes 7. It can reach 0 when room is under one button's side.
    while (wrapped && firstRow > 0 && rowWidth(firstRow, actionBarNarrowSpacing) > room)
        --firstRow;
    const int secondRowTop = barHeight + replyRowGap;
    const int secondRowHeight = std::max(reply.height(), actionBarButtonSide);
    // The height given here for the wrapped case is provisional; the bar is resized below to take
    // in the whole second row.
    m_actionBar->setGeometry(
        actionBarSideMargin, top, std::max(room, width - 2 * actionBarSideMargin), wrapped ? secondRowTop : barHeight);
    int spacing = actionBarWideSpacing;
    // The check keeps the division by firstRow - 1 away from zero. Seven buttons in a room of 248
    // get (248 - 224) / 6 = 4 points between them; the rounding down keeps the row from outgrowing
    // the room, and the clamp stops wide panes from spreading the buttons more than 8 apart.
    if (firstRow > 1) {
        spacing = std::clamp(
            (room - firstRow * actionBarButtonSide) / (firstRow - 1), actionBarNarrowSpacing, actionBarWideSpacing);
    }
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // x starts over with the first button of the second row, so after the loop it holds where
        // that row ends, trailing gap included. The reply control's position below relies on this.
        if (i == firstRow)
            x = 0;
        const int y = i < firstRow ? (barHeight - actionBarButtonSide) / 2
                                   : secondRowTop + (secondRowHeight - actionBarButtonSide) / 2;
        shown[size_t(i)]->setGeometry(x, y, actionBarButtonSide, actionBarButtonSide);
        x += actionBarButtonSide + (i < firstRow ? spacing : actionBarNarrowSpacing);
    }
    if (wrapped) {
        m_actionBar->resize(m_actionBar->width(), secondRowTop + secondRowHeight);
        // After the buttons of the second row, if it has any.
        const int secondRowEnd = firstRow < count ? x : 0;
        // Button positions count from the bar's left edge, while the reply control is placed in
        // the same coordinates as the bar itself, hence the added side margin. The control sits at
        // the right unless the second row's buttons reach that far: with one button there, the row
        // ends at 34, and at width 280 the left edge is max(50, 164) = 164.
        const int left = std::max(actionBarSideMargin + secondRowEnd, width - actionBarSideMargin - reply.width());
        m_replyControl->setGeometry(
            left, top + secondRowTop + (secondRowHeight - reply.height()) / 2, reply.width(), reply.height());
    } else {
        // The lower bound matters for a hidden control or a bar of zero height. A shown control
        // beside a bar with height has already passed the width test, which puts it to the right
        // of the margin.
        m_replyControl->setGeometry(std::max(actionBarSideMargin, replyLeft), top + (barHeight - reply.height()) / 2,
            reply.width(), reply.height());
    }
    // In one row the bar's rectangle spans the pane's width and so lies under the reply control;
    // raised, the control stays on top and gets its clicks.
    m_replyControl->raise();
    return wrapped;
}

// The height the second row adds below the bar. It must stay in step with secondRowTop and
// secondRowHeight in layoutActionBar, and it reads the stored m_replyWrapped rather than working
// out the wrap again.
int ThreadDetailViewController::replyRowHeight() const
{
    return m_replyWrapped ? std::max(m_replyControl->sizeHint().height(), actionBarButtonSide) + replyRowGap : 0;
}

void ThreadDetailViewController::inboxButtonPressed()
{
    postHotkey(HotkeyStoreAction::Kind::inboxThread);
}

void ThreadDetailViewController::listButtonPressed()
{
    showListsPopover();
}

void ThreadDetailViewController::readLaterButtonPressed()
{
    showLaterPopover(LaterType::read(), readLaterButton());
}

void ThreadDetailViewController::archiveButtonPressed()
{
    postHotkey(HotkeyStoreAction::Kind::archiveThread);
}

void ThreadDetailViewController::deleteButtonPressed()
{
    postHotkey(HotkeyStoreAction::Kind::deleteThread);
}

void ThreadDetailViewController::markAsUnreadButtonPressed()
{
    if (m_thread)
        postHotkey(HotkeyStoreAction::Kind::toggleReadStatus);
}

void ThreadDetailViewController::starButtonPressed()
{
    if (m_thread)
        postHotkey(HotkeyStoreAction::Kind::toggleStar);
}

void ThreadDetailViewController::contactButtonPressed()
{
    StateStore::sharedInstance().emit(StateStoreAction::RightSideBarCollapsed { false, true });
}

void ThreadDetailViewController::replySegmentedControlPressed(int selectedSegment)
{
    // The order here must match the control's segments: 0 replies, 1 replies to all, 2 forwards.
    // An index outside the table, such as -1 for no selection, posts nothing.
    static constexpr HotkeyStoreAction::Kind replies[]
        = { HotkeyStoreAction::Kind::reply, HotkeyStoreAction::Kind::replyAll, HotkeyStoreAction::Kind::forward };
    if (selectedSegment >= 0 && selectedSegment < int(std::size(replies)))
        postHotkey(replies[selectedSegment]);
}

void ThreadDetailViewController::unsubscribeButtonPressed()
{
    // The first message in the pane's order that has a link decides; null entries are passed over,
    // and later links aren't tried if this one turns out malformed.
    const auto first = std::find_if(messages.begin(), messages.end(),
        [](const std::shared_ptr<Message> &message) { return message && message->unsubscribeUrl; });
    if (first == messages.end())
        return;
    // Strict: a link with blanks, control characters or no scheme is no
    // link; the opener then refuses every scheme but http, https and mailto.
    const QUrl url(*(*first)->unsubscribeUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    m_stores.analytics().track(AnalyticsEvent::Unsubscribed);
    // Only the scheme is logged, which keeps the rest of the link out of the log.
    if (!openURLWithBackgroundOption(url))
        qCInfo(systemLog) << "An unsubscribe link was not opened, scheme" << url.scheme();
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    // The follow-up goes through the same handlers as the bar's own buttons, so it posts the same
    // actions as a click would.
    switch (preferences->settings().unsubscribeBehavior) {
    case UnsubscribeBehavior::none:
        break;
    case UnsubscribeBehavior::archive:
        archiveButtonPressed();
        break;
    case UnsubscribeBehavior::trash:
        deleteButtonPressed();
        break;
    }
}

namespace {

// A picker from the storyboard, or none (logged) when it has none of the
// class.
template<class Picker> std::unique_ptr<Picker> instantiatePicker(const QString &identifier)
{
    const QString storyboard = QStringLiteral("ThreadDetail");
    if (!ControllerFactory::hasController(storyboard, identifier)) {
        qCWarning(systemLog) << "The reading pane has no" << identifier << "to open";
        return nullptr;
    }
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(storyboard, identifier));
    // The class is checked while made still owns the controller, so one of the wrong class is
    // destroyed on return. Ownership is released only after the check has passed.
    if (!dynamic_cast<Picker *>(made.get()))
        return nullptr;
    return std::unique_ptr<Picker>(static_cast<Picker *>(made.release()));
}

} // namespace

// Takes the popover away without the pane hearing of it. The member is cleared and the pickers'
// delegates are unset before anything closes, so the closing can't call back into the pane's
// picker handlers. With now the popover is deleted at once; otherwise it is closed and deleted
// from the event loop, which lets a call still running inside it finish.
void ThreadDetailViewController::dropPopover(bool now)
{
    Popover *earlier = popover.data();
    if (!earlier)
        return;
    popover.clear();
    if (auto *lists = dynamic_cast<ListsViewController *>(earlier->contentViewController()))
        lists->setDelegate(nullptr);
    if (auto *later = dynamic_cast<LaterViewController *>(earlier->contentViewController()))
        later->setDelegate(nullptr);
    if (now) {
        delete earlier;
        return;
    }
    earlier->close();
    earlier->deleteLater();
}

Popover *ThreadDetailViewController::replacePopover()
{
    // One picker at a time: the earlier one goes without a word to the pane.
    dropPopover(false);
    popover = new Popover(view());
    return popover;
}

// Needs replacePopover to have run first, since the member is used without a check. Callers give
// up their own hold on the picker when they pass it.
void ThreadDetailViewController::showPicker(ViewController *picker, QWidget *anchor)
{
    Popover *shown = popover;
    shown->setContentViewController(picker);
    shown->setBehavior(Popover::Behavior::transient);
    shown->show(anchor, anchor->rect(), Popover::Edge::bottom);
    // Focus is given after the popover is shown, so that keys go to the picker rather than the
    // pane.
    if (QWidget *content = picker->view())
        content->setFocus(Qt::PopupFocusReason);
}

void ThreadDetailViewController::showLaterPopover(const LaterType &laterType, QWidget *anchor)
{
    replacePopover();
    std::unique_ptr<LaterViewController> picker
        = instantiatePicker<LaterViewController>(QStringLiteral("laterViewController"));
    if (!picker || !anchor)
        return;
    // The delegate and the type are set before the picker is shown, so it never appears without
    // them.
    picker->setDelegate(this);
    picker->setLaterType(laterType);
    showPicker(picker.release(), anchor);
}

// Returns the picker now on show, or null when none could be made. The plain pointer is taken
// before release, as the unique_ptr is empty afterwards.
ListsViewController *ThreadDetailViewController::showListsPopover()
{
    replacePopover();
    std::unique_ptr<ListsViewController> picker
        = instantiatePicker<ListsViewController>(ListsViewController::identifier());
    if (!picker)
        return nullptr;
    picker->setDelegate(this);
    ListsViewController *shown = picker.get();
    showPicker(picker.release(), listButton());
    return shown;
}

void ThreadDetailViewController::listWasSelected(const std::shared_ptr<List> &list)
{
    if (!list)
        return;
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::listSelected(list));
    if (popover)
        popover->close();
}

void ThreadDetailViewController::newListWasEnteredWithName(const QString &name)
{
    // The name goes as typed; the service decides what it takes.
    QPointer<Popover> asked(popover);
    // Shared by copies of the callback, so that the save counts as answered once. The exchange
    // marks it even when the first value is null, and later values are then ignored.
    auto answered = std::make_shared<bool>(false);
    // The answer may come after this picker has been replaced. It closes the popover that was open
    // when the name was entered, if that still exists, and not whichever one the member points to
    // by then. On an error the popover stays open and the failure is logged.
    forever.add(m_stores.listStore()
                    .save(std::make_shared<List>(name, std::nullopt))
                    .observeOn(Scheduler::main())
                    .subscribe(
                        [asked, answered](const std::shared_ptr<List> &saved) {
                            if (std::exchange(*answered, true) || !saved)
                                return;
                            HotkeyStore::sharedInstance().emit(HotkeyStoreAction::listSelected(saved));
                            if (asked)
                                asked->close();
                        },
                        [](const Error &error) {
                            qCWarning(systemLog) << "A new list from the reading pane was not created:" << error;
                        }));
}

// The button stays selected while the thread is in the list box, and is cleared for a thread in
// another box. Without a thread it is left as it is.
void ThreadDetailViewController::listsViewControllerWillDisappear()
{
    if (m_thread && m_thread->box != Box::list)
        listButton()->setSelected(false);
}

void ThreadDetailViewController::readLaterDateWasSelected(const QDateTime &date)
{
    // Nothing here presents the chooser on its own: the popover's close is
    // its dismissal.
    laterViewController.clear();
    // A date equal to the current time is accepted; an invalid one is treated like a past one.
    // Neither reaches the hotkey store.
    if (!date.isValid() || date < TimeSource::instance().currentDateTime()) {
        // The alert takes the window's activation, which would close the
        // transient chooser: it stays for another date.
        const QPointer<Popover> shown(popover);
        if (shown)
            shown->setBehavior(Popover::Behavior::applicationDefined);
        Alert::show(QStringLiteral("Oops!"), QStringLiteral("You can't schedule this to be read in the past!"),
            QStringLiteral("Ok"));
        // Checked again because the popover may have been deleted while the alert was up; the
        // QPointer is then null.
        if (shown)
            shown->setBehavior(Popover::Behavior::transient);
        return;
    }
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::readLaterDateSelected(date));
    if (popover)
        popover->close();
}

// The same rule as for the list button, with the later box: a chooser closed without a choice
// leaves no selected button on a thread that isn't there.
void ThreadDetailViewController::laterViewControllerWillDisappear()
{
    if (m_thread && m_thread->box != Box::later)
        readLaterButton()->setSelected(false);
}

} // namespace orvanta

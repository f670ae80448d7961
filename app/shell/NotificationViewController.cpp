/*
 * Shows one notice at a time in a bar that grows and shrinks by animating its fixed height.
 * Network and state store actions arrive on the main thread and choose the text; every new notice
 * goes through show(), which first cancels the timers of the one before. Lasting conditions are
 * remembered in members or read from the network store, so fallBack() can bring back the
 * weightiest one when a passing notice ends. Handlers and timers hold a QPointer to the controller
 * and do nothing once it is gone.
 */
#include "shell/NotificationViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "state/StateStore.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Store/StoreLoss.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvanta {

// The notice text as one plain line, elided at the right: never markup, and
// never wider than the bar, whatever the text's length.
class NoticeLabel final : public QWidget {
public:
    NoticeLabel()
    {
        // The ignored width policy lets the layout squeeze the label below its hint, so a long
        // text cannot push the buttons out.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, Qt::white);
        setPalette(colors);
    }

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        // Kept exactly as given, because the controller recognises its notices by comparing this
        // text; only the copy in m_line is altered for painting.
        m_text = text;
        m_line = text;
        // Every kind of line break becomes a space: the bar is one line high.
        for (QChar &c : m_line) {
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u' ';
        }
        update();
    }
    // Elided afresh for the current width on every call, so a resize needs no new setText().
    QString shownText() const { return fontMetrics().elidedText(m_line, Qt::ElideRight, width()); }

    QSize sizeHint() const override { return { 200, fontMetrics().height() }; }
    QSize minimumSizeHint() const override { return { 0, fontMetrics().height() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
    }

private:
    QString m_text;
    QString m_line;
};

namespace {

constexpr int leadingMargin = 16;
constexpr int trailingMargin = 8;

QString waitText(qint64 seconds, bool first)
{
    return QStringLiteral("Please wait ") + QString::number(seconds)
        + (first ? QStringLiteral(" more seconds before replying on a new thread, or undo your first message by "
                                  "clicking Undo!")
                 : QStringLiteral(" more seconds before creating a reply on a new thread, or undo your first "
                                  "message by clicking Undo!"));
}

// Runs the work on the main thread after the delay; the returned handle is what cancelTimers()
// uses to call it off.
CancelHandle afterSeconds(double seconds, std::function<void()> work)
{
    return TimeSource::instance().schedule(ThreadContext::main(), durationFromSeconds(seconds), std::move(work));
}

} // namespace

const QString &NotificationViewController::offlineText()
{
    static const QString text = QStringLiteral("You're offline, but you can still move threads and edit drafts!");
    return text;
}

const QString &NotificationViewController::notSavedText()
{
    static const QString text = QStringLiteral("Changes are not being saved");
    return text;
}

// A null network means the shared store, which network() looks up on each use.
NotificationViewController::NotificationViewController(NetworkStore *network, QObject *parent)
    : ViewController(parent)
    , m_network(network)
{
}

NotificationViewController::~NotificationViewController()
{
    cancelTimers();
    m_forever.dispose();
}

NetworkStore &NotificationViewController::network() const
{
    return m_network ? *m_network : NetworkStore::sharedInstance();
}

QWidget *NotificationViewController::loadView()
{
    auto *bar = new QWidget;
    bar->setAutoFillBackground(true);
    QPalette colors = bar->palette();
    colors.setColor(QPalette::Window, ColorPalette::blue());
    bar->setPalette(colors);
    // The height is fixed from the start, and animateHeight() changes this fixed value rather than
    // leaving the height to the layout.
    bar->setFixedHeight(int(hiddenHeight));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(leadingMargin, 0, trailingMargin, 0);
    layout->setSpacing(12);
    m_label = new NoticeLabel;
    m_actionButton = new Button;
    m_actionButton->setHidden(true);
    m_actionButton->setBorderColor(Qt::white);
    m_actionButton->setBorderWidth(1);
    m_actionButton->setCornerRadius(3);
    m_actionButton->setTitleTextColor(Qt::white);
    m_dismissButton = new QPushButton(QStringLiteral("\u2715"));
    m_dismissButton->setFlat(true);
    m_dismissButton->setFocusPolicy(Qt::NoFocus);
    m_dismissButton->setToolTip(QStringLiteral("Dismiss"));
    m_dismissButton->setStyleSheet(QStringLiteral("color: white; border: none; padding: 4px;"));
    layout->addWidget(m_label, 1);
    layout->addWidget(m_actionButton);
    layout->addWidget(m_dismissButton);
    QObject::connect(m_actionButton, &QPushButton::clicked, this, [this] { actionButtonPressed(); });
    QObject::connect(m_dismissButton, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
    return bar;
}

void NotificationViewController::viewDidLoad()
{
    // The filter comes before the subscriptions, and both come after the view exists:
    // subscribeStateStore() may show a notice at once.
    view()->installEventFilter(this);
    subscribeNetworkStore();
    subscribeStateStore();
}

bool NotificationViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Comes first because the checks below call view(), which would otherwise load the bar from
    // inside an event.
    if (!isViewLoaded())
        return false;
    // Each time the bar comes on screen, as its window shows again.
    if (event->type() == QEvent::Show && watched == view())
        viewDidAppear();
    // The floating widget and the bar can each move or resize alone, so events of either one
    // recompute the margin.
    if (m_clearOf && (watched == view() || watched == m_clearOf.data())) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            updateTrailingRoom();
            break;
        default:
            break;
        }
    }
    return false;
}

void NotificationViewController::keepClearOf(QWidget *floating)
{
    // Called to make sure the bar is loaded before its margins are changed.
    view();
    if (m_clearOf)
        m_clearOf->removeEventFilter(this);
    m_clearOf = floating;
    if (floating)
        floating->installEventFilter(this);
    // Also covers a null argument: with nothing to avoid, the right margin returns to its default.
    updateTrailingRoom();
}

void NotificationViewController::updateTrailingRoom()
{
    QWidget *bar = view();
    int trailing = trailingMargin;
    // Both must share a window, or the mapping below would have no common ancestor to go through.
    if (m_clearOf && !m_clearOf->isHidden() && m_clearOf->window() == bar->window()) {
        // Goes by way of the window because neither widget need be the other's parent.
        const QRect floating(
            bar->mapFrom(bar->window(), m_clearOf->mapTo(bar->window(), QPoint(0, 0))), m_clearOf->size());
        // Against the shown height: the room is there before the bar grows.
        const QRect shown(0, 0, bar->width(), int(shownHeight));
        // For a bar 800 wide and a widget starting at x = 762, the margin becomes 800 - 762 + 8 =
        // 46. A widget beyond the shown area leaves it at 8.
        if (floating.intersects(shown))
            trailing = std::max(trailing, bar->width() - floating.left() + trailingMargin);
    }
    // Set only on a change, so repeated move and resize events do not disturb the layout for
    // nothing.
    if (QLayout *layout = bar->layout(); layout && layout->contentsMargins().right() != trailing)
        layout->setContentsMargins(leadingMargin, 0, trailing, 0);
}

void NotificationViewController::viewDidAppear()
{
    // The subscription handles reachability actions as they come; a bar that appears while already
    // offline learns of it here.
    if (!network().networkReachable() && !holdsStoreNotice())
        show(offlineText());
}

QString NotificationViewController::notificationText() const
{
    return m_label ? m_label->text() : QString();
}

QString NotificationViewController::shownText() const
{
    return m_label ? m_label->shownText() : QString();
}

Button *NotificationViewController::actionButton()
{
    // Loads the bar if needed, since the button is made in loadView() and is null before that.
    view();
    return m_actionButton;
}

QPushButton *NotificationViewController::dismissButton()
{
    view();
    return m_dismissButton;
}

void NotificationViewController::subscribeNetworkStore()
{
    QPointer<NotificationViewController> self(this);
    // The debounce lets only the last state of a burst through: offline followed by online within
    // the interval arrives as online alone, so a short drop does not flash a notice.
    network()
        .filter(
            [](const NetworkStoreAction &action) { return action.kind == NetworkStoreAction::Kind::networkReachable; })
        .debounce(durationFromSeconds(reachabilityDebounceSeconds), Scheduler::main())
        .observeOn(Scheduler::main())
        .subscribe([self](const NetworkStoreAction &action) {
            if (!self)
                return;
            // Coming back online does not simply hide the bar, because a store notice may still
            // have to be shown.
            if (action.value)
                self->fallBack();
            else if (!self->holdsStoreNotice())
                self->show(offlineText());
        })
        .addTo(m_forever);
}

void NotificationViewController::subscribeStateStore()
{
    QPointer<NotificationViewController> self(this);
    StateStore::sharedInstance()
        .observeOn(Scheduler::main())
        .subscribe([self](const StateStoreAction &action) {
            if (!self)
                return;
            // payload() gives null when the action is of another kind, so at most one branch runs.
            // A reply error without a message is ignored, as there would be nothing to undo.
            if (const auto *error = action.payload<StateStoreAction::OptimisticReplyError>(); error && error->message)
                self->showOptimisticReplyError(*error->message);
            else if (const auto *writes = action.payload<StateStoreAction::StoreWritesFailing>())
                self->storeWritesFailing(writes->failing);
            else if (action.payload<StateStoreAction::StoreLost>())
                self->tellStoreLosses();
        })
        .addTo(m_forever);
    // What came before this bar was made.
    const QString &unwritable = StateStore::sharedInstance().unwritableStorePath();
    // Told before the losses, so that if there are both, the loss is the one left on display, in
    // line with the order in fallBack().
    if (!unwritable.isEmpty())
        storeLost(StoreLoss { StoreLoss::Kind::notWritable, unwritable, std::nullopt, 0 });
    tellStoreLosses();
}

void NotificationViewController::tellStoreLosses()
{
    // The details are fetched from the store here, so the same method serves both the action and
    // the start-up check.
    for (const StoreLoss &loss : StateStore::sharedInstance().takeUntoldStoreLosses())
        storeLost(loss);
}

bool NotificationViewController::holdsStoreNotice() const
{
    return !m_lossText.isEmpty() || !m_unwritableText.isEmpty();
}

// Every text opens with notSavedText() and a colon. One missing row gives "Changes are not being
// saved: 1 change not yet sent is missing from the local store"; two give "2 changes not yet sent
// are missing".
QString NotificationViewController::storeLossText(const StoreLoss &loss)
{
    const auto changes = [](qint64 count, const char *one, const char *many) {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
    };
    const QString words = notSavedText() + QStringLiteral(": ");
    switch (loss.kind) {
    case StoreLoss::Kind::notWritable:
        return words + loss.path + QStringLiteral(" cannot be written; changes are kept only until Orvanta quits");
    case StoreLoss::Kind::rowsMissing:
        return words
            + changes(loss.lost().value_or(0), "change not yet sent is missing", "changes not yet sent are missing")
            + QStringLiteral(" from the local store");
    case StoreLoss::Kind::unreadable:
        return words
            + changes(
                loss.lost().value_or(0), "change not yet sent cannot be read", "changes not yet sent cannot be read")
            + QStringLiteral(" from the local store and will not be sent");
    // Leaves the switch because its wording depends on the count, which is handled below.
    case StoreLoss::Kind::movedAside:
        break;
    }
    const std::optional<qint64> lost = loss.lost();
    // No count means the number is unknown, which is not the same as zero: the text then says
    // changes may be lost, whereas a count of 0 says that none was.
    if (!lost)
        return words + QStringLiteral("the local store was damaged and was replaced; changes not yet sent may be lost");
    if (*lost == 0)
        return words + QStringLiteral("the local store was damaged and was replaced; no change not yet sent was lost");
    return words + QStringLiteral("the local store was damaged; ")
        + changes(*lost, "change not yet sent is lost", "changes not yet sent are lost");
}

void NotificationViewController::storeLost(const StoreLoss &loss)
{
    const QString text = storeLossText(loss);
    // Kept apart because they end differently: dismissing a loss clears its text, while the
    // unwritable store's text stays and can come back through fallBack().
    if (loss.kind == StoreLoss::Kind::notWritable)
        m_unwritableText = text;
    else
        m_lossText = text;
    show(text);
}

// The button appears only when there is both a title and an action; with just one of them the
// notice is plain text. A caller that wants timers for its notice must start them after this call,
// as it cancels the running ones.
void NotificationViewController::show(
    const QString &text, const std::optional<QString> &actionTitle, std::function<void()> action)
{
    view();
    // The notice on display goes, with whatever it had scheduled.
    cancelTimers();
    m_label->setText(text);
    m_actionButton->setHidden(true);
    m_actionButton->setText(QString());
    m_action = nullptr;
    if (actionTitle && action) {
        m_actionButton->setHidden(false);
        m_actionButton->setText(*actionTitle);
        m_actionButton->setTitleTextColor(Qt::white);
        m_action = std::move(action);
    }
    // Also records the new target height, by which countdown() tells whether the bar is open.
    animateHeight(shownHeight);
}

// Leaves the text and the remembered conditions alone; it only stops the timers and closes the
// bar.
void NotificationViewController::hide()
{
    cancelTimers();
    animateHeight(hiddenHeight);
}

void NotificationViewController::actionButtonPressed()
{
    // A copy: the action may show another notice, which replaces m_action.
    if (const std::function<void()> action = m_action)
        action();
    hide();
}

// The loss is forgotten only if it is the notice on display. Closing another notice keeps it for a
// later fallBack().
void NotificationViewController::closeButtonPressed()
{
    // A loss is told once: dismissed, it does not come back.
    if (!m_lossText.isEmpty() && notificationText() == m_lossText)
        m_lossText.clear();
    hide();
}

void NotificationViewController::showOptimisticReplyError(const Message &message)
{
    // Without a deadline there is no wait to count down.
    if (!message.cancelBy)
        return;
    // A deadline 4.7 seconds ahead gives 4, which is used for both the countdown and the closing
    // timer.
    const qint64 seconds = TimeSource::instance().currentDateTime().secsTo(*message.cancelBy);
    // secsTo() drops the fraction; with no whole second left the reply is no
    // longer blocked, so there is nothing to wait for.
    if (seconds <= 0)
        return;
    QPointer<NotificationViewController> self(this);
    // A copy, since the button may be pressed long after the reference passed in has ended; copies
    // of the action share it.
    auto undone = std::make_shared<const Message>(message);
    show(waitText(seconds, true), QStringLiteral("Undo"), [self, undone] {
        ThreadStore::instance().undoSend(*undone);
        if (self)
            self->hide();
    });
    // Started after show(), which would have cancelled it. It falls back instead of hiding, so a
    // lasting notice covered by this one returns.
    m_pendingHide = afterSeconds(double(seconds), [self] {
        if (self)
            self->fallBack();
    });
    countdown(seconds);
}

// Starting from 3, the label reads 3, 2 and 1 on successive steps, and the call with 0 stops.
// Closing the bar is left to m_pendingHide.
void NotificationViewController::countdown(qint64 seconds)
{
    // Compares the target height, not the current one, so the count also stops while the bar is
    // still shrinking.
    if (seconds <= 0 || m_heightConstant == hiddenHeight)
        return;
    // Writes to the label directly: show() would cancel the pending hide and take away the Undo
    // button.
    m_label->setText(waitText(seconds, false));
    QPointer<NotificationViewController> self(this);
    m_countdown = afterSeconds(countdownStepSeconds, [self, seconds] {
        if (self)
            self->countdown(seconds - 1);
    });
}

void NotificationViewController::storeWritesFailing(bool failing)
{
    // Remembered even if another notice later covers this one, so that fallBack() can show it
    // again.
    m_storeWritesFailing = failing;
    if (failing)
        show(notSavedText());
    else if (isShowingNotice() && notificationText() == notSavedText())
        fallBack();
}

// Picks the first condition that holds: a loss, an unwritable store, failing writes, then being
// offline. With an undismissed loss and no network, for example, the loss is shown; with none of
// the four the bar closes.
void NotificationViewController::fallBack()
{
    // Losing changes outweighs being offline, which loses none.
    if (!m_lossText.isEmpty())
        show(m_lossText);
    else if (!m_unwritableText.isEmpty())
        show(m_unwritableText);
    else if (m_storeWritesFailing)
        show(notSavedText());
    else if (!network().networkReachable())
        show(offlineText());
    else
        hide();
}

void NotificationViewController::cancelTimers()
{
    m_countdown.cancel();
    m_pendingHide.cancel();
    // Empty handles replace the spent ones, so a later cancel does not act on timers of an earlier
    // notice.
    m_countdown = CancelHandle();
    m_pendingHide = CancelHandle();
}

void NotificationViewController::animateHeight(double target)
{
    // Set before the early return below, so it is right even when nothing needs to move.
    m_heightConstant = target;
    QWidget *bar = view();
    // Two animations would fight over the height, so the running one is ended first. The new one
    // starts from the height reached so far, and a reversal halfway does not jump.
    if (m_animation) {
        m_animation->stop();
        delete m_animation.data();
    }
    if (bar->height() == int(target))
        return;
    auto *animation = new QVariantAnimation(bar);
    animation->setStartValue(double(bar->height()));
    animation->setEndValue(target);
    animation->setDuration(int(animationSeconds * 1000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // With the bar as context object and parent, both the connection and the animation end with
    // it.
    QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &value) { bar->setFixedHeight(int(std::lround(value.toDouble()))); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace orvanta

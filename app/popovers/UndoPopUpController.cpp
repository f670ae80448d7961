/*
 * Shows a one-line toast with an Undo button when a change or a sent message is reported.
 * configure() subscribes to one of two sources, and both end in the show() overload that takes
 * text. That overload stores the text and the undo closure, fits the label and places the
 * pop-over. Commit toasts close through a restartable timer, while send toasts close at the
 * message's cancelBy or on a selection. The label and button come into being in loadView(), so
 * code that needs them calls view() first. Delayed callbacks hold the controller through a
 * QPointer, because it may be gone by the time they run.
 */
#include "popovers/UndoPopUpController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Commits/Commit.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Dispatch/TimeSource.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/ShownNames.h"
#include "SupportingFiles/StringHelpers.h"
#include "Tabs/Tab.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

namespace {

// Longer names are cut: the line shows a few dozen characters at most.
constexpr qsizetype longestName = 200;

// A recipient's name as the toast shows it: on one line, cut when very
// long, and without direction marks, which would turn the sentence around it.
QString displayName(const QString &recipient)
{
    QString name = extractNameFromEmailString(recipient);
    QString kept;
    // This is only a starting capacity: a name of 1000 characters reserves 400, and append() grows
    // the string if more are kept.
    kept.reserve(qMin(name.size(), longestName * 2));
    for (QChar c : std::as_const(name)) {
        // Direction marks are dropped without a space in their place, so the letters on either
        // side stay joined.
        if (isDirectionControl(c.unicode()))
            continue;
        // Control characters and separators become spaces instead of vanishing, so a name
        // "Ann\nLee" reads "Ann Lee" and not "AnnLee".
        kept.append(c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                ? QChar(u' ')
                : c);
    }
    // The length is taken after the marks are gone, so they do not count: 200 kept characters stay
    // whole, while 201 are cut and gain an ellipsis.
    if (kept.size() > longestName) {
        kept = leftGraphemes(kept, longestName);
        kept.append(QChar(0x2026));
    }
    return kept;
}

} // namespace

// m_containerView starts out on the placeholder, which the other methods compare against to tell
// that no container was given. m_placeholder is declared before m_containerView in the class, so
// get() reads a member that is already initialised.
UndoPopUpController::UndoPopUpController(const LibraryStores &stores)
    : m_stores(stores)
    , m_placeholder(std::make_unique<QWidget>())
    , m_containerView(m_placeholder.get())
{
}

UndoPopUpController::~UndoPopUpController()
{
    // Ended first, so that no report can call show() while the pop-over is being taken down.
    m_forever.dispose();
    // Deleted by someone other than its window controller: the window
    // controller goes too, without taking this controller with it.
    if (m_popover && m_popover->contentViewController() == this) {
        // Must come before the delete: a window controller still owning this object would destroy
        // it a second time from inside its own destructor.
        m_popover->takeContentViewController();
        delete m_popover.data();
    }
}

QWidget *UndoPopUpController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("undoPopUp"));
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(14, 8, 6, 8);
    layout->setSpacing(8);
    m_messageLabel = new QLabel(root);
    // Names come from mail addresses, and Qt's default text format could render one that holds
    // tags as rich text.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(false);
    QPalette colors = m_messageLabel->palette();
    colors.setColor(QPalette::WindowText, ColorPalette::darkGray());
    m_messageLabel->setPalette(colors);
    layout->addWidget(m_messageLabel);
    m_undoButton = new Button(QStringLiteral("Undo"), root);
    // The button's width below is measured in this bold font, with 24 added for the sides: a title
    // 36 wide gives a button 60 wide.
    QFont bold = m_undoButton->font();
    bold.setBold(true);
    m_undoButton->setFont(bold);
    m_undoButton->setShowHover(true);
    // As wide as its title needs, not the style's least push button.
    m_undoButton->setFixedSize(QFontMetrics(bold).horizontalAdvance(m_undoButton->text()) + 24, 28);
    layout->addWidget(m_undoButton);
    QObject::connect(m_undoButton, &QPushButton::clicked, this, [this] { undoButtonPressed(); });
    return root;
}

void UndoPopUpController::viewDidLoad()
{
    m_undoButton->setTitleTextColor(ColorPalette::navy());
    QPointer<UndoPopUpController> self(this);
    // Each value restarts the wait, so reports at 0 s and 3 s close the toast at 8 s, not at 5 s.
    // The subject does not replay, so this subscription has to stand before show() emits;
    // fitLabel() loads the view earlier in that method.
    m_forever.add(m_autoClose.asObservable()
                      .debounce(durationFromSeconds(showDuration), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([self](bool) {
                          if (self)
                              self->closePopover();
                      }));
}

QLabel *UndoPopUpController::messageLabel()
{
    view();
    return m_messageLabel;
}

Button *UndoPopUpController::undoButton()
{
    view();
    return m_undoButton;
}

// The placeholder is never used as a parent, so before configure() the window controller has none.
// Loading the view here also gets the label, button and close timer ready before the first report.
void UndoPopUpController::makePopover()
{
    QWidget *parent = m_containerView == m_placeholder.get() ? nullptr : m_containerView.data();
    m_popover = new PopoverWindowController(this, false, 0.0, false, parent);
    view();
}

// The container is stored before makePopover(), which reads it for the parent. Subscriptions are
// added to m_forever and earlier ones stay, so a second call would make reports arrive twice.
void UndoPopUpController::configure(UndoType undoType, QWidget *containerView)
{
    m_containerView = containerView;
    // A show() that came before configure() has already made a pop-over without a parent; that one
    // is moved to the container instead of being made anew.
    if (!m_popover)
        makePopover();
    else if (containerView)
        m_popover->setParent(containerView);
    m_undoType = undoType;
    if (undoType == UndoType::send)
        subscribeSend();
    else
        subscribeThreadActions();
}

void UndoPopUpController::subscribeSend()
{
    QPointer<UndoPopUpController> self(this);
    using DraftEvent = DraftStore::StoreAction;
    m_forever.add(m_stores.draftStore().observeOn(Scheduler::main()).subscribe([self](const DraftEvent &event) {
        const DraftStoreAction *action = event.action();
        if (!self || !action || action->kind() != DraftStoreAction::Case::sent || !action->message())
            return;
        self->show(*action->message());
    }));
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            if (!self)
                return;
            using Kind = StateStoreAction::Kind;
            // An undoShow without a message does nothing at all: it neither shows a toast nor
            // closes the one on screen.
            if (const auto *undo = action.payload<StateStoreAction::UndoShow>()) {
                if (undo->message)
                    self->show(*undo->message);
            } else if (action.kind() == Kind::draftSelected || action.kind() == Kind::threadSelected
                || action.kind() == Kind::interactionSelected) {
                self->closePopover();
            }
        }));
}

void UndoPopUpController::subscribeThreadActions()
{
    QPointer<UndoPopUpController> self(this);
    // Debounced before the filter: a move followed at once by a change
    // without description reports nothing.
    m_forever.add(m_stores.mailDispatcher()
                      .debounce(durationFromSeconds(commitDebounce), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .filter([](const MailAction &action) { return action.commit.descriptionString.has_value(); })
                      .subscribe([self](const MailAction &action) {
                          if (self)
                              self->show(action.commit);
                      }));
}

void UndoPopUpController::show(const Commit &commit)
{
    if (!commit.descriptionString)
        return;
    // The tab the move was reported in: a later switch of tabs must not make
    // Undo take back a move this toast never announced.
    const Tab tab = StateStore::sharedInstance().selectedTab();
    // The closure holds the commit store by reference and the tab by value. It stays in
    // m_undoAction after the toast closes, so the store must outlive this controller's use of it.
    show(*commit.descriptionString, true,
        [&commits = m_stores.commitStore(), tab] { commits.tryUndo(std::optional<Tab>(tab)); });
}

void UndoPopUpController::show(const Message &sentMessage)
{
    // Stored before the timer starts, because the timer's callback compares ids with it.
    m_message = sentMessage;
    if (sentMessage.cancelBy && sentMessage.cancelBy->isValid()) {
        const QDateTime now = TimeSource::instance().currentDateTime();
        // Ten seconds ahead gives 10.0. A moment already past gives a negative wait, which is
        // raised to 0 for the delay. A wait above the limit starts no timer, but the toast is
        // still shown.
        const double wait = now.msecsTo(*sentMessage.cancelBy) / 1000.0;
        if (wait <= longestCancelWait) {
            QPointer<UndoPopUpController> self(this);
            // The id ties the timer to its message: if B is sent while A's timer runs, A's
            // callback finds B's id and leaves B's toast open.
            app::delay(qMax(0.0, wait), [self, id = sentMessage.id] {
                if (!self || !self->m_message || self->m_message->id != id)
                    return;
                self->closePopover();
                self->m_message.reset();
            });
        }
    }
    QStringList names;
    names.reserve(sentMessage.to.size() + sentMessage.cc.size() + sentMessage.bcc.size());
    for (const QStringList *recipients : { &sentMessage.to, &sentMessage.cc, &sentMessage.bcc }) {
        for (const QString &recipient : *recipients)
            names << displayName(recipient);
    }
    const QString text = QStringLiteral("Your message to ") + list(names, 2) + QStringLiteral(" has been sent!");
    // The closure has its own copy of the message, so Undo does not depend on m_message, which the
    // timer or a later send may change. Automatic closing is off because the cancelBy timer does
    // that work.
    show(text, false, [&threads = m_stores.threadStore(), sentMessage] { threads.undoSend(sentMessage); });
}

void UndoPopUpController::show(const QString &text, bool autoClose, std::function<void()> undoAction)
{
    if (!m_popover)
        makePopover();
    m_text = text;
    // An empty function is replaced by one that does nothing, so pressing Undo then merely closes
    // the toast.
    m_undoAction = undoAction ? std::move(undoAction) : [] {};
    // The fitted text decides the size read below, so this has to come before sizeHint().
    fitLabel();
    QWidget *content = view();
    content->adjustSize();
    QWidget *container = m_containerView;
    // Without a visible container the report is still kept, text and undo action included, but
    // nothing is placed and the close timer is not started.
    if (!container || container == m_placeholder.get() || !container->isVisible() || !m_popover)
        return;
    const QSize size = content->sizeHint();
    QWidget *window = container->window();
    // Centred on the container, the bottom edge 50 above the container's.
    const int x = (container->width() - size.width()) / 2;
    const int bottom = container->height() - bottomMargin;
    // The pop-over is placed in window coordinates, hence the mapping. In a container of 800 by
    // 600, a toast of 300 by 44 has x = 250 and bottom = 550, so its centre is (400, 528).
    const QPoint centre = container->mapTo(window, QPoint(x + size.width() / 2, bottom - size.height() / 2));
    m_popover->show(window, centre, size.width(), size.height());
    if (autoClose)
        m_autoClose.onNext(true);
}

void UndoPopUpController::fitLabel()
{
    QLabel *label = messageLabel();
    // One line whatever the text holds.
    QString line = m_text;
    // Works on a copy, so text() still returns the line breaks. A "\r\n" pair leaves two spaces.
    line.replace(QChar(u'\n'), QChar(u' ')).replace(QChar(u'\r'), QChar(u' '));
    const QWidget *container = m_containerView;
    const int containerWidth = container && container != m_placeholder.get() ? container->width() : 0;
    // A container 300 wide leaves 260 for the text, and one narrower than the margins leaves 0,
    // never a negative width. With no container, or one of width 0, the text is not limited.
    const int room = containerWidth > 0 ? qMax(0, containerWidth - sideMargins) : QWIDGETSIZE_MAX;
    // Cutting in the middle keeps both ends readable, so a long list of names does not push out
    // "has been sent!".
    label->setText(label->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
}

void UndoPopUpController::undoButtonPressed()
{
    // Kept: a second press before the next report runs it again.
    const std::function<void()> action = m_undoAction;
    if (action)
        action();
    closePopover();
}

void UndoPopUpController::closePopover()
{
    if (m_popover)
        m_popover->close();
}

} // namespace orvanta

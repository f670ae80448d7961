/*
 * Builds the header of a draft as stacked rows and keeps the To, Cc and Bcc lists in step with
 * their token fields. configure() loads a draft and starts it expanded, or folded to a one-line
 * summary when it has a thread id. Edits in a field reach the stored lists through its delegate
 * calls; each list change measures that row again, which in turn resets the height of the whole
 * header. Typed text goes through a search stream to a suggestion popover, which the From list
 * also uses. Keys arrive through an application-wide event filter, before the focused widget
 * handles them.
 */
#include "compose/DraftRecipientsView.h"

#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/TokenField.h"
#include "kit/ControllerFactory.h"
#include "kit/Hotkey.h"
#include "kit/LayoutConstant.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactSuggestionParts.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/StateStore.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/LinkDetector.h"
#include "SupportingFiles/ShownNames.h"
#include "SupportingFiles/StringHelpers.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSplitterHandle>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Also the starting height of the recipient rows, which change with their content. Less the field
// margins it leaves 36 - 2 * 6 = 24, the height given to captions and reveal buttons.
constexpr int rowHeight = 36;
constexpr int subjectRowHeight = 40;
// Above and below a recipient row's field.
constexpr int fieldMargin = 6;
constexpr int sideMargin = 12;
constexpr int captionWidth = 44;

const QString fromListStoryboard = QStringLiteral("ComposeDraft");
const QString fromListIdentifier = QStringLiteral("popoverTableViewController");

// The pane has no parent yet. It gets one, and with it an owner, when buildRows() adds it to the
// splitter.
DesignableView *headerRow(const QString &name, int height)
{
    auto *pane = new DesignableView;
    pane->setObjectName(name);
    pane->setFixedHeight(height);
    return pane;
}

QLabel *rowCaption(const QString &text, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    // QLabel guesses the format by default, so text that looks like markup would otherwise be
    // rendered as such.
    caption->setTextFormat(Qt::PlainText);
    // The fixed height, with the top alignment the recipient rows use, keeps the caption beside
    // the first line of a field when its row grows.
    caption->setFixedSize(captionWidth, rowHeight - 2 * fieldMargin);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ColorPalette::gray());
    caption->setPalette(palette);
    return caption;
}

// A recipient row: the caption, then the field, held fieldMargin below the
// row's top and above its bottom.
QHBoxLayout *recipientRowLayout(DesignableView *pane, TokenField *field, const QString &caption)
{
    auto *layout = new QHBoxLayout(pane);
    layout->setContentsMargins(sideMargin, fieldMargin, sideMargin, fieldMargin);
    layout->setSpacing(0);
    layout->addWidget(rowCaption(caption, pane), 0, Qt::AlignTop);
    layout->addWidget(field, 1);
    field->setEditable(true);
    field->setFocusPolicy(Qt::StrongFocus);
    return layout;
}

// As tall as a caption and aligned to the top like one, so it stays level with the first line of
// the To field. Its width is left open here: a LayoutConstant sets it, and sets it to 0 while the
// row it opens is shown.
Button *revealButton(const QString &title, QWidget *parent)
{
    auto *button = new Button(title, parent);
    button->setTitleTextColor(ColorPalette::gray());
    button->setFixedHeight(rowHeight - 2 * fieldMargin);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A name set among other text as every line sets names: its direction
// controls dropped (a stray end of isolate in it would close the isolate
// early) and isolated when it could reorder what follows it.
QString summaryName(const QString &token)
{
    const QString name = extractNameFromEmailString(token);
    return isolatedName(name.isEmpty() ? token : name);
}

// True for a shown window even when it is not the active one. It guards focus changes and
// popovers, which need a window on screen. A view without a parent is its own window, so window()
// is not null.
bool inOpenWindow(const QWidget *view)
{
    return view->window()->isVisible();
}

// A field's tokens, then the text being typed as the last entry while there
// is one.
QStringList recipientTokenList(const KitTokenField &field)
{
    return contactsuggestions::tokenList(field);
}

// Joined only to look for a text inside it. It is not split again, because a name may itself hold
// a comma.
QString recipientStringValue(const KitTokenField &field)
{
    return recipientTokenList(field).join(u',');
}

// The address a token stands for, lower-cased: "Ann <ann@x>", "ann@x " and
// "ann@x" are one address.
QString bareAddress(const QString &token)
{
    return extractEmailString(token).trimmed();
}

} // namespace

namespace suggestions = contactsuggestions;

// Construction has two steps: the constructor builds the rows, then awakeFromNib() hides some of
// them, picks a sender and connects the search. A view made without the second step would have no
// popover and no search.
DraftRecipientsView *DraftRecipientsView::create(UserStore &userStore, ContactStore &contactStore,
    ContactGroupStore &contactGroupStore, StateStore &states, QWidget *parent)
{
    auto *view = new DraftRecipientsView(userStore, contactStore, contactGroupStore, states, parent);
    view->awakeFromNib();
    return view;
}

DraftRecipientsView::DraftRecipientsView(UserStore &userStore, ContactStore &contactStore,
    ContactGroupStore &contactGroupStore, StateStore &states, QWidget *parent)
    : SplitView(Qt::Vertical, parent)
    , m_userStore(userStore)
    , m_contactStore(contactStore)
    , m_contactGroupStore(contactGroupStore)
    , m_states(states)
{
    setObjectName(QStringLiteral("draftRecipientsView"));
    buildRows();
    // Key equivalents reach the header before any view of its window; the
    // same filter reads the subject's editing keys and the fields' ends of
    // editing.
    qApp->installEventFilter(this);
}

// The pending end-of-resize action and the search subscription both call back into this view, so
// they are ended before its members go.
DraftRecipientsView::~DraftRecipientsView()
{
    m_liveResizeEnd.cancel();
    m_forever.dispose();
}

// Runs once, from the constructor and before the event filter is installed, since the filter
// compares against the fields made here. The panes are created first, then the objects that drive
// their sizes, and last they enter the splitter in the order they appear from top to bottom.
void DraftRecipientsView::buildRows()
{
    m_summaryPane = headerRow(QStringLiteral("summaryPane"), rowHeight);
    m_summaryLabel = new ElidedLabel(m_summaryPane);
    m_summaryButton = new Button(m_summaryPane);
    m_summaryButton->setCursor(Qt::PointingHandCursor);
    m_summaryButton->setAccessibleName(QStringLiteral("Show all recipients"));
    {
        // The button lies over the whole row, above the label.
        auto *layout = new QGridLayout(m_summaryPane);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_summaryLabel, 0, 0);
        layout->addWidget(m_summaryButton, 0, 0);
        m_summaryLabel->setContentsMargins(sideMargin, 0, sideMargin, 0);
        m_summaryButton->raise();
    }
    connect(m_summaryButton, &QPushButton::clicked, this, [this] { summaryButtonPressed(); });

    m_fromPane = headerRow(QStringLiteral("fromPane"), rowHeight);
    m_fromButton = new Button(m_fromPane);
    m_fromButton->setTitleTextColor(colorWithRgba(u"#36454F"));
    // A long address must not widen the header.
    m_fromButton->setMinimumWidth(1);
    m_fromButton->setCursor(Qt::PointingHandCursor);
    {
        auto *layout = new QHBoxLayout(m_fromPane);
        layout->setContentsMargins(sideMargin, fieldMargin, sideMargin, fieldMargin);
        layout->setSpacing(0);
        layout->addWidget(rowCaption(QStringLiteral("From"), m_fromPane));
        layout->addWidget(m_fromButton, 0, Qt::AlignLeft);
        layout->addStretch(1);
    }
    connect(m_fromButton, &QPushButton::clicked, this, [this] { fromButtonPressed(); });

    m_toPane = headerRow(QStringLiteral("toPane"), rowHeight);
    m_toTokenField = new TokenField(m_toPane);
    m_ccButton = revealButton(QStringLiteral("Cc"), m_toPane);
    m_bccButton = revealButton(QStringLiteral("Bcc"), m_toPane);
    {
        QHBoxLayout *layout = recipientRowLayout(m_toPane, m_toTokenField, QStringLiteral("To"));
        // Beside the field, outside the rows they open.
        layout->addWidget(m_ccButton, 0, Qt::AlignTop);
        layout->addWidget(m_bccButton, 0, Qt::AlignTop);
    }
    connect(m_ccButton, &QPushButton::clicked, this, [this] { ccButtonPressed(); });
    connect(m_bccButton, &QPushButton::clicked, this, [this] { bccButtonPressed(); });

    m_ccPane = headerRow(QStringLiteral("ccPane"), rowHeight);
    m_ccTokenField = new TokenField(m_ccPane);
    recipientRowLayout(m_ccPane, m_ccTokenField, QStringLiteral("Cc"));
    m_bccPane = headerRow(QStringLiteral("bccPane"), rowHeight);
    m_bccTokenField = new TokenField(m_bccPane);
    recipientRowLayout(m_bccPane, m_bccTokenField, QStringLiteral("Bcc"));

    m_subjectPane = headerRow(QStringLiteral("subjectPane"), subjectRowHeight);
    m_subjectTextField = new QLineEdit(m_subjectPane);
    m_subjectTextField->setFrame(false);
    m_subjectTextField->setPlaceholderText(QStringLiteral("Subject"));
    // The subject is saved from the field: it must hold all of it.
    m_subjectTextField->setMaxLength(std::numeric_limits<int>::max());
    {
        auto *layout = new QHBoxLayout(m_subjectPane);
        layout->setContentsMargins(sideMargin, 0, sideMargin, 0);
        layout->addWidget(m_subjectTextField);
    }
    // textEdited is emitted for the user's edits only, so the setText() in configure() does not
    // report the draft as changed. textChanged would.
    connect(m_subjectTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(m_subjectTextField, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });

    for (TokenField *field : { m_toTokenField, m_ccTokenField, m_bccTokenField })
        field->setDelegate(this);

    // Each recipient row gets its height through such a function. It rounds to whole pixels and
    // stops at 0, so 47.6 gives 48 and -3 gives 0, then adds up the header again because one of
    // its rows has changed.
    const auto rowApply = [this](DesignableView *pane) {
        return [this, pane](double height) {
            pane->setFixedHeight(int(std::lround(std::max(0.0, height))));
            updateHeight();
        };
    };
    m_toPaneHeight = new kit::LayoutConstant(rowHeight, this);
    m_ccPaneHeight = new kit::LayoutConstant(rowHeight, this);
    m_bccPaneHeight = new kit::LayoutConstant(rowHeight, this);
    m_toPaneHeight->setApply(rowApply(m_toPane));
    m_ccPaneHeight->setApply(rowApply(m_ccPane));
    m_bccPaneHeight->setApply(rowApply(m_bccPane));
    // The Cc and Bcc buttons make room by shrinking to width 0 rather than by being hidden, so the
    // To field can take the space they leave.
    const auto widthApply = [](Button *button) {
        return [button](double width) { button->setFixedWidth(int(std::lround(std::max(0.0, width)))); };
    };
    m_ccButtonWidth = new kit::LayoutConstant(revealButtonWidth, this);
    m_ccButtonWidth->setApply(widthApply(m_ccButton));
    m_bccButtonWidth = new kit::LayoutConstant(revealButtonWidth, this);
    m_bccButtonWidth->setApply(widthApply(m_bccButton));

    // The order here is the order on screen. The splitter also becomes the parent of the panes.
    for (QWidget *pane :
        std::initializer_list<QWidget *> { m_summaryPane, m_fromPane, m_toPane, m_ccPane, m_bccPane, m_subjectPane })
        addWidget(pane);
    for (int index = 0; index < count(); ++index) {
        // No divider takes the mouse: presses near one reach the rows.
        handle(index)->setEnabled(false);
        handle(index)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setDividerWidth(0);
}

// Needs the rows from buildRows(). The sender starts as the user's default account, or else the
// first address in fromEmails(). With no user or no address it stays unset until configure()
// brings the draft's own.
void DraftRecipientsView::awakeFromNib()
{
    setDelegate(this);
    m_summaryPane->setVisible(false);
    m_ccPane->setVisible(false);
    m_bccPane->setVisible(false);

    const QStringList emails = fromEmails();
    const std::shared_ptr<User> user = m_userStore.currentUser();
    const std::shared_ptr<Account> fallback = user ? user->defaultFromAccount() : nullptr;
    if (fallback)
        setSelectedFromEmail(fallback->email());
    else if (!emails.isEmpty())
        setSelectedFromEmail(emails.first());
    if (emails.size() == 1)
        m_fromButton->setEnabled(false);

    // Tied to m_forever, which the destructor disposes of. The texts come from
    // completionsForSubstring().
    suggestions::searchOnPause(m_forever, m_searchStream, this, [this](const QString &text) { searchContacts(text); });
    m_popover = suggestions::makePopover(this, this);
    updateHeight();
}

// The height a recipient row needs beyond its field. It is measured on the To row and used for all
// three, which holds because recipientRowLayout() gives them the same margins. A To row 36 high
// leaves its field 24, so the result is 12; at 60 the field gets 48 and the result is again 12.
double DraftRecipientsView::tokenFieldMargin() const
{
    // The field placed at the row's present height first: a row not shown
    // yet has had no layout pass.
    m_toPane->layout()->setGeometry(m_toPane->rect());
    return m_toPane->height() - m_toTokenField->height();
}

// Accounts first, then aliases. The From list reports its choice as an index into this order, so a
// change to the order must hold for both fromButtonPressed() and
// popoverTableViewControllerIndexSelected().
QStringList DraftRecipientsView::fromEmails() const
{
    const std::shared_ptr<User> user = m_userStore.currentUser();
    QStringList emails;
    if (!user)
        return emails;
    for (const std::shared_ptr<Account> &account : user->accounts() + user->aliases())
        emails.append(account->email());
    return emails;
}

// The address is taken as given and is not looked up in fromEmails(), so a draft may carry a
// sender that is not among the present accounts.
void DraftRecipientsView::setSelectedFromEmail(const QString &email)
{
    m_selectedFromEmail = email;
    m_fromButton->setText(email);
    if (m_delegate)
        m_delegate->fromEmailSelected(email);
}

// The row is measured from the field, not from the list passed in. Callers therefore put the
// tokens into the field first, and call this after; the other way round the row would keep the
// height of the old tokens.
void DraftRecipientsView::setToRecipients(const QStringList &recipients)
{
    m_toRecipients = recipients;
    measureRow(m_toPane, m_toTokenField, m_toPaneHeight);
}

void DraftRecipientsView::setCcRecipients(const QStringList &recipients)
{
    m_ccRecipients = recipients;
    measureRow(m_ccPane, m_ccTokenField, m_ccPaneHeight);
}

void DraftRecipientsView::setBccRecipients(const QStringList &recipients)
{
    m_bccRecipients = recipients;
    measureRow(m_bccPane, m_bccTokenField, m_bccPaneHeight);
}

// Fits one row to its field. The To row is laid out along with it, because tokenFieldMargin()
// measures there. The width must be right before the field is asked for its height, as that can
// depend on how much fits on a line. With a margin of 12, a field that wants 24 gives a row of 36,
// and one that wants 48 gives 60.
void DraftRecipientsView::measureRow(DesignableView *pane, TokenField *field, kit::LayoutConstant *height)
{
    // Rows keep the header's width whether shown or not, and their fields
    // are placed now: a hidden row gets no layout pass of its own.
    for (DesignableView *row : { m_toPane, pane }) {
        row->resize(width(), row->height());
        row->layout()->setGeometry(row->rect());
    }
    height->setConstant(field->intrinsicHeight() + tokenFieldMargin());
}

// A new width can change the height the tokens need. Hidden rows are passed over here; they are
// measured when their list is next set.
void DraftRecipientsView::viewDidEndLiveResize()
{
    if (!m_toPane->isHidden())
        measureRow(m_toPane, m_toTokenField, m_toPaneHeight);
    if (!m_ccPane->isHidden())
        measureRow(m_ccPane, m_ccTokenField, m_ccPaneHeight);
    if (!m_bccPane->isHidden())
        measureRow(m_bccPane, m_bccTokenField, m_bccPaneHeight);
}

// Each resize cancels the timer of the one before, so a drag leads to one measuring at its end
// instead of one per step. Measuring may change the header's own height and so bring another
// resize; that ends by itself once the height stays the same, as Qt sends no resize event for an
// unchanged size.
void DraftRecipientsView::resizeEvent(QResizeEvent *event)
{
    SplitView::resizeEvent(event);
    // A resize counts as ended once no other has come for a while.
    m_liveResizeEnd.cancel();
    QPointer<DraftRecipientsView> self(this);
    m_liveResizeEnd
        = TimeSource::instance().schedule(ThreadContext::main(), durationFromSeconds(liveResizeSeconds), [self] {
              if (self)
                  self->viewDidEndLiveResize();
          });
}

void DraftRecipientsView::setRowHidden(QWidget *pane, bool hidden)
{
    pane->setVisible(!hidden);
}

// Reads the hidden state of the Cc and Bcc rows, so it must come after the setRowHidden() calls. A
// button has its width while its row is hidden and none while the row is shown.
void DraftRecipientsView::setRevealButtonWidths()
{
    m_ccButtonWidth->setConstant(m_ccPane->isHidden() ? revealButtonWidth : 0);
    m_bccButtonWidth->setConstant(m_bccPane->isHidden() ? revealButtonWidth : 0);
}

// Fixes the header to the sum of its rows. A new draft with neither Cc nor Bcc and one line in To
// gives 36 for From, 36 for To and 40 for the subject, 112 in all.
void DraftRecipientsView::updateHeight()
{
    int total = 0;
    for (int index = 0; index < count(); ++index) {
        // isHidden() is the row's own state. isVisible() would be false for every row until the
        // window is shown, and the height would come out as 0.
        if (!widget(index)->isHidden())
            total += widget(index)->height();
    }
    setFixedHeight(total);
}

// Loads the draft in a fixed order: tokens into the fields, then the lists, whose setters measure
// those fields, and the rows shown or hidden last, since that depends on which lists are empty.
void DraftRecipientsView::configure(Draft &draft, DraftRecipientsViewDelegate *delegate)
{
    m_toTokenField->setTokens(draft.to);
    m_ccTokenField->setTokens(draft.cc);
    m_bccTokenField->setTokens(draft.bcc);
    setToRecipients(draft.to);
    setCcRecipients(draft.cc);
    setBccRecipients(draft.bcc);
    // The delegate held until now hears of the new sender.
    setSelectedFromEmail(draft.from);
    m_subjectTextField->setText(draft.subject);
    m_delegate = delegate;
    if (draft.threadId) {
        const std::shared_ptr<Account> account = draft.account();
        // Must be set before showExpanded(false), which hides the subject row when this holds a
        // value. For an alias the id of the account behind it is kept instead of the draft's.
        m_draftAccountId
            = account && account->type() == AccountType::alias ? account->aliasAccountId() : draft.accountId;
        showExpanded(false);
    } else {
        m_expanded = true;
        setRowHidden(m_fromPane, false);
        setRowHidden(m_subjectPane, false);
        setRowHidden(m_summaryPane, true);
        setRowHidden(m_ccPane, m_ccRecipients.isEmpty());
        setRowHidden(m_bccPane, m_bccRecipients.isEmpty());
        setRowHidden(m_toPane, false);
        m_fromButton->setEnabled(true);
        m_draftAccountId.reset();
    }
    setRevealButtonWidths();
    updateHeight();
}

// Switches between the summary row alone and the full set of rows. Opening shows Cc and Bcc only
// where they have recipients, so an empty row the user had revealed is hidden again after a fold.
// Folded, the subject stays visible unless the draft belongs to an account through
// m_draftAccountId.
void DraftRecipientsView::showExpanded(bool expanded)
{
    m_expanded = expanded;
    setRowHidden(m_summaryPane, expanded);
    setRowHidden(m_toPane, !expanded);
    setRowHidden(m_ccPane, expanded ? m_ccRecipients.isEmpty() : true);
    setRowHidden(m_bccPane, expanded ? m_bccRecipients.isEmpty() : true);
    setRowHidden(m_fromPane, !expanded);
    setRowHidden(m_subjectPane, expanded ? false : m_draftAccountId.has_value());
    setRevealButtonWidths();
    updateHeight();
    if (expanded) {
        // The cursor goes to the To field only in the active window, so that opening the header
        // elsewhere does not move the focus there.
        if (window()->isActiveWindow())
            m_toTokenField->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The text is made at the moment of folding, from the lists as they stand. Recipients must be
    // in the lists before this call to appear in the summary.
    m_summaryLabel->setFullText(summaryText());
}

// Names follow the order To, Cc, Bcc, after the sender and the word "to". The same person in two
// lists would be named twice.
QString DraftRecipientsView::summaryText() const
{
    QStringList names;
    names.reserve(m_toRecipients.size() + m_ccRecipients.size() + m_bccRecipients.size());
    for (const QStringList *recipients : { &m_toRecipients, &m_ccRecipients, &m_bccRecipients }) {
        for (const QString &token : *recipients)
            names.append(summaryName(token));
    }
    return summaryName(m_selectedFromEmail) + QStringLiteral(" to ") + list(names, 3);
}

// During onboarding the press does nothing and the header stays folded.
void DraftRecipientsView::summaryButtonPressed()
{
    if (!m_states.inOnboarding())
        showExpanded(true);
}

void DraftRecipientsView::ccButtonPressed()
{
    revealRow(m_ccPane, m_ccButtonWidth, m_ccTokenField);
}

void DraftRecipientsView::bccButtonPressed()
{
    revealRow(m_bccPane, m_bccButtonWidth, m_bccTokenField);
}

// The order matters when the header is folded. showExpanded(true) hides an empty row, gives its
// button its width back and may focus the To field, so the width, the row and the focus are set
// after it. When the header is already open that call is skipped, which keeps another empty row
// open that the user revealed before.
void DraftRecipientsView::revealRow(DesignableView *pane, kit::LayoutConstant *buttonWidth, TokenField *field)
{
    if (!m_expanded)
        showExpanded(true);
    // Shown even when empty; its button takes no room while it is.
    buttonWidth->setConstant(0);
    setRowHidden(pane, false);
    updateHeight();
    if (inOpenWindow(this))
        field->setFocus(Qt::OtherFocusReason);
}

// Besides the button's enabled state the number of addresses counts too: configure() enables the
// button for a new draft however many there are, and a list of one offers no choice.
void DraftRecipientsView::fromButtonPressed()
{
    const QStringList emails = fromEmails();
    if (emails.size() <= 1 || !ControllerFactory::hasController(fromListStoryboard, fromListIdentifier))
        return;
    ViewController *made = ControllerFactory::instantiateViewController(fromListStoryboard, fromListIdentifier);
    auto *fromList = dynamic_cast<PopoverTableViewController *>(made);
    // Until show() hands the controller over, it belongs to this method, so it is deleted on the
    // way out. It may be null here, and deleting null does nothing.
    if (!fromList || !m_popover || !inOpenWindow(this)) {
        delete made;
        return;
    }
    // indexOf() gives -1 for a sender that is not in the list; the first row is then marked
    // instead.
    const qsizetype found = emails.indexOf(m_selectedFromEmail);
    // The list becomes the popover's content, and the popover's to keep.
    fromList->show(emails, int(std::max<qsizetype>(found, 0)), this, m_fromButton, m_popover, window());
}

void DraftRecipientsView::popoverTableViewControllerIndexSelected(int index)
{
    // Read again rather than kept from the press. If four addresses have become two, index 3 is
    // out of range: the sender stays and the popover just closes.
    const QStringList emails = fromEmails();
    // The accounts may have changed while the list was open.
    if (index >= 0 && index < emails.size())
        setSelectedFromEmail(emails.at(index));
    if (m_popover)
        m_popover->close();
}

void DraftRecipientsView::popoverTableViewControllerShouldDismiss()
{
    if (m_popover)
        m_popover->close();
}

// Null means the field is not one of the three. Callers take that as nothing to store, not as an
// empty list.
const QStringList *DraftRecipientsView::recipientsOf(const KitTokenField &field) const
{
    if (&field == m_toTokenField)
        return &m_toRecipients;
    if (&field == m_ccTokenField)
        return &m_ccRecipients;
    if (&field == m_bccTokenField)
        return &m_bccRecipients;
    return nullptr;
}

void DraftRecipientsView::setRecipientsOf(const KitTokenField &field, const QStringList &recipients)
{
    if (&field == m_toTokenField)
        setToRecipients(recipients);
    else if (&field == m_ccTokenField)
        setCcRecipients(recipients);
    else if (&field == m_bccTokenField)
        setBccRecipients(recipients);
}

void DraftRecipientsView::appendRecipient(const QString &recipient, KitTokenField &field)
{
    appendRecipients({ recipient }, field);
}

// The sum is a new list, made before the setter replaces the one the pointer refers to. The
// field's tokens are left alone, so the stored list can be longer than the field shows until the
// next edit or end of editing.
void DraftRecipientsView::appendRecipients(const QStringList &recipients, KitTokenField &field)
{
    if (const QStringList *list = recipientsOf(field))
        setRecipientsOf(field, *list + recipients);
}

QString DraftRecipientsView::tokenString(const QString &email, const QString &name)
{
    if (name.isEmpty())
        return email;
    if (name == email)
        return email + QLatin1Char(' ');
    return name + QStringLiteral(" <") + email + QLatin1Char('>');
}

QStringList DraftRecipientsView::emailTokens(const QString &text)
{
    const QString addressText = extractEmailString(text);
    QStringList addresses;
    for (const LinkDetector::Match &match : LinkDetector::matches(addressText)) {
        if (match.scheme() == QLatin1String("mailto") && !match.url.isEmpty())
            addresses.append(QString(match.url).remove(QStringLiteral("mailto:")));
    }
    if (addresses.size() == 1) {
        // "<ann@x>" has no name: the token is the address alone.
        const QString name = text.startsWith(QLatin1Char('<')) ? QString() : extractNameFromEmailString(text);
        return { tokenString(addresses.first(), name) };
    }
    if (!addresses.isEmpty())
        StateStore::sharedInstance().emit(StateStoreAction::ContactEmailSelected { addresses.last(), false });
    return addresses;
}

// Runs when a field is about to turn text into tokens, and returns the tokens to insert. Before
// that it updates the contact sidebar, takes the same tokens out of the other two fields, stores
// all three lists and tells the delegate. For a field that is none of the three, the steps on
// stored lists have no effect.
QStringList DraftRecipientsView::shouldAddObjects(KitTokenField &field, const QStringList &objects, int)
{
    if (objects.isEmpty())
        return {};

    // The contact sidebar follows the address just typed: the one address
    // found in the text, not the text around it ("ann@x.com>" is ann@x.com).
    const QString typedText = extractEmailString(objects.last());
    // Text with no link or with several leaves the sidebar alone here; emailTokens() deals with
    // several.
    const QList<LinkDetector::Match> typedLinks = LinkDetector::matches(typedText);
    if (typedLinks.size() == 1 && typedLinks.first().scheme() == QLatin1String("mailto"))
        m_states.emit(StateStoreAction::ContactEmailSelected {
            QString(typedLinks.first().url).remove(QStringLiteral("mailto:")), false });

    // One field per address: what is added here leaves the other two.
    TokenField *others[2] = { nullptr, nullptr };
    if (&field == m_toTokenField)
        others[0] = m_ccTokenField, others[1] = m_bccTokenField;
    else if (&field == m_ccTokenField)
        others[0] = m_toTokenField, others[1] = m_bccTokenField;
    else if (&field == m_bccTokenField)
        others[0] = m_toTokenField, others[1] = m_ccTokenField;
    if (others[0]) {
        const QSet<QString> added(objects.begin(), objects.end());
        for (TokenField *other : others) {
            QStringList kept;
            kept.reserve(other->tokens().size());
            for (const QString &token : other->tokens()) {
                if (!added.contains(token))
                    kept.append(token);
            }
            if (kept.size() != other->tokens().size())
                other->setTokens(kept);
        }
        // Runs for both other fields after their tokens are final, since the setters measure the
        // rows from the fields.
        for (TokenField *other : others)
            setRecipientsOf(*other, recipientTokenList(*other));
    }

    // The field's own list from its tokens (its string value split at ","
    // would cut a name holding a comma in two).
    setRecipientsOf(field, recipientTokenList(field));

    // The raw texts reach the list a moment later; the end of editing puts
    // the tokens in their place.
    const QString value = recipientStringValue(field);
    QStringList raw;
    for (const QString &object : objects) {
        if (!value.contains(object))
            raw.append(object);
    }
    if (!raw.isEmpty() && recipientsOf(field)) {
        QPointer<DraftRecipientsView> self(this);
        QPointer<KitTokenField> target(&field);
        // Either the view or the field may be destroyed during the delay, so both are held weakly
        // and checked when it fires.
        app::delay(appendDelaySeconds, [self, target, raw] {
            if (self && target)
                self->appendRecipients(raw, *target);
        });
    }
    if (m_delegate)
        m_delegate->recipientsOrSubjectChanged();

    // A new token is dropped only for an address the field already holds:
    // "ann@x.com" beside "joann@x.com" is another recipient.
    QSet<QString> held;
    for (const QString &token : recipientTokenList(field))
        held.insert(bareAddress(token));
    QStringList inserted;
    for (const QString &object : objects) {
        // One text may give several tokens, and each is checked by itself: of two pasted
        // addresses, the one already held is dropped and the other goes in.
        for (const QString &token : emailTokens(object)) {
            if (!held.contains(bareAddress(token)))
                inserted.append(token);
        }
    }
    return inserted;
}

// Puts a chosen contact into the field in place of the text that was searched for. The stored
// list, the row height and the delegate follow. A contact with a blank address changes nothing and
// returns an empty list.
QStringList DraftRecipientsView::addSuggestedContact(KitTokenField &field, const SuggestedContact &contact, int)
{
    const QString address = contact.email.trimmed().toLower();
    // A contact without an address has nothing to add.
    if (address.isEmpty())
        return {};
    const QString token = suggestions::tokenOf(contact);
    // Worked out before the typed text is cleared, because both the current entries and
    // m_substring, the text last searched for, go into it.
    const QStringList kept = suggestions::replacingAddress(recipientTokenList(field), address, m_substring, token);
    // Cleared before the list is read back below. recipientTokenList() counts typed text as an
    // entry, so a leftover "an" would be stored as a recipient.
    field.setTypedText(QString());
    field.setTokens(kept);
    setRecipientsOf(field, recipientTokenList(field));
    if (m_delegate)
        m_delegate->recipientsOrSubjectChanged();
    return { token };
}

ContactsSuggestionViewController *DraftRecipientsView::suggestionController() const
{
    return suggestions::controllerOf(m_popover);
}

void DraftRecipientsView::searchContacts(const QString &text)
{
    showSuggestions(text, suggestions::matchingContacts(m_contactStore, text), m_contactGroupStore.search(text));
}

// Fills the popover with the matches and shows it under the active field, or closes it when there
// is no match or no query. The content may be the From list at that point, because both lists
// share one popover; then a new suggestion controller is put in first.
void DraftRecipientsView::showSuggestions(
    const QString &query, const std::vector<Contact> &contacts, const std::vector<ContactGroup> &groups)
{
    if (!m_popover)
        return;
    ContactsSuggestionViewController *controller = suggestionController();
    if (!controller) {
        // The From list was shown last: a fresh suggestion list takes its place.
        controller = suggestions::makeController();
        m_popover->setContentViewController(controller);
        if (!controller)
            return;
        controller->setDelegate(this);
    }
    if (!inOpenWindow(this))
        return;

    const int rows = suggestions::fill(*controller, query, contacts, groups);
    if (rows == 0 || query.isEmpty()) {
        m_popover->close();
        return;
    }
    // The first row is marked at once, so there is a current suggestion before any arrow key is
    // pressed.
    suggestions::highlight(*controller, 0, m_states);
    if (m_activeTokenField)
        m_popover->showRelativeTo(m_activeTokenField, window(), suggestions::listHeight(rows));
}

// Uses m_popover without a check, so it is to be called only once suggestionListVisible() has
// returned true, as doCommandBySelector() does.
bool DraftRecipientsView::suggestionKey(TextCommand command)
{
    return suggestions::suggestionKey(*m_popover, command, m_activeTokenField, m_states, this);
}

void DraftRecipientsView::suggestedContactSelected(const SuggestedContact &contact)
{
    // Without a field to add to, the list stays as it is.
    if (!m_activeTokenField)
        return;
    addSuggestedContact(*m_activeTokenField, contact, int(recipientTokenList(*m_activeTokenField).size()) - 1);
    if (m_popover)
        m_popover->close();
}

// Adds the members one at a time through addSuggestedContact(), so each gets the same handling of
// its address as a single choice, and members without one are skipped. A group turned down by
// refuseGroupOf() adds no one. Folding comes last because the summary is built from the lists the
// loop has filled.
void DraftRecipientsView::contactGroupSelected(const ContactGroup &group)
{
    const std::vector<Contact> members = m_contactStore.fetch(group);
    if (suggestions::refuseGroupOf(members.size()))
        return;
    for (const Contact &member : members) {
        if (m_activeTokenField)
            addSuggestedContact(*m_activeTokenField, suggestions::suggestionOf(member),
                int(recipientTokenList(*m_activeTokenField).size()) - 1);
    }
    if (inOpenWindow(this))
        m_subjectTextField->setFocus(Qt::OtherFocusReason);
    showExpanded(false);
}

// Returns no completions of its own: the matches appear in the popover instead. The text is kept
// in m_substring for addSuggestedContact() to replace, and the field is remembered as the one the
// popover attaches to and a choice goes into. Empty text closes the popover and starts no search.
QStringList DraftRecipientsView::completionsForSubstring(KitTokenField &field, const QString &substring, int)
{
    m_substring = substring;
    if (auto *tokenField = dynamic_cast<TokenField *>(&field)) {
        if (substring.isEmpty()) {
            if (m_popover)
                m_popover->close();
        } else {
            m_searchStream.onNext(substring);
            m_activeTokenField = tokenField;
        }
    }
    return {};
}

// The field that changed is not passed on, as controlTextDidChange() compares all three with their
// lists.
void DraftRecipientsView::textDidChange(KitTokenField &)
{
    controlTextDidChange();
}

bool DraftRecipientsView::doCommand(KitTokenField &field, int key)
{
    const std::optional<TextCommand> command = suggestions::textCommandOf(key);
    return command && doCommandBySelector(&field, *command);
}

// Called for the subject as well as the recipient fields, so it looks for the change itself. With
// three recipients stored and two tokens left in the field, the list becomes those two. With equal
// counts, as after an edit of the subject, no list is touched and only the delegate is told.
void DraftRecipientsView::controlTextDidChange()
{
    // The lists are held by reference, so the comparison below sees their present contents.
    const struct {
        TokenField *field;
        const QStringList &recipients;
        void (DraftRecipientsView::*set)(const QStringList &);
    } rows[] = {
        { m_toTokenField, m_toRecipients, &DraftRecipientsView::setToRecipients },
        { m_ccTokenField, m_ccRecipients, &DraftRecipientsView::setCcRecipients },
        { m_bccTokenField, m_bccRecipients, &DraftRecipientsView::setBccRecipients },
    };
    // Only a removal shortens a list, and one list at a time: the first whose
    // field shows fewer tokens than it holds.
    for (const auto &row : rows) {
        if (row.field->tokens().size() < row.recipients.size()) {
            (this->*row.set)(row.field->tokens());
            break;
        }
    }
    if (m_delegate)
        m_delegate->recipientsOrSubjectChanged();
}

// Makes each list equal to its field's tokens, whichever field the editing ended in. This is where
// raw texts added by the delayed append are replaced.
void DraftRecipientsView::controlTextDidEndEditing()
{
    setToRecipients(m_toTokenField->tokens());
    setCcRecipients(m_ccTokenField->tokens());
    setBccRecipients(m_bccTokenField->tokens());
}

bool DraftRecipientsView::suggestionListVisible() const
{
    return suggestions::listVisible(m_popover);
}

// While the suggestion list is visible it has the final say on every command, and a Tab it turns
// down does not go on to the message body. Otherwise only Tab in the subject is handled. False
// leaves the key to the widget that has the focus.
bool DraftRecipientsView::doCommandBySelector(QWidget *, TextCommand command)
{
    if (suggestionListVisible())
        return suggestionKey(command);
    if (command != TextCommand::insertTab || !inOpenWindow(this) || !m_subjectTextField->hasFocus())
        return false;
    // Tab from the subject goes into the message body, not to the next field.
    // The composer around the header, however deep inside it.
    ComposeDraftView *composer = nullptr;
    for (QWidget *up = parentWidget(); up && !composer; up = up->parentWidget())
        composer = dynamic_cast<ComposeDraftView *>(up);
    QWidget *target = nullptr;
    // The focus goes to the container's first direct child widget. Without a composer, a container
    // or a child the window takes it, and the Tab still counts as handled, so Qt does not move on
    // to the next field.
    if (QWidget *container = composer ? composer->webViewContainer() : nullptr)
        target = container->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (target)
        target->setFocus(Qt::TabFocusReason);
    else
        window()->setFocus(Qt::TabFocusReason);
    return true;
}

bool DraftRecipientsView::canDragDivider(SplitView *, int)
{
    // No divider reacts to the mouse: the rows' heights are their own.
    return false;
}

// Works out what a key press means without acting on it, since performKeyEquivalent() asks once
// for the shortcut override and again for the press. A key without the Control modifier is never
// taken, whatever action is assigned to it.
DraftRecipientsView::KeyEquivalent DraftRecipientsView::keyEquivalentOf(const QKeyEvent &event) const
{
    if (!(event.modifiers() & Qt::ControlModifier))
        return KeyEquivalent::none;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    if (hotkey && *hotkey == Hotkey(Key::o, { KeyModifier::command, KeyModifier::shift }))
        return KeyEquivalent::templates;
    const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(event);
    if (action && action->kind() == HotkeyStoreAction::Kind::cc)
        return KeyEquivalent::cc;
    if (action && action->kind() == HotkeyStoreAction::Kind::bcc)
        return KeyEquivalent::bcc;
    return KeyEquivalent::none;
}

// Qt sends a ShortcutOverride before the KeyPress. The first is only claimed and the action runs
// on the second, so one press opens a row or the templates once. True also stops the event in the
// filter, and the focused widget does not type the key.
bool DraftRecipientsView::performKeyEquivalent(QKeyEvent *event)
{
    const KeyEquivalent taken = keyEquivalentOf(*event);
    if (taken == KeyEquivalent::none)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken as the focus widget's own key: no shortcut fires for it, and
        // the press comes here next.
        event->accept();
        return true;
    }
    switch (taken) {
    case KeyEquivalent::templates:
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::openTemplates);
        break;
    case KeyEquivalent::cc:
        ccButtonPressed();
        break;
    case KeyEquivalent::bcc:
        bccButtonPressed();
        break;
    case KeyEquivalent::none:
        break;
    }
    return true;
}

// Translates the subject's editing keys into the commands the token fields use. Shift is let
// through, so Shift+Return counts as Return, while Shift+Tab arrives in Qt as a key of its own,
// Key_Backtab, and falls to the default. A key whose command is not handled goes on to the line
// edit, so Left still moves the cursor.
bool DraftRecipientsView::subjectKey(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    std::optional<TextCommand> command;
    switch (event->key()) {
    case Qt::Key_Up:
        command = TextCommand::moveUp;
        break;
    case Qt::Key_Down:
        command = TextCommand::moveDown;
        break;
    case Qt::Key_Left:
        command = TextCommand::moveLeft;
        break;
    case Qt::Key_Right:
        command = TextCommand::moveRight;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        command = TextCommand::insertNewline;
        break;
    case Qt::Key_Tab:
        command = TextCommand::insertTab;
        break;
    case Qt::Key_Escape:
        command = TextCommand::cancelOperation;
        break;
    case Qt::Key_Backspace:
        command = TextCommand::deleteBackward;
        break;
    default:
        return false;
    }
    return doCommandBySelector(m_subjectTextField, *command);
}

// Installed on the application, so it sees the events of every window and has to narrow them down
// itself. Returning true ends an event's delivery; false passes it on.
bool DraftRecipientsView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto *receiver = qobject_cast<QWidget *>(watched);
        // Key events also pass through here on their way to the window object, which is not a
        // widget, and are left alone at that stage. The window check keeps two open composers
        // apart: each has its own filter, and only the one in the receiver's window acts. A hidden
        // header takes no keys.
        if (!receiver || !isVisible() || receiver->window() != window())
            return false;
        // Comes before the subject's own keys, so the Cc, Bcc and templates keys work there as in
        // any other widget of the window.
        if (performKeyEquivalent(static_cast<QKeyEvent *>(event)))
            return true;
        if (type == QEvent::KeyPress && watched == m_subjectTextField)
            return subjectKey(static_cast<QKeyEvent *>(event));
        return false;
    }
    // The event is only observed, and the field still gets it through the false returned below.
    // The subject is not in the list because its editingFinished signal does the same work.
    if (type == QEvent::FocusOut
        && (watched == m_toTokenField || watched == m_ccTokenField || watched == m_bccTokenField))
        controlTextDidEndEditing();
    return false;
}

} // namespace orvanta

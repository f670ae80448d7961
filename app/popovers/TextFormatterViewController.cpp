/*
 * Builds the formatting strip and its toggle button, attaches both to the web view and turns
 * clicks into page commands. Most commands are answered with a formatting state, which goes
 * through updateSelections to the icon tints, the font pop-up and m_shown. Answers arrive through
 * callbacks, so these hold QPointers and do nothing once the strip is gone. The link editor waits
 * for such an answer before it opens, while the emoji picker opens at once. Strip height runs
 * through m_height, which reaches the web view only after a successful attach.
 */
#include "popovers/TextFormatterViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MessageWebView.h"
#include "kit/ControllerFactory.h"
#include "kit/ImageTint.h"
#include "kit/LayoutConstant.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/EmojiViewController.h"
#include "popovers/GemButton.h"
#include "popovers/OnboardingTip.h"
#include "state/StateStore.h"

#include "SupportingFiles/Onboarding.h"
#include "SupportingFiles/WebSafeFonts.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonObject>

namespace orvanta {

namespace {

constexpr int buttonSide = 25;
constexpr int iconSide = 20;

} // namespace

TextFormatterViewController::TextFormatterViewController(UserStore &userStore, MessageWebView *webView)
    : m_userStore(userStore)
    , m_webView(webView)
{
    // Has to exist before view() is called: loading the view runs viewDidLoad, whose show(false,
    // false) sets this constant. The toggle button is likewise made first, because attachFormatter
    // takes it together with the strip.
    m_height = new kit::LayoutConstant(0, this);
    makeFormattingButton();
    QWidget *strip = view();
    m_attached = webView && webView->attachFormatter(this, this, strip, m_formattingButton);
    if (!m_attached) {
        // Only a view made for editing takes a strip.
        delete m_formattingButton.data();
        return;
    }
    // The height can still change after the web view is gone, so the callback tracks the view
    // instead of holding a plain pointer.
    QPointer<MessageWebView> target(webView);
    m_height->setApply([target](double height) {
        if (target)
            target->setStripHeight(height);
    });
    // The hint of the strip, until the user has seen it.
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    if (onboarding && !onboarding->textFormattingGem && !StateStore::sharedInstance().inOnboarding()) {
        m_formattingButton->setOnboardingTip(OnboardingTip(OnboardingTip::Kind::TextFormatting));
        m_formattingButton->toggleGem(true);
    }
}

TextFormatterViewController::~TextFormatterViewController() = default;

// Makes a button with a gray icon, the same look as the off state of a tinted button. It has no
// parent yet; adding it to the strip's layout gives it one. The image name doubles as the object
// name.
Button *TextFormatterViewController::makeButton(const QString &image, const QString &tip, std::function<void()> action)
{
    auto *button = new Button;
    button->setFixedSize(buttonSide, buttonSide);
    button->setIconSize(QSize(iconSide, iconSide));
    button->setIcon(QIcon(kit::imageWithColor(kit::namedImage(image), ColorPalette::gray())));
    button->setShowHover(true);
    button->setHoverTip(tip);
    button->setObjectName(image);
    QObject::connect(button, &QPushButton::clicked, this, [action] { action(); });
    return button;
}

// Colours both icons once, so that following the selection later only swaps them. The empty last
// field says that neither has been set through tint yet.
TextFormatterViewController::TintedButton TextFormatterViewController::tinted(Button *button, const QString &image)
{
    const QPixmap base = kit::namedImage(image);
    return { button, QIcon(kit::imageWithColor(base, ColorPalette::blue())),
        QIcon(kit::imageWithColor(base, ColorPalette::gray())), std::nullopt };
}

void TextFormatterViewController::tint(TintedButton &button, bool on)
{
    // Set again only when it changes: the strip follows every selection.
    if (!button.button || button.shown == on)
        return;
    button.shown = on;
    button.button->setIcon(on ? button.on : button.off);
}

QWidget *TextFormatterViewController::loadView()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 6, 4, 7);
    row->setSpacing(2);
    using Kind = TextFormatterOption::Kind;
    // These two build click handlers: each call returns a lambda that holds its own copy of the
    // kind or side and sends it through apply.
    auto applying = [this](Kind kind) { return [this, kind] { apply(TextFormatterOption::plain(kind)); }; };
    auto justifying
        = [this](JustificationSide side) { return [this, side] { apply(TextFormatterOption::justify(side)); }; };

    m_bold = makeButton(QStringLiteral("FormatBoldIcon"), QStringLiteral("Bold"), applying(Kind::bold));
    m_italic = makeButton(QStringLiteral("FormatItalicIcon"), QStringLiteral("Italic"), applying(Kind::italics));
    m_underline
        = makeButton(QStringLiteral("FormatUnderlineIcon"), QStringLiteral("Underline"), applying(Kind::underline));
    row->addWidget(m_bold);
    row->addWidget(m_italic);
    row->addWidget(m_underline);
    row->addSpacing(6);

    m_fontPopUp = new QComboBox;
    m_fontPopUp->setObjectName(QStringLiteral("fontPopUpButton"));
    // Without focus of its own, the pop-up does not take the keyboard from the text being edited
    // when it is clicked.
    m_fontPopUp->setFocusPolicy(Qt::NoFocus);
    m_fontPopUp->setFixedHeight(buttonSide);
    m_fontPopUp->setMinimumContentsLength(12);
    // Sizes the pop-up for the twelve characters set above, not for its longest font name, so the
    // strip's width does not depend on the font table.
    m_fontPopUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The user's choice only: a selection the strip makes itself applies nothing.
    QObject::connect(m_fontPopUp, &QComboBox::activated, this, [this] { fontButtonWasSelected(); });
    row->addWidget(m_fontPopUp);
    m_larger
        = makeButton(QStringLiteral("FormatFontLargerIcon"), QStringLiteral("Larger"), [this] { increaseFontSize(); });
    m_smaller
        = makeButton(QStringLiteral("FormatFontSmallerIcon"), QStringLiteral("Smaller"), [this] { reduceFontSize(); });
    row->addWidget(m_larger);
    row->addWidget(m_smaller);
    row->addSpacing(6);

    row->addWidget(makeButton(
        QStringLiteral("FormatAlignLeftIcon"), QStringLiteral("Align Left"), justifying(JustificationSide::Left)));
    row->addWidget(makeButton(
        QStringLiteral("FormatAlignCenterIcon"), QStringLiteral("Center"), justifying(JustificationSide::Center)));
    row->addWidget(makeButton(
        QStringLiteral("FormatAlignRightIcon"), QStringLiteral("Align Right"), justifying(JustificationSide::Right)));
    row->addWidget(makeButton(
        QStringLiteral("FormatAlignJustifyIcon"), QStringLiteral("Justify"), justifying(JustificationSide::Full)));
    row->addSpacing(6);

    m_orderedList = makeButton(
        QStringLiteral("FormatOrderedListIcon"), QStringLiteral("Numbered List"), applying(Kind::orderedList));
    m_unorderedList = makeButton(
        QStringLiteral("FormatUnorderedListIcon"), QStringLiteral("Bulleted List"), applying(Kind::unorderedList));
    row->addWidget(m_orderedList);
    row->addWidget(m_unorderedList);
    row->addWidget(makeButton(QStringLiteral("FormatOutdentIcon"), QStringLiteral("Outdent"), applying(Kind::outdent)));
    row->addWidget(makeButton(QStringLiteral("FormatIndentIcon"), QStringLiteral("Indent"), applying(Kind::indent)));
    row->addSpacing(6);

    m_hyperlink
        = makeButton(QStringLiteral("FormatLinkIcon"), QStringLiteral("Link"), [this] { showHyperlinkPopover(); });
    m_emoji = makeButton(QStringLiteral("FormatEmojiIcon"), QStringLiteral("Emoji"), [this] { emojiButtonPressed(); });
    row->addWidget(m_hyperlink);
    row->addWidget(m_emoji);
    // Takes up the spare width, which keeps the buttons together at the left.
    row->addStretch(1);

    // updateSelections reads this list by position: 0 bold, 1 italic, 2 underline, 3 bulleted
    // list, 4 numbered list. The two lists stand in the opposite order to their buttons in the
    // strip, so a change here needs the same change there.
    m_tinted = { tinted(m_bold, QStringLiteral("FormatBoldIcon")), tinted(m_italic, QStringLiteral("FormatItalicIcon")),
        tinted(m_underline, QStringLiteral("FormatUnderlineIcon")),
        tinted(m_unorderedList, QStringLiteral("FormatUnorderedListIcon")),
        tinted(m_orderedList, QStringLiteral("FormatOrderedListIcon")) };
    m_linkTint = tinted(m_hyperlink, QStringLiteral("FormatLinkIcon"));
    return strip;
}

// Fills the font pop-up and puts the strip in its hidden state. The system font is selected first
// as a fallback; show then calls selectPreferredFont, which replaces it when the user has a
// compose font.
void TextFormatterViewController::viewDidLoad()
{
    view()->hide();
    m_fontPopUp->clear();
    // The table's keys are sorted; "Default" among them.
    m_fontPopUp->addItems(WebSafeFonts().keys());
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPointSize(MessageWebView::defaultFontSize);
    selectFontTitle(system.family());
    show(false, false);
}

void TextFormatterViewController::makeFormattingButton()
{
    m_formattingButton = new GemButton(m_userStore);
    m_formattingImage = kit::namedImage(QStringLiteral("TextFormattingIcon"));
    m_formattingButton->setIcon(QIcon(m_formattingImage));
    m_formattingButton->setIconSize(QSize(iconSide, iconSide));
    m_formattingButton->setBackgroundColor(ColorPalette::clear());
    m_formattingButton->setFlat(true);
    m_formattingButton->setShowHover(true);
    m_formattingButton->setHoverTip(QStringLiteral("Show Formatting"));
    // A checkable button flips its state before clicked is emitted, so formattingButtonPressed
    // already reads the new state from isChecked.
    m_formattingButton->setCheckable(true);
    m_formattingButton->setFixedSize(buttonSide, buttonSide);
    m_formattingButton->setObjectName(QStringLiteral("formattingButton"));
    m_formattingButton->hide();
    QObject::connect(m_formattingButton, &QPushButton::clicked, this, [this] { formattingButtonPressed(); });
}

void TextFormatterViewController::show(bool show, bool animate)
{
    // Visibility changes at once and only the height is animated: on hiding, the strip is gone
    // first and its space closes after it.
    view()->setHidden(!show);
    if (animate)
        m_height->animateConstant(show ? DefaultHeight : 0);
    else
        m_height->setConstant(show ? DefaultHeight : 0);
    // The pop-up stays at this font until the next state from the page selects the document's own.
    selectPreferredFont();
}

void TextFormatterViewController::showFormattingButton(bool show)
{
    if (!m_formattingButton)
        return;
    m_formattingButton->setHidden(!show);
    m_formattingButton->setIcon(QIcon(kit::imageWithColor(m_formattingImage, ColorPalette::gray())));
}

void TextFormatterViewController::showFormattingOptions(bool show)
{
    if (!m_attached)
        return;
    // The parameter hides the method of the same name, hence the explicit this.
    this->show(show, true);
    // With a padding of 5, showing gives -10 and hiding gives 5.
    const double gap = show ? -2 * MessageWebView::defaultPadding : MessageWebView::defaultPadding;
    if (m_webView && m_webView->topConstraint()) {
        kit::LayoutConstant *top = m_webView->topConstraint();
        // Compares with the target, not the current value, so a repeated call during the animation
        // does not start it again.
        if (top->target() != gap)
            top->animateConstant(gap);
    }
    if (m_formattingButton)
        m_formattingButton->setHoverTip(show ? QStringLiteral("Hide Formatting") : QStringLiteral("Show Formatting"));
}

void TextFormatterViewController::formattingButtonPressed()
{
    if (!m_formattingButton)
        return;
    // The button's checked state decides, not whether the strip is visible. A direct call to
    // showFormattingOptions leaves that state and the icon colour as they were.
    const bool on = m_formattingButton->isChecked();
    showFormattingOptions(on);
    m_formattingButton->setIcon(
        QIcon(kit::imageWithColor(m_formattingImage, on ? ColorPalette::blue() : ColorPalette::gray())));
}

// Sends the option's command and shows the state that comes back. An answer without a state leaves
// the strip as it was.
void TextFormatterViewController::apply(const TextFormatterOption &option)
{
    if (!m_webView)
        return;
    const TextFormatterOption::Command command = option.command();
    QPointer<TextFormatterViewController> self(this);
    m_webView->sendCommand(command.name, command.arguments, [self](const std::optional<TextFormattingState> &state) {
        if (self && state)
            self->updateSelections(*state);
    });
}

void TextFormatterViewController::updateSelections()
{
    if (!m_webView)
        return;
    QPointer<TextFormatterViewController> self(this);
    m_webView->sendCommand(QStringLiteral("state"), {}, [self](const std::optional<TextFormattingState> &state) {
        if (self && state)
            self->updateSelections(*state);
    });
}

void TextFormatterViewController::updateSelections(const TextFormattingState &state)
{
    // loadView fills m_tinted and m_fontPopUp, so the view has to be loaded before either is used.
    view();
    // In the order bold, italic, underline, the font, the lists, the link.
    tint(m_tinted[0], state.bold);
    tint(m_tinted[1], state.italic);
    tint(m_tinted[2], state.underline);
    // Moving the pop-up from here sends no command back to the page, because setCurrentIndex does
    // not emit activated.
    selectFontTitle(state.fontTitle());
    tint(m_tinted[3], state.unorderedList);
    tint(m_tinted[4], state.orderedList);
    // A link counts as on when the state carries a non-empty address.
    tint(m_linkTint, !state.href.isEmpty());
    m_shown = state;
}

// Sends the signed step, 1 or -1, and not a size, so the strip needs no knowledge of the current
// size and cannot work from an outdated one.
void TextFormatterViewController::stepFontSize(int by)
{
    if (!m_webView)
        return;
    QPointer<TextFormatterViewController> self(this);
    m_webView->sendCommand(QStringLiteral("stepFontSize"), QJsonObject { { QStringLiteral("by"), by } },
        [self](const std::optional<TextFormattingState> &state) {
            if (self && state)
                self->updateSelections(*state);
        });
}

void TextFormatterViewController::increaseFontSize()
{
    stepFontSize(1);
}

void TextFormatterViewController::reduceFontSize()
{
    stepFontSize(-1);
}

void TextFormatterViewController::fontButtonWasSelected()
{
    // The index is -1 when the pop-up shows no font, and then there is no name to apply.
    if (m_fontPopUp->currentIndex() >= 0)
        apply(TextFormatterOption::font(m_fontPopUp->currentText()));
}

// Selects the entry with exactly this title, case included: "arial" does not match "Arial". A
// title that is not in the list gives index -1, which leaves the pop-up without a selection
// instead of showing a wrong font.
void TextFormatterViewController::selectFontTitle(const QString &title)
{
    const int index = m_fontPopUp->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (m_fontPopUp->currentIndex() != index)
        m_fontPopUp->setCurrentIndex(index);
}

// Leaves the current selection alone when there is no user, no preferences or no usable family.
// Otherwise the first name of the comma-separated list counts, without its single quotes:
// 'Trebuchet MS', Helvetica selects Trebuchet MS.
void TextFormatterViewController::selectPreferredFont()
{
    const std::shared_ptr<User> user = m_userStore.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    const QString family = preferences->settings().composeFontFamily;
    // The literal is a single backslash character.
    if (family == u"\\")
        return;
    const QStringList pieces = family.split(QLatin1Char(','));
    // Splitting an empty string gives one empty piece, so an unset family is caught by the second
    // test.
    if (pieces.isEmpty() || pieces.first().isEmpty())
        return;
    QString first = pieces.first();
    first.remove(QLatin1Char('\''));
    selectFontTitle(first);
}

// Makes the editor first, then asks the page for its state, and shows the editor from the answer
// with the link's address filled in. Does nothing without an attached view or an active window.
void TextFormatterViewController::showHyperlinkPopover()
{
    if (!m_attached || !m_webView || !QApplication::activeWindow())
        return;
    // The factory finds the controller by storyboard and identifier, so it is registered before
    // the lookup.
    HyperlinkViewController::registerController();
    ViewController *made = ControllerFactory::instantiateViewController(
        HyperlinkViewController::storyboard(), HyperlinkViewController::identifier());
    auto *editor = dynamic_cast<HyperlinkViewController *>(made);
    if (!editor) {
        delete made;
        return;
    }
    // Kept here until the page has said which link the caret is in.
    editor->setParent(this);
    QPointer<TextFormatterViewController> self(this);
    QPointer<HyperlinkViewController> waiting(editor);
    m_webView->sendCommand(
        QStringLiteral("state"), {}, [self, waiting](const std::optional<TextFormattingState> &state) {
            // As a child of the strip the editor is destroyed with it, so both pointers are
            // checked before use. An answer without a state ends the attempt, and the editor is
            // deleted.
            if (!self || !waiting)
                return;
            if (!state) {
                delete waiting.data();
                return;
            }
            self->updateSelections(*state);
            waiting->setUrl(state->href);
            waiting->setDelegate(self);
            self->showLinkEditor(waiting);
        });
}

// Takes over the editor: it goes into a pop-over, or is deleted here when the container is missing
// or its window is not visible.
void TextFormatterViewController::showLinkEditor(HyperlinkViewController *editor)
{
    QWidget *container = m_webView ? m_webView->container() : nullptr;
    if (!container || !container->window()->isVisible()) {
        delete editor;
        return;
    }
    // An open pop-over only gets new content. One that is already closing is not reused, since the
    // editor would vanish with it; it is deleted and a new one made.
    if (m_editingPopover && m_editingPopover->isShown() && !m_editingPopover->isClosing()) {
        m_editingPopover->setContentViewController(editor);
        editor->viewDidAppear();
        return;
    }
    delete m_editingPopover;
    m_editingPopover = new PopoverWindowController(editor, true, 2.0, false, this);
    // Combines two widgets: left edge and width come from the web view, the top from the strip. A
    // view at x 0 and 600 wide with the strip at y 300 gives an anchor at (0, 300), 600 wide and
    // as high as the editor.
    const QRect anchor(m_webView->geometry().x(), view()->geometry().y(), m_webView->geometry().width(),
        HyperlinkViewController::height);
    m_editingPopover->showRelativeTo(anchor, container, container->window());
    editor->viewDidAppear();
}

void TextFormatterViewController::hyperlinkEntered(const QString &address)
{
    // Applied before the pop-over closes, while the address passed by reference is still in use.
    // The answer then updates the link button's tint.
    apply(TextFormatterOption::hyperlink(address));
    if (m_editingPopover)
        m_editingPopover->close();
}

void TextFormatterViewController::hyperlinkRemoved()
{
    // No address at all, as opposed to an address, is what asks for the link to be removed.
    apply(TextFormatterOption::hyperlink(std::nullopt));
    if (m_editingPopover)
        m_editingPopover->close();
}

void TextFormatterViewController::emojiButtonPressed()
{
    QWidget *container = m_webView ? m_webView->container() : nullptr;
    if (!container || !m_emoji)
        return;
    QPointer<TextFormatterViewController> self(this);
    // Each press makes a new picker, while the pop-over is kept and only has its content replaced.
    // The picker's callback may run after the strip or the web view is gone, so it checks both.
    auto *picker = new EmojiViewController([self](const QString &emoji) {
        if (!self || !self->m_webView)
            return;
        // Sent without an answer callback, so inserting an emoji does not update the strip by
        // itself.
        self->m_webView->sendCommand(QStringLiteral("insertText"), QJsonObject { { QStringLiteral("value"), emoji } });
        if (self->m_emojiPopover)
            self->m_emojiPopover->close();
    });
    // Read before the picker is handed to the pop-over.
    const QSize size = picker->preferredSize();
    if (!m_emojiPopover)
        m_emojiPopover = new PopoverWindowController(picker, true, 2.0, false, this);
    else
        m_emojiPopover->setContentViewController(picker);
    // This overload takes the height before the width.
    m_emojiPopover->showRelativeTo(m_emoji, container->window(), size.height(), size.width());
}

} // namespace orvanta

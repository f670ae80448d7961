#pragma once

#include "controls/MessageWebViewFormatter.h"
#include "controls/TextFormatterOption.h"
#include "controls/TextFormattingState.h"
#include "kit/ViewController.h"
#include "popovers/GemButton.h"
#include "popovers/HyperlinkViewController.h"

#include <QIcon>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QComboBox;

namespace orvanta {

class Button;
class MessageWebView;
class PopoverWindowController;
class UserStore;

namespace kit {
class LayoutConstant;
}

// The formatting strip of an editing MessageWebView ("TextFormatterView"):
// bold, italic and underline, the font pop-up, larger and smaller text, the
// four alignments, the two lists, indent and outdent, the link button and the
// emoji picker; with its toggle button (a GemButton in the container's
// top-right corner), the link editor's pop-over and the emoji pop-over.
//
// Made over a view created with textFormattingEnabled, it attaches itself
// (the view owns it from then on and drops it at cleanup), starts hidden with
// height 0 and the toggle button hidden. Every step is one page command
// answered with the state after it, which the strip shows at once: the state
// buttons tinted ColorPalette::blue when on and ColorPalette::gray when off,
// the font pop-up at the document's font, the link button blue inside a link.
// The strip's height (38 or 0) and the view's gap under it (−10 shown, 5
// hidden) animate on the animation driver. Main thread.
class TextFormatterViewController : public ViewController,
                                    public MessageWebViewFormatter,
                                    public HyperlinkViewControllerDelegate {
public:
    TextFormatterViewController(UserStore &userStore, MessageWebView *webView);
    ~TextFormatterViewController() override;

    static constexpr double DefaultHeight = 38.0;
    static QString nibName() { return QStringLiteral("TextFormatterView"); }

    MessageWebView *webView() const { return m_webView; }
    bool isAttached() const { return m_attached; }

    Button *boldButton() const { return m_bold; }
    Button *italicButton() const { return m_italic; }
    Button *underlineButton() const { return m_underline; }
    QComboBox *fontPopUpButton() const { return m_fontPopUp; }
    Button *increaseFontSizeButton() const { return m_larger; }
    Button *reduceFontSizeButton() const { return m_smaller; }
    Button *orderedListButton() const { return m_orderedList; }
    Button *unorderedListButton() const { return m_unorderedList; }
    Button *hyperlinkButton() const { return m_hyperlink; }
    Button *emojiButton() const { return m_emoji; }
    kit::LayoutConstant *heightConstraint() const { return m_height; }
    GemButton *formattingButton() const { return m_formattingButton; }
    PopoverWindowController *editingPopover() const { return m_editingPopover; }
    PopoverWindowController *emojiPopover() const { return m_emojiPopover; }

    // Shows or hides the strip (its height 38 or 0, through the animator
    // when animate), and selects the preferred font either way.
    void show(bool show = true, bool animate = true);
    // The toggle button, hidden or shown, its image gray again; its on/off
    // state stays.
    void showFormattingButton(bool show = true) override;
    // The strip, and the view's gap under it: −10 shown, 5 hidden (animated
    // only when it changes); the toggle's tip follows.
    void showFormattingOptions(bool show = true) override;
    void formattingButtonPressed();

    // One command; the strip then shows the state it was answered with.
    void apply(const TextFormatterOption &option) override;
    // Asks the document for its state and shows it (one command).
    void updateSelections();
    // Shows a state already known (a report's, an answer's). An editor
    // following the selection passes the view's lastState() on each
    // selection report: the report carries the state after the change,
    // and asking again costs a second round trip per change.
    void updateSelections(const TextFormattingState &state) override;
    // The state the strip shows; none before the first.
    const std::optional<TextFormattingState> &shownState() const { return m_shown; }

    // The document's "FontSize" plus or minus one, in one command; nothing
    // for a size that is no whole number.
    void increaseFontSize() override;
    void reduceFontSize() override;
    // The link editor for the caret, once the page has said which link it
    // is in; in the pop-over already shown when there is one.
    void showHyperlinkPopover() override;

    void hyperlinkEntered(const QString &address) override;
    void hyperlinkRemoved() override;

    void fontButtonWasSelected();
    void emojiButtonPressed();
    // The user's compose font, when set and not the default, selected in the
    // pop-up.
    void selectPreferredFont();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    struct TintedButton {
        Button *button = nullptr;
        QIcon on;
        QIcon off;
        std::optional<bool> shown;
    };
    Button *makeButton(const QString &image, const QString &tip, std::function<void()> action);
    TintedButton tinted(Button *button, const QString &image);
    static void tint(TintedButton &button, bool on);
    void makeFormattingButton();
    void showLinkEditor(HyperlinkViewController *editor);
    void selectFontTitle(const QString &title);
    void stepFontSize(int by);

    UserStore &m_userStore;
    QPointer<MessageWebView> m_webView;
    bool m_attached = false;
    Button *m_bold = nullptr;
    Button *m_italic = nullptr;
    Button *m_underline = nullptr;
    QComboBox *m_fontPopUp = nullptr;
    Button *m_larger = nullptr;
    Button *m_smaller = nullptr;
    Button *m_orderedList = nullptr;
    Button *m_unorderedList = nullptr;
    Button *m_hyperlink = nullptr;
    Button *m_emoji = nullptr;
    kit::LayoutConstant *m_height = nullptr;
    QPointer<GemButton> m_formattingButton;
    QPixmap m_formattingImage;
    PopoverWindowController *m_editingPopover = nullptr;
    PopoverWindowController *m_emojiPopover = nullptr;
    std::vector<TintedButton> m_tinted;
    TintedButton m_linkTint;
    std::optional<TextFormattingState> m_shown;
};

} // namespace orvanta

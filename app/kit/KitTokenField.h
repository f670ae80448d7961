#pragma once

#include "SupportingFiles/TextRange.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace orvanta {

class KitTokenField;

// What an editable token field asks of its owner. Every hook has a default
// that changes nothing, so an owner implements only what it needs.
class KitTokenFieldDelegate {
public:
    virtual ~KitTokenFieldDelegate() = default;

    // The tokens to insert at index for the texts the user finished (typed
    // and ended with "," or Return, or pasted); an empty list adds nothing.
    virtual QStringList shouldAddObjects(KitTokenField &field, const QStringList &objects, int index);
    // Completions of the text being typed after the token at tokenIndex; the
    // field keeps the last answer (completions()) for its owner to offer.
    virtual QStringList completionsForSubstring(KitTokenField &field, const QString &substring, int tokenIndex);
    // The typed text or the tokens changed by the user's hand.
    virtual void textDidChange(KitTokenField &field);
    // Return, Enter, Tab, Backtab, Escape, Up, Down, Left, Right or Backspace
    // pressed (the Qt key); true when the delegate took it, so the field does
    // nothing more (an untaken Tab moves the focus on).
    virtual bool doCommand(KitTokenField &field, int key);
};

// A field showing a list of strings as tokens: each string as it is, plain
// text, in a rounded chip; chips wrap over lines and a chip wider than the
// field is elided at the right.
//
// The selection counts in token positions, each token one position (the
// typed text after the tokens is not counted): a press on token i selects
// {i, 1}; a press anywhere else puts the caret behind every token, {count, 0}.
//
// Read-only (the default), the field only selects. Editable, typed text
// follows the tokens; "," and Return hand it to the delegate's
// shouldAddObjects, and Backspace removes the selected token, else the last
// character typed, else the last token. A paste, or a key event's text,
// ending many pieces hands them all in one call, so it stays linear in their
// number.
//
// Layout is linear in the number of tokens: each chip's width is measured
// once per value and font, and a token longer than displayLimit characters
// shows only its beginning (the value keeps it whole).
class KitTokenField : public QWidget {
public:
    explicit KitTokenField(QWidget *parent = nullptr);
    ~KitTokenField() override;

    static constexpr int displayLimit = 2000;

    const QStringList &tokens() const { return m_tokens; }
    // Sets the value; the caret goes behind the tokens and the typed text stays.
    void setTokens(const QStringList &tokens);

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    KitTokenFieldDelegate *delegate() const { return m_delegate; }
    void setDelegate(KitTokenFieldDelegate *delegate) { m_delegate = delegate; }

    // The text typed after the tokens, not yet a token.
    const QString &typedText() const { return m_typed; }
    void setTypedText(const QString &text);
    // Shown, in the palette's placeholder colour, while an editable field
    // has neither tokens nor typed text.
    const QString &placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);
    // The delegate's last answer for the typed text.
    const QStringList &completions() const { return m_completions; }

    TextRange selectedTokenRange() const { return m_selection; }
    // Clamped to the tokens; a location past them is the caret behind them.
    void setSelectedTokenRange(TextRange range);

    // The height that shows every token at width w, at least one line.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    // heightForWidth() at the field's current width.
    int intrinsicHeight() const { return heightForWidth(width()); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where token i is drawn, in the field's coordinates; empty for no token.
    QRect tokenRect(int index) const;
    // The text drawn in token i's chip (elided when it does not fit).
    QString shownText(int index) const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Placed {
        QRect rect;
        QString text; // elided when narrower than the token
    };
    int chipHeight() const;
    int lineStep() const;
    void measure() const;
    // Lays the chips out at width w: placed (when given) gets a rect per
    // token; returns the number of lines.
    int layoutAt(int w, std::vector<Placed> *placed) const;
    const std::vector<Placed> &placed() const;
    void invalidate();
    void typedTextChanged();
    void commitTyped();
    // Hands finished texts to the delegate in one call; its answer follows
    // the tokens.
    void addFinished(const QStringList &texts);
    // Typed (pasted false, ended by ",") or pasted (ended by ",", a line
    // break) text after the typed text: the finished pieces become tokens,
    // the rest stays typed.
    void takeText(const QString &text, bool pasted);
    void paste();

    QStringList m_tokens;
    QString m_typed;
    QString m_placeholder;
    QStringList m_completions;
    bool m_editable = false;
    TextRange m_selection { 0, 0 };
    KitTokenFieldDelegate *m_delegate = nullptr;
    // Natural chip widths per token, measured lazily for the current font.
    mutable std::vector<int> m_widths;
    mutable bool m_measured = false;
    mutable std::vector<Placed> m_placed;
    mutable int m_placedWidth = -1;
};

} // namespace orvanta

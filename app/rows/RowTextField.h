#pragma once

#include <QLabel>
#include <QStaticText>
#include <QString>

namespace orvanta {

// A plain-text label of a thread row. Word wrapping: the text wraps and is
// cut at the label's height; truncating at the tail: one line, elided with
// "…". Texts from mail go in cut to a length no row shows and with the
// characters that would reorder or break the line (bidirectional controls,
// other control characters) made blanks or taken out, so a hostile text is
// never laid out in full.
class RowTextField : public QLabel {
public:
    enum class LineBreak { wordWrapping, truncatingTail };

    explicit RowTextField(QWidget *parent = nullptr);

    // The text as given (before cutting and cleaning); text() is what shows.
    QString fullText() const { return m_fullText; }
    void setFullText(const QString &text);
    LineBreak lineBreakMode() const { return m_lineBreak; }
    void setLineBreakMode(LineBreak mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The most characters a row shows of a text.
    static constexpr qsizetype shownLength = 600;
    // The text as a row shows it, before eliding: cut, controls replaced, and
    // line breaks made blanks (a preview's paragraphs read on, never glued).
    static QString displayable(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Drawn from a layout kept until the text, font or width changes: rows
    // repaint at every step of a swipe or a scroll.
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // Prepares m_laidOut for that text, wrapping and width (-1: none), unless
    // it is laid out so already.
    void layOut(const QString &shown, bool wrap, int width);

    QStaticText m_laidOut;
    QFont m_laidOutFont;
    int m_laidOutWidth = -1;
    bool m_laidOutWrap = false;

    QString m_fullText;
    LineBreak m_lineBreak = LineBreak::truncatingTail;
};

} // namespace orvanta

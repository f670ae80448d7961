/*
 * Turns a row's text into what fits its label and paints it from a cached layout. A new text,
 * break mode, width or font leads to refresh(), which cleans the full text again and, for a single
 * line, elides it. The result becomes the label's text(), and paintEvent() draws that. Both go
 * through layOut(), so a line measured in refresh() is usually not laid out again for painting.
 */
#include "rows/RowTextField.h"

#include "SupportingFiles/ShownNames.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace orvanta {

RowTextField::RowTextField(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

// Walks UTF-16 units, not characters, so surrogates are handled before the other tests. Stopping
// at the limit bounds the cost for a text of any length.
QString RowTextField::displayable(const QString &text)
{
    QString shown;
    shown.reserve(std::min(text.size(), shownLength));
    for (qsizetype i = 0; i < text.size() && shown.size() < shownLength; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair needs two units: with 599 already taken it is left out whole, since half a
            // pair is not a valid character.
            if (shown.size() + 2 > shownLength)
                break;
            shown.append(c);
            shown.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate()) {
            shown.append(QChar::ReplacementCharacter);
            continue;
        }
        if (isDirectionControl(c.unicode()))
            continue;
        // A run of breaks gives one blank: in "a\r\nb" the \r adds it, the \n finds it there, and
        // the result is "a b".
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            if (!shown.endsWith(u' '))
                shown.append(u' ');
            continue;
        }
        if (c.category() == QChar::Other_Control) {
            shown.append(u' ');
            continue;
        }
        shown.append(c);
    }
    return shown;
}

void RowTextField::setFullText(const QString &text)
{
    if (text == m_fullText && !text.isEmpty())
        return;
    m_fullText = text;
    refresh();
}

void RowTextField::setLineBreakMode(LineBreak mode)
{
    if (mode == m_lineBreak)
        return;
    m_lineBreak = mode;
    refresh();
}

// The width never depends on the text, so eliding cannot feed back into the layout that sets the
// width.
QSize RowTextField::sizeHint() const
{
    return { 0, fontMetrics().height() };
}

QSize RowTextField::minimumSizeHint() const
{
    return { 0, 0 };
}

void RowTextField::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void RowTextField::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Elided for the font it is drawn in: a row's weight changes with the
    // read state after its texts are set.
    if (event->type() == QEvent::FontChange)
        refresh();
}

void RowTextField::refresh()
{
    const bool wrap = m_lineBreak == LineBreak::wordWrapping;
    if (wordWrap() != wrap)
        setWordWrap(wrap);
    const QString shown = displayable(m_fullText);
    if (wrap) {
        if (shown != text())
            setText(shown);
        return;
    }
    // Laid out once for the check and the paint: a line that fits with room to
    // spare is what eliding would give back, and the layout is the one the
    // paint draws. Anything closer (or ending in blanks, which the layout's
    // width leaves out) is left to eliding.
    const int available = std::max(0, contentsRect().width());
    const QFontMetrics metrics = fontMetrics();
    // A text far too long for the width goes to eliding at once.
    bool fits = false;
    // With 100 pixels and an average character of 7, up to 28 characters are measured (196 against
    // 200); 29 are not.
    if (!shown.isEmpty() && !shown.back().isSpace()
        && shown.size() * qsizetype(metrics.averageCharWidth()) <= 2 * qsizetype(available)) {
        layOut(shown, false, -1);
        fits = m_laidOut.size().width() + 1 <= available;
    }
    const QString line = fits ? shown : metrics.elidedText(shown, Qt::ElideRight, available);
    if (line != text())
        setText(line);
}

void RowTextField::layOut(const QString &shown, bool wrap, int width)
{
    // Width -1 stands for an unwrapped line here and in paintEvent(), which lets the two share a
    // layout. Colour is not part of the key because the pen is set at each paint.
    if (m_laidOut.text() == shown && m_laidOutWidth == width && m_laidOutFont == font() && m_laidOutWrap == wrap)
        return;
    m_laidOut.setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    m_laidOut.setTextOption(option);
    m_laidOut.setTextWidth(width);
    m_laidOut.setText(shown);
    m_laidOut.prepare(QTransform(), font());
    m_laidOutWidth = width;
    m_laidOutFont = font();
    m_laidOutWrap = wrap;
}

void RowTextField::paintEvent(QPaintEvent *)
{
    const QString &shown = text();
    if (shown.isEmpty())
        return;
    const QRect area = contentsRect();
    const bool wrap = wordWrap();
    const int width = wrap ? area.width() : -1;
    layOut(shown, wrap, width);
    QPainter painter(this);
    painter.setFont(font());
    // An enabled label uses the active colours even while its window is inactive.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // Wrapped text can be taller than the label; the clip cuts it at the bottom.
    painter.setClipRect(area);
    qreal x = area.left();
    // QRect::right() is left + width - 1, hence the 1: in an area from 0, 100 wide, a text of 60
    // starts at 40.
    if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - m_laidOut.size().width();
    else if (alignment() & Qt::AlignHCenter)
        x = area.left() + (area.width() - m_laidOut.size().width()) / 2;
    painter.drawStaticText(QPointF(x, area.top()), m_laidOut);
}

} // namespace orvanta

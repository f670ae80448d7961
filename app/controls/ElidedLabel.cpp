/*
 * Shows one line of text cut with an ellipsis to the label's width, optionally with a coloured
 * range. The full text is kept apart from the shown one, and elide derives the shown text again
 * whenever the text, the size or the font changes. Cuts are kept in one table shared by all
 * labels, so equal text in an equal font and width is measured once while its entry lasts.
 * Highlight positions count in the full text and are fitted to the cut one when painting.
 */
#include "controls/ElidedLabel.h"

#include "SupportingFiles/ShownNames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <QHash>

#include <algorithm>

namespace orvanta {

ElidedLabel::ElidedLabel(QWidget *parent)
    : PlainTextLabel(parent)
{
    // The width hint is ignored, so a long text does not widen the layout; the label takes the
    // width it is given and cuts to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout shrink the label below its text.
    return QSize(0, PlainTextLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    PlainTextLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    PlainTextLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

namespace {

QHash<QString, QString> &keptCuts()
{
    static QHash<QString, QString> cuts;
    return cuts;
}

// Whether the label's screen has the resolution fonts are measured at, so a
// line laid out for the label is the line the font's metrics measure.
bool measuresAtFontResolution(const QWidget *label)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary && label->logicalDpiY() == qRound(primary->logicalDotsPerInchY());
}

} // namespace

void ElidedLabel::forgetKeptWork()
{
    keptCuts().clear();
    PlainTextLabel::forgetKeptWork();
}

void ElidedLabel::elide()
{
    const int width = std::max(0, contentsRect().width());
    if (m_fullText.isEmpty()) {
        setText(QString());
        return;
    }
    QHash<QString, QString> &cut = keptCuts();
    // The key holds all the cut depends on here: font, width and text. The text comes last, so a
    // separator character inside it cannot be mistaken for the end of the font or the width.
    const QString key = font().key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + m_fullText;
    auto found = cut.constFind(key);
    if (found == cut.constEnd()) {
        // The table is emptied whole at 4096 entries. This comes before the insert, which gives a
        // new iterator, because clearing invalidates the old one.
        if (cut.size() >= 4096)
            cut.clear();
        // A text that fits is shown whole: the line laid out to measure it is
        // the one painted, so it is shaped once. Trailing spaces count for
        // the cut but not in the line's width, and U+009C splits variants.
        const qreal whole
            = measuresAtFontResolution(this) && !m_fullText.back().isSpace() && !m_fullText.contains(QChar(0x9c))
            ? plainLineWidth(m_fullText)
            : -1;
        // The -1 marks a text that was not measured and sends it to elidedText, as does a line
        // wider than the label: 80.5 in a width of 80 is cut, 79.5 is shown whole.
        found = cut.insert(key,
            whole >= 0 && whole <= width ? m_fullText : fontMetrics().elidedText(m_fullText, Qt::ElideRight, width));
    }
    setText(found.value());
}

void ElidedLabel::setHighlight(int start, int length, const QColor &colour)
{
    if (start < 0 || length <= 0) {
        clearHighlight();
        return;
    }
    // An unchanged highlight asks for no repaint.
    if (start == m_highlightStart && length == m_highlightLength && colour == m_highlightColour)
        return;
    m_highlightStart = start;
    m_highlightLength = length;
    m_highlightColour = colour;
    update();
}

void ElidedLabel::clearHighlight()
{
    if (m_highlightLength == 0)
        return;
    m_highlightStart = 0;
    m_highlightLength = 0;
    update();
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    // The cut text keeps the whole text's start up to its ellipsis.
    const int kept = shown == m_fullText ? int(shown.size()) : std::max(0, int(shown.lastIndexOf(QChar(0x2026))));
    // Both ends are limited to the kept part. If "Quarterly report" is shown as "Quarte…", 6
    // characters are kept: a highlight from 3 with length 10 becomes 3 characters from 3, and one
    // starting at 8 gets length 0 and is painted by the base class.
    const int start = std::min(m_highlightStart, kept);
    const int length = std::min(m_highlightStart + m_highlightLength, kept) - start;
    if (length <= 0 || shown.isEmpty()) {
        PlainTextLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QTextLayout layout(shown, font(), this);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setForeground(m_highlightColour);
    layout.setFormats({ range });
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(0x01000000);
    layout.endLayout();
    const QRectF area = contentsRect();
    const qreal height = line.ascent() + line.descent();
    qreal top = 0;
    if (alignment() & Qt::AlignBottom)
        top = area.height() - height;
    else if (alignment() & Qt::AlignVCenter)
        top = (area.height() - height) / 2;
    // The pen colours the text outside the highlight; the range's own foreground takes its place
    // inside.
    painter.setPen(palette().color(foregroundRole()));
    painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x(), area.y() + top));
}

QString displayedFileName(const QString &name)
{
    QString shown = name;
    // Each replacement is one character for one, so the length and the other positions stay the
    // same: a tab or newline in a name shows as U+FFFD. The loop changes the copy, not the name
    // passed in.
    for (QChar &c : shown) {
        if (isDirectionControl(c.unicode()) || c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace orvanta

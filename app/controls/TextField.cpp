#include "controls/TextField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvanta {

TextField::TextField(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    document()->setDocumentMargin(2);
    applyWrapping();
    // Only what the user types or pastes begins editing; text set by code
    // does not.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (m_userInput)
            userChanged();
    });
}

void TextField::setPlaceholderTextColor(const QColor &color)
{
    m_placeholderTextColor = color;
    QPalette colors = palette();
    colors.setColor(
        QPalette::PlaceholderText, m_paintsPlaceholderColor && color.isValid() ? color : QColor(255, 255, 255, 128));
    setPalette(colors);
}

void TextField::setPaintsPlaceholderTextColor(bool paints)
{
    m_paintsPlaceholderColor = paints;
    setPlaceholderTextColor(m_placeholderTextColor);
}

void TextField::setWraps(bool wraps)
{
    m_wraps = wraps;
    applyWrapping();
}

void TextField::setUsesSingleLineMode(bool singleLine)
{
    m_singleLine = singleLine;
    applyWrapping();
}

void TextField::applyWrapping()
{
    setLineWrapMode(isMultiline() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    updateGeometry();
}

void TextField::userChanged()
{
    if (!m_editing) {
        m_editing = true;
        Q_EMIT editingBegan();
    }
    if (isMultiline())
        updateGeometry();
    Q_EMIT textEdited();
}

void TextField::endEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    Q_EMIT editingEnded();
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    // Return ends editing: a field holds no line breaks of the user's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        endEditing();
        event->accept();
        return;
    }
    const bool outer = !m_userInput;
    m_userInput = true;
    QTextEdit::keyPressEvent(event);
    if (outer)
        m_userInput = false;
}

void TextField::inputMethodEvent(QInputMethodEvent *event)
{
    const bool outer = !m_userInput;
    m_userInput = true;
    QTextEdit::inputMethodEvent(event);
    if (outer)
        m_userInput = false;
}

void TextField::insertFromMimeData(const QMimeData *source)
{
    const bool outer = !m_userInput;
    m_userInput = true;
    QTextEdit::insertFromMimeData(source);
    if (outer)
        m_userInput = false;
}

void TextField::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu runs inside this call: what its actions change is the user's.
    const bool outer = !m_userInput;
    m_userInput = true;
    QTextEdit::contextMenuEvent(event);
    if (outer)
        m_userInput = false;
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    endEditing();
}

bool TextField::focusNextPrevChild(bool next)
{
    endEditing();
    return QTextEdit::focusNextPrevChild(next);
}

QSize TextField::platformSize() const
{
    const int frame = 2 * frameWidth();
    const int line = fontMetrics().lineSpacing() + int(std::ceil(2 * document()->documentMargin()));
    return QSize(QTextEdit::sizeHint().width(), line + frame);
}

QSize TextField::sizeHint() const
{
    const QSize platform = platformSize();
    if (!isMultiline())
        return platform;
    if (m_editing || !m_lastSize) {
        // Measured only on screen, where the width the text wraps at is known.
        if (isVisible()) {
            // The text is laid out at the field's width already; a measure
            // of an unchanged text at an unchanged width is the last one.
            const QTextDocument *text = document();
            const std::pair<int, int> measuring { text->revision(), viewport()->width() };
            if (m_lastSize && m_measured == measuring)
                return *m_lastSize;
            m_measured = measuring;
            const double textHeight = text->documentLayout()->documentSize().height() + m_bottomSpace;
            QSize size(platform.width(), int(std::ceil(textHeight)) + 2 * frameWidth());
            if (m_heightLimit && m_lastSize && textHeight > *m_heightLimit)
                size = *m_lastSize;
            if (m_minHeight && *m_minHeight > size.height())
                size.setHeight(int(std::ceil(*m_minHeight)));
            m_lastSize = size;
            return size;
        }
    }
    if (m_lastSize)
        return *m_lastSize;
    return QSize(platform.width(), int(std::ceil(m_minHeight.value_or(0))));
}

int TextField::heightForWidth(int w) const
{
    const QSize platform = platformSize();
    if (!isMultiline())
        return platform.height();
    const int frame = 2 * frameWidth();
    const QTextDocument *text = document();
    double textHeight = 0;
    const int textWidth = std::max(1, w - frame);
    if (textWidth == viewport()->width()) {
        // Laid out at this width already.
        textHeight = text->documentLayout()->documentSize().height();
    } else {
        std::unique_ptr<QTextDocument> copy(text->clone());
        copy->setDocumentMargin(text->documentMargin());
        copy->setDefaultFont(font());
        copy->setTextWidth(textWidth);
        textHeight = copy->size().height();
    }
    double height = std::ceil(textHeight + m_bottomSpace) + frame;
    if (m_heightLimit)
        height = std::min(height, std::ceil(*m_heightLimit) + frame);
    if (m_minHeight)
        height = std::max(height, std::ceil(*m_minHeight));
    return int(height);
}

} // namespace orvanta

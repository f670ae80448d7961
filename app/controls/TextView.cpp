#include "controls/TextView.h"

#include <QDropEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace orvanta {

// The border, drawn over the text and its scroll bars and never in the way
// of the mouse.
class TextView::Border final : public QWidget {
public:
    explicit Border(TextView *view)
        : QWidget(view)
        , m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double width = m_view->borderWidth();
        if (!(width > 0))
            return;
        QPainter painter(this);
        QPen pen(m_view->borderColor());
        pen.setWidthF(width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path: inset by half the width, the whole
        // stroke lies inside the view.
        const double half = width / 2;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }

private:
    TextView *m_view;
};

TextView::TextView(QWidget *parent)
    : QTextEdit(parent)
    , m_border(new Border(this))
{
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    // A document set anew (a clear, a new text) starts with the default
    // margins: the inset goes back on it.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        const QTextFrameFormat format = document()->rootFrame()->frameFormat();
        if (format.leftMargin() != m_containerInset.width() || format.topMargin() != m_containerInset.height())
            applyInsets();
    });
    applyInsets();
}

TextView::~TextView() = default;

void TextView::setLeftContentInset(double inset)
{
    m_left = inset;
    applyInsets();
}

void TextView::setRightContentInset(double inset)
{
    m_right = inset;
    applyInsets();
}

void TextView::setTopContentInset(double inset)
{
    m_top = inset;
    applyInsets();
}

void TextView::setBottomContentInset(double inset)
{
    m_bottom = inset;
    applyInsets();
}

void TextView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    m_border->update();
}

void TextView::setBorderWidth(double width)
{
    m_borderWidth = width;
    m_border->update();
}

void TextView::setContentInsets(double top, double left, double bottom, double right)
{
    m_top = top;
    m_left = left;
    m_bottom = bottom;
    m_right = right;
    m_containerInset = QSizeF((m_left + m_right) / 2, (m_top + m_bottom) / 2);
    applyInsets();
}

QPointF TextView::textContainerOffset() const
{
    return QPointF((m_left - m_right) / 2, (m_top - m_bottom) / 2);
}

void TextView::applyInsets()
{
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setLeftMargin(m_containerInset.width());
    format.setRightMargin(m_containerInset.width());
    format.setTopMargin(m_containerInset.height());
    format.setBottomMargin(m_containerInset.height());
    root->setFrameFormat(format);
    // The viewport moves by the offset without changing its size, so the
    // far side's inset shrinks by as much as the near side's grows.
    const QPointF offset = textContainerOffset();
    const int dx = int(std::lround(offset.x()));
    const int dy = int(std::lround(offset.y()));
    setViewportMargins(dx, dy, -dx, -dy);
}

void TextView::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    if (m_delegate)
        m_delegate->textViewDidBecomeFirstResponder(this, true);
}

void TextView::dropEvent(QDropEvent *event)
{
    if (!m_dragOperation) {
        QTextEdit::dropEvent(event);
        return;
    }
    if (m_dragOperation(event)) {
        event->acceptProposedAction();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    m_border->setGeometry(rect());
    m_border->raise();
}

} // namespace orvanta

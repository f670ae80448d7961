#pragma once

#include <QColor>
#include <QSizeF>
#include <QTextEdit>

#include <functional>

class QDropEvent;

namespace orvanta {

class TextView;

// Told when a text view takes the keyboard focus.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBecomeFirstResponder(TextView *view, bool became) = 0;
};

// A text view with an inset of its own for each side, a border drawn over it
// and a drop handler that can stand in for its own.
//
// The text area has one inset per axis (textContainerInset(), the mean of the
// two sides), and the origin of the text is moved by half the difference of
// the two sides, so the text lies leftContentInset from the left and
// topContentInset from the top. Setting a single inset moves only the
// origin; setContentInsets() sets both.
class TextView : public QTextEdit {
public:
    using DragOperation = std::function<bool(QDropEvent *)>;

    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    double leftContentInset() const { return m_left; }
    void setLeftContentInset(double inset);
    double rightContentInset() const { return m_right; }
    void setRightContentInset(double inset);
    double topContentInset() const { return m_top; }
    void setTopContentInset(double inset);
    double bottomContentInset() const { return m_bottom; }
    void setBottomContentInset(double inset);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    // When set, every drop on the view is its answer: true takes the drop,
    // false refuses it; the view's own handling is not asked.
    const DragOperation &dragOperation() const { return m_dragOperation; }
    void setDragOperation(DragOperation operation) { m_dragOperation = std::move(operation); }

    void setContentInsets(double top, double left, double bottom, double right);
    // The symmetric inset of the text area: the width per side, the height
    // above and below.
    QSizeF textContainerInset() const { return m_containerInset; }
    // How far the text's origin lies from where the symmetric inset alone
    // puts it.
    QPointF textContainerOffset() const;

    TextViewDelegate *textViewDelegate() const { return m_delegate; }
    void setTextViewDelegate(TextViewDelegate *delegate) { m_delegate = delegate; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Border;
    void applyInsets();

    double m_left = 0;
    double m_right = 0;
    double m_top = 0;
    double m_bottom = 0;
    QColor m_borderColor = Qt::transparent;
    double m_borderWidth = 0;
    DragOperation m_dragOperation;
    QSizeF m_containerInset { 0, 0 };
    TextViewDelegate *m_delegate = nullptr;
    Border *m_border;
};

} // namespace orvanta

#pragma once

#include <QSplitter>

#include <vector>

namespace orvanta {

class SplitView;

// Hears that a press on a split view's divider has ended while one of its
// first two panes is held loosely (below 750).
class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    virtual void splitViewDidFinishDraggingDivider(SplitView *splitView) = 0;
};

// The application's split view: dividers dividerWidth thick (0 until set) in
// the palette's divider colour, and per-pane holding priorities: when the
// split view is resized, the panes of the lowest priority change size first.
class SplitView : public QSplitter {
    Q_OBJECT
    Q_PROPERTY(double dividerWidth READ dividerWidth WRITE setDividerWidth)

public:
    static constexpr float defaultHoldingPriority = 250;

    explicit SplitView(QWidget *parent = nullptr);
    explicit SplitView(Qt::Orientation orientation, QWidget *parent = nullptr);

    double dividerWidth() const { return m_dividerWidth; }
    void setDividerWidth(double width);
    static QColor dividerColor();

    float holdingPriority(int pane) const;
    void setHoldingPriority(int pane, float priority);

    SplitViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SplitViewDelegate *delegate) { m_delegate = delegate; }

    // A press on a divider ended.
    void pressEnded();

protected:
    QSplitterHandle *createHandle() override;
    void childEvent(QChildEvent *event) override;

private:
    void applyPriorities();

    double m_dividerWidth = 0;
    std::vector<float> m_priorities;
    SplitViewDelegate *m_delegate = nullptr;
};

} // namespace orvanta

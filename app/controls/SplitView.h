#pragma once

#include <QPointer>
#include <QSplitter>

#include <vector>

class QVariantAnimation;

namespace orvanta {

class SplitView;

// What a split view asks about its dividers and tells when a drag ends.
// Divider i lies between panes i and i + 1.
class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    // A press on a divider ended while one of the first two panes is held
    // loosely (below 750).
    virtual void splitViewDidFinishDraggingDivider(SplitView *splitView) = 0;
    // Whether the divider can be grabbed at all: a divider that cannot takes
    // no press and shows no resize cursor.
    virtual bool canDragDivider(SplitView * /*splitView*/, int /*divider*/) { return true; }
    // The position to use for each move of a drag, asked before the move.
    virtual double constrainSplitPosition(SplitView * /*splitView*/, double proposed, int /*divider*/)
    {
        return proposed;
    }
};

// The application's split view: dividers dividerWidth thick (0 until set) in
// the palette's divider colour, grabbed up to grabMargin either side, and
// per-pane holding priorities: when the split view is resized, the panes of
// the lowest priority change size first.
//
// A collapsed pane is its widget hidden; the divider before it hides with it.
// A divider's position is the x (or y) at which it is drawn, that is the
// extent of the panes before it with their dividers. A position set while a
// divider is being dragged applies on the next turn of the event loop, after
// the move under way.
class SplitView : public QSplitter {
    Q_OBJECT
    Q_PROPERTY(double dividerWidth READ dividerWidth WRITE setDividerWidth)

public:
    static constexpr float defaultHoldingPriority = 250;
    static constexpr int grabMargin = 3;
    static constexpr double collapseSeconds = 0.25;

    explicit SplitView(QWidget *parent = nullptr);
    explicit SplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~SplitView() override;

    double dividerWidth() const { return m_dividerWidth; }
    void setDividerWidth(double width);
    static QColor dividerColor();

    float holdingPriority(int pane) const;
    void setHoldingPriority(int pane, float priority);

    SplitViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SplitViewDelegate *delegate) { m_delegate = delegate; }

    // The divider's position; -1 for a divider that does not exist.
    int position(int divider) const;
    // Moves the divider, within what the panes' minimum and maximum sizes
    // allow; a position out of range (not-a-number, huge) is clamped.
    void setPosition(int divider, double position);

    // Whether the pane is collapsed or on its way to it.
    bool isPaneCollapsed(int pane) const;
    // Collapses or expands the pane: at once, or with its size animated to
    // nothing (or back to what it had) over collapseSeconds on the animation
    // driver. The pane that takes the difference is the most loosely held one
    // still shown.
    void setPaneCollapsed(int pane, bool collapsed, bool animated = false);
    bool isAnimatingPane(int pane) const;

    // Sets the panes' extents, which are also what each pane comes back to
    // when it is expanded before it was ever measured.
    void setInitialExtents(const QList<int> &extents);

    // Puts view in the pane's place, held at defaultHoldingPriority; the view
    // that was there is returned without a parent (null when view already is
    // the pane, which then only gets the priority).
    QWidget *replacePane(int pane, QWidget *view);

    // Whether a divider is being dragged.
    bool isDragging() const { return m_dragging; }

    // A press on a divider ended.
    void pressEnded();

protected:
    QSplitterHandle *createHandle() override;
    void childEvent(QChildEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SplitViewDivider;
    void applyPriorities();
    void applyPosition(int divider, double position);
    void keepHiddenExtents();
    int paneExtent(int pane) const;
    void rememberExtent(int pane);
    // The shown pane other than pane that is held most loosely; -1 if none.
    int absorbingPane(int pane) const;
    // Sets the pane's extent, the absorbing pane taking the difference.
    void setPaneExtent(int pane, int extent);
    void stopAnimation(int pane);
    void restoreMinimum(int pane);
    void dragStarted() { m_dragging = true; }
    void dragEnded() { m_dragging = false; }

    double m_dividerWidth = 0;
    std::vector<float> m_priorities;
    // The extent each pane had when last collapsed, to come back to.
    std::vector<int> m_expandedExtents;
    std::vector<QPointer<QVariantAnimation>> m_animations;
    std::vector<bool> m_collapsing;
    // A pane's own minimum while its animation lifts it; -1 when none is.
    std::vector<int> m_savedMinimums;
    SplitViewDelegate *m_delegate = nullptr;
    bool m_dragging = false;
    bool m_laidOut = false;
};

} // namespace orvanta

#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace orvanta {

class ViewController;

// An arrowed popover: an overlay in the anchor's window, pointing at a
// rectangle of the anchor from its preferred edge (the opposite one when the
// window has no room there), sized by its content's size hint and kept inside
// the window. Showing it again moves it to the new anchor, its content with
// it when that anchor is in another window.
//
// Behaviours: applicationDefined closes only through close(); transient also
// on a click outside it, Escape, or its window losing activation;
// semitransient on a click elsewhere in its window.
//
// A popover handed the application object as its parent is owned by the
// PopoverOwner instead, when one lives, so that it goes before the
// application object.
class Popover : public QObject {
public:
    enum class Behavior { applicationDefined, transient, semitransient };
    enum class Edge { top, bottom, left, right };

    explicit Popover(QObject *parent = nullptr);
    ~Popover() override;

    ViewController *contentViewController() const { return m_content; }
    // Takes ownership; the previous controller and its view go.
    void setContentViewController(ViewController *controller);
    Behavior behavior() const { return m_behavior; }
    void setBehavior(Behavior behavior) { m_behavior = behavior; }

    void show(QWidget *anchor, const QRect &rectInAnchor, Edge preferredEdge);
    // Tells a shown content viewWillDisappear() before hiding it.
    void close();
    // Runs after a shown popover closes, by close() or by its behaviour; a
    // popover that goes with its window has not closed.
    void setDidClose(std::function<void(Popover &)> didClose) { m_didClose = std::move(didClose); }
    bool isShown() const;

    // The overlay that frames the content; null until first shown.
    QWidget *frame() const;
    // The edge of the anchor the popover sits at in its last showing.
    Edge shownEdge() const { return m_edge; }

    static constexpr int arrowSize = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Frame;
    void place();

    ViewController *m_content = nullptr;
    Behavior m_behavior = Behavior::applicationDefined;
    // A QWidget pointer: the frame may be asked about while it is being
    // destroyed with its window, when it is no longer a Frame.
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_anchor;
    QRect m_anchorRect;
    Edge m_preferredEdge = Edge::top;
    Edge m_edge = Edge::top;
    std::function<void(Popover &)> m_didClose;
};

} // namespace orvanta

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orvanta {

// A controller of one widget tree, built in code: the first call of view()
// runs loadView() (which makes the root widget) and then viewDidLoad().
// The controller owns its view until the view is given a parent; a view that
// is destroyed elsewhere is not rebuilt unless the controller asks for it
// (rebuildViewIfDestroyed).
class ViewController : public QObject {
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_loaded; }

    // The controller whose views hold this one's: its QObject parent when
    // that is a view controller, else null.
    ViewController *parentViewController() const;

    // Called by the host that puts the view on screen or takes it away
    // (a window switching its content), around the switch.
    virtual void viewWillAppear() { }
    virtual void viewDidAppear() { }
    // Before the host hides the view (a popover closing).
    virtual void viewWillDisappear() { }
    virtual void viewDidDisappear() { }

    // Closes the popover showing this controller, which tells it
    // viewWillDisappear() first; nothing when none shows it.
    void dismissController();

protected:
    // Makes the root widget; the default is an empty QWidget.
    virtual QWidget *loadView();
    // Runs once, right after loadView(); subclasses add their widgets here.
    virtual void viewDidLoad() { }
    // For a controller that outlives the windows it is shown in: a view
    // destroyed with one of them is made again at the next view().
    void rebuildViewIfDestroyed();

private:
    QPointer<QWidget> m_view;
    bool m_loaded = false;
};

} // namespace orvanta

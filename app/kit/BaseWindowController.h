#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAction;

namespace orvanta {

class ViewController;

// The controller of one top-level window. The window is made on first use of
// window() (makeWindow()); setting contentViewController puts that
// controller's view into the window as its whole content and keeps the
// controller.
class BaseWindowController : public QObject {
public:
    explicit BaseWindowController(QObject *parent = nullptr);
    ~BaseWindowController() override;

    QWidget *window();
    bool isWindowLoaded() const { return m_window != nullptr; }
    // The controller of the window the widget is in (made by window()), or
    // null: a widget in no such window.
    static BaseWindowController *of(QWidget *widget);

    ViewController *contentViewController() const { return m_contentViewController; }
    // Takes ownership of controller; the previous one and its view go. In a
    // shown window the new content gets its appear calls around the switch.
    virtual void setContentViewController(ViewController *controller);

    void showWindow();
    void close();

    // Puts the action into every window made here, those already made and
    // those to come, so its shortcut works whichever of them is in front
    // (Quit). Main thread only; a deleted action leaves them by itself.
    static void addToEveryWindow(QAction *action);

protected:
    // Makes the window; the default is a plain top-level QWidget.
    virtual QWidget *makeWindow();
    virtual void windowDidLoad() { }

private:
    QPointer<QWidget> m_window;
    ViewController *m_contentViewController = nullptr;
};

} // namespace orvanta

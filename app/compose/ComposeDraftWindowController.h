#pragma once

#include "kit/BaseWindowController.h"
#include "state/LibraryStores.h"

#include <QPointer>

#include <memory>

class QKeyEvent;

namespace orvanta {

struct Draft;
struct Message;

class ComposeDraftView;

// The pop-out compose window ("ComposeDraft"): one compose view, made on the
// first show and loaded with each draft shown (as the window's, newWindow),
// filling the window. The draft lives in the view; the window never saves,
// except what was typed in the last second when it closes.
//
// Held by shared pointer (the shell's, sharedInstance, and the set of open
// windows): a controller its window loaded outside one is never the shared
// instance. Main thread only.
class ComposeDraftWindowController : public BaseWindowController,
                                     public std::enable_shared_from_this<ComposeDraftWindowController> {
public:
    // The view it makes works with the stores.
    explicit ComposeDraftWindowController(const LibraryStores &stores);
    ~ComposeDraftWindowController() override;

    // The controller whose window loaded last; cleared when a compose window
    // closes.
    static const std::shared_ptr<ComposeDraftWindowController> &sharedInstance();
    static void setSharedInstance(std::shared_ptr<ComposeDraftWindowController> controller);
    // How many compose windows are open (each controller kept until its
    // window closed).
    static int openWindowCount();
    // The user signed out: every open compose window closes and lets its
    // draft go unsaved, so that nothing typed in it reaches the next user.
    static void closeEveryWindowUnsaved();

    // The view's draft; none without a view or a draft in it.
    std::shared_ptr<Draft> draft() const;
    ComposeDraftView *composeDraftView() const;
    bool onboarding() const { return m_onboarding; }
    void setOnboarding(bool onboarding) { m_onboarding = onboarding; }

    // Loads the draft into the window's compose view and shows the window;
    // a reply or forward names the window by its subject. With recipients the
    // header folds, and an empty subject takes the focus.
    void show(const std::shared_ptr<Draft> &draft);
    // Re-address the view's draft as a reply (to all) to the message, with
    // the message quoted as its history, and load it again. Nothing happens
    // without a draft.
    void reply(const Message &to);
    void replyAll(const Message &to);
    // The onboarding's first message: the window stays on top, the header
    // folds and, half a second later, the send tip shows.
    void startOnboarding();

    // The window's close: the rest of the application is told (unless the
    // draft is being sent), a change still waiting for autosave is saved,
    // and the view lets go of its draft and its key monitor.
    void windowWillClose();
    // A key none of the window's widgets took: its keyboard command goes on
    // the bus once; false (the key is passed on) when it has none.
    bool keyDown(QKeyEvent *event);

protected:
    QWidget *makeWindow() override;
    void windowDidLoad() override;

private:
    // Drops the controller from the open windows once the current event is
    // done (its window may be closing in it).
    void leaveOpenWindows();
    void closeUnsaved();

    const LibraryStores &m_stores;
    QPointer<ComposeDraftView> m_composeDraftView;
    bool m_onboarding = false;
};

} // namespace orvanta

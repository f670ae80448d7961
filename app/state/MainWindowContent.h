#pragma once

#include "User/ThreadAction.h"

namespace orvanta {

// What a screen shown in the main window, or in a popover over it, declares
// to the menu commands; the commands ask through this, never by class.
class MainWindowContent {
public:
    virtual ~MainWindowContent() = default;

    // The onboarding and team-creation prompts: the Close command closes the
    // main window rather than only the prompt.
    virtual bool closeCommandClosesMainWindow() const { return false; }
    // The main split view: acts on the threads selected in its thread list.
    // False when it has no thread list to act on.
    virtual bool performActionOnSelectedThreads(ThreadAction /*action*/) { return false; }
    // The main split view: its thread list shows the tab last selected in its
    // left sidebar again. False without either.
    virtual bool showSidebarTabInThreadList() { return false; }
};

} // namespace orvanta

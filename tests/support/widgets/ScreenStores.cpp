#include "support/widgets/ScreenStores.h"

#include "calendar/CalendarControllers.h"
#include "compose/ComposeControllers.h"
#include "mainwindow/MainWindowControllers.h"
#include "shell/ShellStores.h"
#include "signin/SignInControllers.h"

namespace orvanta::test {

const LibraryStores &ScreenStores::make()
{
    if (!m_stores) {
        // The library's stores of this test process, over its configured
        // home: the instances the screens would find on their own, made when
        // first asked for, so a test that hands them in asserts what it
        // asserted before.
        m_stores.emplace(shellStores());
        const LibraryStoresSource stores = source();
        registerSignInControllers(stores);
        registerMainWindowControllers(stores);
        registerCalendarControllers();
        registerComposeControllers(stores);
    }
    return *m_stores;
}

LibraryStoresSource ScreenStores::source() const
{
    return [this]() -> const LibraryStores & { return *m_stores; };
}

} // namespace orvanta::test

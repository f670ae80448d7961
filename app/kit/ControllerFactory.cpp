/*
 * Keeps makers in three tables, for view controllers, window controllers and nibs, behind one
 * mutex, and calls the one registered under a name. Registering inserts under the lock; making
 * copies the maker out under the lock and calls it after the lock is released.
 */
#include "kit/ControllerFactory.h"

#include <QHash>

#include <mutex>

namespace orvanta {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, ControllerFactory::ViewMaker> views;
    QHash<QString, ControllerFactory::WindowMaker> windows;
    QHash<QString, ControllerFactory::ViewMaker> nibs;
};

// Made on the first call, so registrations run from static initialisers find it ready whatever
// their order.
Registry &registry()
{
    static auto *made = new Registry; // lives as long as the process
    return *made;
}

// Storyboard "Main" with identifier "List" gives "Main/List".
QString keyOf(const QString &storyboard, const QString &identifier)
{
    return storyboard + QLatin1Char('/') + identifier;
}

// qFatal() ends the process, so callers need no path for an empty maker.
[[noreturn]] void unknown(const char *what, const QString &name)
{
    qFatal("No %s is registered under \"%s\"", what, qUtf8Printable(name));
}

} // namespace

void ControllerFactory::registerViewController(const QString &storyboard, const QString &identifier, ViewMaker maker)
{
    std::lock_guard lock(registry().mutex);
    // insert() replaces, so the later of two registrations under one name wins.
    registry().views.insert(keyOf(storyboard, identifier), std::move(maker));
}

void ControllerFactory::registerWindowController(
    const QString &storyboard, const QString &identifier, WindowMaker maker)
{
    std::lock_guard lock(registry().mutex);
    registry().windows.insert(keyOf(storyboard, identifier), std::move(maker));
}

void ControllerFactory::registerNib(const QString &nibName, ViewMaker maker)
{
    std::lock_guard lock(registry().mutex);
    // Keyed by the bare nib name, without a storyboard part.
    registry().nibs.insert(nibName, std::move(maker));
}

bool ControllerFactory::hasController(const QString &storyboard, const QString &identifier)
{
    std::lock_guard lock(registry().mutex);
    const QString key = keyOf(storyboard, identifier);
    // Looks in both controller tables; nib names are not considered.
    return registry().views.contains(key) || registry().windows.contains(key);
}

ViewController *ControllerFactory::instantiateViewController(const QString &storyboard, const QString &identifier)
{
    ViewMaker maker;
    {
        // The lock ends with this block because the mutex is not recursive: a maker that used the
        // factory itself would otherwise deadlock. An unknown name yields an empty function,
        // caught below.
        std::lock_guard lock(registry().mutex);
        maker = registry().views.value(keyOf(storyboard, identifier));
    }
    if (!maker)
        unknown("view controller", keyOf(storyboard, identifier));
    return maker();
}

BaseWindowController *ControllerFactory::instantiateWindowController(
    const QString &storyboard, const QString &identifier)
{
    WindowMaker maker;
    {
        std::lock_guard lock(registry().mutex);
        maker = registry().windows.value(keyOf(storyboard, identifier));
    }
    if (!maker)
        unknown("window controller", keyOf(storyboard, identifier));
    return maker();
}

ViewController *ControllerFactory::loadNib(const QString &nibName)
{
    ViewMaker maker;
    {
        std::lock_guard lock(registry().mutex);
        maker = registry().nibs.value(nibName);
    }
    if (!maker)
        unknown("nib", nibName);
    return maker();
}

} // namespace orvanta

#pragma once

#include <QString>

#include <functional>

namespace orvanta {

class BaseWindowController;
class ViewController;

// Makes view and window controllers by the names screens know them by: a
// storyboard and an identifier in it, or a nib name. Each screen registers
// its makers where it is built; asking for a name nobody registered is a
// programming error and stops the program with a message naming it.
class ControllerFactory {
public:
    using ViewMaker = std::function<ViewController *()>;
    using WindowMaker = std::function<BaseWindowController *()>;

    static void registerViewController(const QString &storyboard, const QString &identifier, ViewMaker maker);
    static void registerWindowController(const QString &storyboard, const QString &identifier, WindowMaker maker);
    static void registerNib(const QString &nibName, ViewMaker maker);

    static bool hasController(const QString &storyboard, const QString &identifier);

    // A new controller; the caller owns it.
    static ViewController *instantiateViewController(const QString &storyboard, const QString &identifier);
    static BaseWindowController *instantiateWindowController(const QString &storyboard, const QString &identifier);
    static ViewController *loadNib(const QString &nibName);
};

} // namespace orvanta

// A program that opens pop-overs the way the application does and exits in
// the program's order (app/main.cpp), for the tests of the pop-overs at exit.
// It prints a line as each container goes, saying whether the application
// object still stood, and "exited" once the application object has gone.
#include "controls/HoverTipViewController.h"
#include "controls/MenuViewController.h"
#include "kit/Popover.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

using namespace orvanta;

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void reportGone(QObject *object, const char *what)
{
    QObject::connect(object, &QObject::destroyed, [what] {
        std::printf("%s gone%s\n", what, QCoreApplication::instance() ? "" : " after the application");
        std::fflush(stdout);
    });
}

class Content : public ViewController {
protected:
    QWidget *loadView() override { return new QLabel(QStringLiteral("Pop-over content")); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        QApplication application(argc, argv);
        PopoverOwner popovers; // as main() makes it

        // The program's windows live as long as the process.
        auto *window = new QWidget;
        window->resize(600, 400);
        auto *anchor = new QPushButton(QStringLiteral("Open"), window);
        anchor->setGeometry(250, 180, 100, 30);
        window->show();
        window->activateWindow();

        // A screen's own pop-over, handed to the application object.
        auto *popover = new Popover(&application);
        popover->setContentViewController(new Content);
        popover->show(anchor, anchor->rect(), Popover::Edge::bottom);
        reportGone(popover, "application popover");

        MenuViewController::show({ QStringLiteral("One"), QStringLiteral("Two") }, anchor->rect(), anchor,
            Popover::Edge::bottom, [](int) {});
        reportGone(&MenuViewController::popover(), "menu popover");
        MenuViewController::showWithPopoverWindow({ QStringLiteral("Three") }, anchor, window, [](int) {});
        reportGone(&MenuViewController::popoverWindowController(), "menu popover window");
        // The tip in a window of its own: none shows where a menu is open.
        auto *other = new QWidget;
        other->resize(300, 200);
        auto *tipped = new QPushButton(QStringLiteral("Tipped"), other);
        tipped->setGeometry(100, 80, 100, 30);
        other->show();
        HoverTipViewController::show(HoverTip { QStringLiteral("A tip") }, tipped);
        reportGone(&HoverTipViewController::popover(), "hover tip popover");
        say(popover->isShown() && HoverTipViewController::popover().isShown()
                    && MenuViewController::popoverWindowController().isShown()
                ? "shown"
                : "not shown");
        QCoreApplication::processEvents();
    }
    say("exited");
    return 0;
}

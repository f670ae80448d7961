// Ctrl+Q quits from whichever of the shell's windows is in front.
#include "DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "signin/LoginWindowController.h"

#include "Drafts/Draft.h"

#include "support/LogCapture.h"
#include "support/widgets/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace orvanta::test {
namespace {

// Whether the application was asked to quit (its Quit event), however the
// event loop ends.
class QuitWatch : public QObject {
public:
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    bool asked = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            asked = true;
        return false;
    }
};

class QuitTest : public DemoServiceTest {
protected:
    // Presses Ctrl+Q in the window, shown and active, inside the
    // application's own event loop, as the program runs it. The loop ends
    // either through the quit path (0) or, when the key did nothing, right
    // after the key's queued work has run (1).
    void expectCtrlQQuits(QWidget *window)
    {
        ASSERT_TRUE(window);
        // One Quit: a desktop's keyboard scheme binds the standard Quit key
        // to Ctrl+Q as well, and two actions on one key run neither.
        QList<QAction *> quits;
        for (QAction *action : window->actions()) {
            if (action->text().startsWith(QLatin1String("Quit")))
                quits << action;
        }
        ASSERT_EQ(quits.size(), 1);
        EXPECT_EQ(quits.front()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        showActive(window);
        ASSERT_TRUE(window->isActiveWindow());
        LogCapture logs;
        QuitWatch watch;
        bool aboutToQuit = false;
        const QMetaObject::Connection heard
            = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
        QTimer::singleShot(0, window, [&] {
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::sendPostedEvents();
            if (!watch.asked)
                QCoreApplication::exit(1);
        });
        const int code = QApplication::exec();
        QObject::disconnect(heard);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(watch.asked);
        EXPECT_TRUE(aboutToQuit);
        EXPECT_FALSE(logs.contains(QStringLiteral("Ambiguous shortcut")));
    }
};

TEST_F(QuitTest, CtrlQInTheMainWindowQuits)
{
    ASSERT_TRUE(signInAndLoad());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    expectCtrlQQuits(delegate.mainWindowController->window());
}

TEST_F(QuitTest, CtrlQInTheSignInWindowQuits)
{
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(delegate.loginWindowController);
    expectCtrlQQuits(delegate.loginWindowController->window());
}

TEST_F(QuitTest, CtrlQInAComposeWindowQuits)
{
    delegate.showComposeDraftWindow(std::make_shared<Draft>());
    ASSERT_TRUE(delegate.composeDraftWindowController);
    // Its composer is not in it yet: an empty window has no size of its own.
    delegate.composeDraftWindowController->window()->resize(600, 400);
    expectCtrlQQuits(delegate.composeDraftWindowController->window());
}

} // namespace
} // namespace orvanta::test

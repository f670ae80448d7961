#include "signin/LoginWindowController.h"

#include "controls/ScrollViews.h"
#include "kit/ControllerFactory.h"
#include "signin/AddAccountViewController.h"
#include "signin/LoginViewController.h"
#include "signin/SignUpViewController.h"
#include "signin/TitleViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>

namespace orvanta {

namespace {

// A screen of the "Main" storyboard when it is of the class asked for; the
// window owns it either way.
template<class T> T *screen(QObject *owner, const char *identifier)
{
    ViewController *made
        = ControllerFactory::instantiateViewController(QStringLiteral("Main"), QString::fromLatin1(identifier));
    auto *typed = dynamic_cast<T *>(made);
    if (!typed) {
        delete made;
        return nullptr;
    }
    typed->setParent(owner);
    return typed;
}

} // namespace

LoginWindowController::LoginWindowController(QObject *parent)
    : BaseWindowController(parent)
{
}

LoginViewController *LoginWindowController::loginViewController() const
{
    return m_login.data();
}

SignUpViewController *LoginWindowController::signUpViewController() const
{
    return m_signUp.data();
}

AddAccountViewController *LoginWindowController::addAccountViewController() const
{
    return m_addAccount.data();
}

TitleViewController *LoginWindowController::titleViewController() const
{
    return m_title.data();
}

QWidget *LoginWindowController::makeWindow()
{
    auto *window = new LoginWindow;
    window->setWindowFlag(Qt::Window);
    window->setWindowTitle(QStringLiteral("Orvanta"));
    window->resize(460, 640);
    window->installEventFilter(this);
    return window;
}

void LoginWindowController::windowDidLoad()
{
    m_login = screen<LoginViewController>(this, "loginViewController");
    m_signUp = screen<SignUpViewController>(this, "signUpViewController");
    m_addAccount = screen<AddAccountViewController>(this, "addAccountViewController");
    m_title = screen<TitleViewController>(this, "titleViewController");
    if (m_login)
        m_login->windowController = this;
    if (m_signUp)
        m_signUp->windowController = this;
    if (m_addAccount)
        m_addAccount->windowController = this;
    if (m_title)
        m_title->windowController = this;
    showScreen(m_title);
}

void LoginWindowController::showScreen(ViewController *next)
{
    QWidget *host = window();
    if (m_shown) {
        QWidget *old = m_shown->view();
        host->layout()->removeWidget(old);
        old->hide();
        // The view stays with the window, so the screen keeps it.
        m_shown->viewDidDisappear();
    }
    m_shown = next;
    if (!next)
        return;
    next->viewWillAppear();
    QWidget *view = next->view();
    view->setParent(host);
    host->layout()->addWidget(view);
    view->show();
    next->viewDidAppear();
}

void LoginWindowController::setContentViewController(ViewController *controller)
{
    showScreen(nullptr);
    BaseWindowController::setContentViewController(controller);
}

bool LoginWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by the person (not by the switch to the main window): nothing
    // else is on screen, so the application ends.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == window())
        QCoreApplication::quit();
    return BaseWindowController::eventFilter(watched, event);
}

} // namespace orvanta

/*
 * Runs the sign-up form: local checks first, then account creation, then a login with the same
 * field texts, and finally the window's signedIn callback. A failed creation keeps the form open,
 * while a failed login goes back to the title screen. Before each appearance the form is emptied
 * and hidden; after it the logo slides up and the fields fade in. Results are delivered on the
 * main scheduler, since the callbacks touch widgets.
 */
#include "signin/SignUpViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/Hyperlink.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/OpenURL.h"
#include "signin/LoginWindowController.h"
#include "signin/SignInStyle.h"
#include "signin/TitleViewController.h"

#include "Base/Network/APIError.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/StagingMode.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

namespace {

// User-perceived characters: a family emoji or a letter with its accents is one.
int graphemeCount(const QString &text)
{
    // The finder starts at 0 and steps to the end of each character: "e" with a combining accent
    // followed by "x" gives boundaries 2 and 3, so the count is 2. Empty text gives -1 at once and
    // counts 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// An <a> element of the disclosure line, its text escaped.
QString link(const AttributedText &text)
{
    // The three-argument arg() substitutes in a single pass, so a percent sequence inside the
    // address or text is not taken for a placeholder.
    return QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
        .arg(text.format.anchorHref().toHtmlEscaped(), text.format.foreground().color().name(),
            text.text.toHtmlEscaped());
}

} // namespace

SignUpViewController::SignUpViewController(UserStore &userStore)
    : m_userStore(userStore)
{
}

SignUpViewController::~SignUpViewController()
{
    // Ends the create and login subscriptions that this screen still holds.
    m_forever.dispose();
}

// Returns the message of the first rule that fails, in the order email, confirmation, password, or
// nullopt when all pass. It uses no widgets or members, so it can be called without a screen.
std::optional<QString> SignUpViewController::check(
    const QString &email, const QString &confirmation, const QString &password)
{
    if (email.isEmpty())
        return QStringLiteral("Please enter a valid email.");
    // Canonically equivalent texts are the same address; letter case is not.
    if (email.normalized(QString::NormalizationForm_C) != confirmation.normalized(QString::NormalizationForm_C))
        return QStringLiteral("Please enter matching emails.");
    // Counting graphemes means an emoji built from several code units adds one to the length, not
    // several.
    if (graphemeCount(password) < User::minPasswordLength)
        return QStringLiteral("Password must be at least %1 characters long.").arg(User::minPasswordLength);
    return std::nullopt;
}

void SignUpViewController::viewDidLoad()
{
    m_layout = new QVBoxLayout(view());
    m_layout->setContentsMargins(60, 0, 60, 30);
    m_layout->setSpacing(0);
    // The logo is moved by resizing this spacer: 92 at rest, 10 once the form is open.
    m_logoTop = new QSpacerItem(0, 92, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_logoTop);
    m_layout->addWidget(signin::logoLabel());
    m_layout->addSpacing(24);
    m_header = new QLabel;
    m_header->setTextFormat(Qt::PlainText);
    m_header->setAlignment(Qt::AlignCenter);
    m_email = signin::lineEdit(QStringLiteral("Email"));
    m_confirm = signin::lineEdit(QStringLiteral("Confirm email"));
    m_password = signin::lineEdit(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    m_signUp = new Button(QStringLiteral("Sign Up"));
    m_signUp->setBackgroundColor(signin::accentBlue());
    m_signUp->setTitleTextColor(Qt::white);
    m_signUp->setCornerRadius(2);
    m_signUp->setFixedHeight(40);
    // The spinner is a child of the button and centred in it, so it takes the place of the title
    // that showBusy() empties.
    m_progress = new Spinner(m_signUp);
    m_progress->hide();
    auto *centred = new QHBoxLayout(m_signUp);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(m_progress, 0, Qt::AlignCenter);
    m_cancel = new Button(QStringLiteral("Cancel"));
    m_cancel->setTitleTextColor(signin::accentBlue());
    m_disclosure = new QLabel;
    m_disclosure->setWordWrap(true);
    m_disclosure->setAlignment(Qt::AlignCenter);
    configureDisclosureText();

    m_layout->addWidget(m_header);
    m_layout->addSpacing(16);
    for (QWidget *field : { m_email, m_confirm, m_password }) {
        m_layout->addWidget(field);
        m_layout->addWidget(signin::separator());
        m_layout->addSpacing(12);
    }
    m_layout->addWidget(m_error);
    m_layout->addStretch();
    m_layout->addWidget(m_signUp);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_cancel);
    m_layout->addSpacing(12);
    m_layout->addWidget(m_disclosure);

    m_logoAnimation = new QVariantAnimation(this);
    QObject::connect(m_logoAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setLogoTopSpace(value.toInt()); });
    QObject::connect(m_signUp, &QPushButton::clicked, this, [this] { signUpButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
}

void SignUpViewController::configureDisclosureText()
{
    // The paths are appended directly, so the base address has to end with a slash.
    const QString base = serviceBaseUrl(IsStagingMode ? ServiceBase::StagingAccountWeb : ServiceBase::AccountWeb);
    const QUrl terms(base + QStringLiteral("legal/tos"));
    const QUrl privacy(base + QStringLiteral("legal/privacy"));
    // If either address is unusable the label stays empty, with no half-built sentence.
    if (!terms.isValid() || !privacy.isValid())
        return;
    const QFont font = m_disclosure->font();
    const QColor blue = signin::accentBlue();
    m_disclosure->setTextFormat(Qt::RichText);
    m_disclosure->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself; the handler below
    // depends on that.
    m_disclosure->setOpenExternalLinks(false);
    QObject::connect(
        m_disclosure, &QLabel::linkActivated, this, [](const QString &url) { openURLWithBackgroundOption(QUrl(url)); });
    m_disclosure->setText(QStringLiteral("<span style=\"color:%1\">By Signing up, you agree to our </span>")
                              .arg(ColorPalette::gray().name())
        + link(hyperlink(QStringLiteral("Terms of Service"), terms, font, false, blue))
        + QStringLiteral("<span style=\"color:%1\"> and </span>").arg(ColorPalette::gray().name())
        + link(hyperlink(QStringLiteral("Privacy Policy"), privacy, font, false, blue)));
}

// Gives the space as it is now, even in the middle of a slide, so a new move starts from where the
// logo stands. It is 0 before the view has loaded.
int SignUpViewController::logoTopSpace() const
{
    return m_logoTop ? m_logoTop->sizeHint().height() : 0;
}

void SignUpViewController::setLogoTopSpace(int space)
{
    m_logoTop->changeSize(0, space, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Changing a spacer's size does not update the layout by itself; without this the logo would
    // not move.
    m_layout->invalidate();
}

// Resets the form before it is seen, including the busy state that a failed login leaves set. The
// view() call makes sure the widgets exist first.
void SignUpViewController::viewWillAppear()
{
    view();
    setLoading(false);
    animateForm(false);
    // Chained in this order, Tab goes from email to confirmation to password.
    QWidget::setTabOrder(m_email, m_confirm);
    QWidget::setTabOrder(m_confirm, m_password);
}

void SignUpViewController::viewDidAppear()
{
    animateForm(true);
    m_header->setText(QStringLiteral("Create your Orvanta account!"));
}

void SignUpViewController::animateForm(bool visible)
{
    const QList<QWidget *> form { m_header, m_email, m_confirm, m_password };
    if (!visible) {
        // Stopped first, or a slide still running would overwrite the 92 with its next value.
        m_logoAnimation->stop();
        setLogoTopSpace(92);
        for (QWidget *widget : form)
            widget->hide();
        // Clearing here means the typed password and addresses do not carry over to the next
        // appearance.
        m_email->clear();
        m_password->clear();
        m_confirm->clear();
        m_error->hide();
        return;
    }
    // The fields fade in only after the logo has arrived. The lambda copies the list because the
    // local one is gone by then.
    signin::moveLogo(m_logoAnimation, this, logoTopSpace(), 10, animationSeconds, [form] {
        for (QWidget *widget : form)
            fadeIn(widget, animationSeconds);
    });
    if (view()->window())
        m_email->setFocus(Qt::OtherFocusReason);
}

void SignUpViewController::setLoading(bool loading)
{
    m_loading = loading;
    signin::showBusy(m_progress, m_signUp, QStringLiteral("Sign Up"), loading);
}

void SignUpViewController::showError(const QString &message)
{
    signin::showWarning(m_error, message);
}

// Unlocks the button but keeps what was typed, so the user can correct it and try again.
void SignUpViewController::handleError(const Error &error)
{
    setLoading(false);
    signin::showFailure(m_error, error);
}

void SignUpViewController::signUpButtonPressed()
{
    // Backs up the disabled button: a second press during a request would create the account
    // twice.
    if (m_loading)
        return;
    if (const std::optional<QString> problem = check(m_email->text(), m_confirm->text(), m_password->text())) {
        showError(*problem);
        return;
    }
    // Hidden before the request because showFailure() may write nothing, which would leave an old
    // warning on display.
    m_error->hide();
    setLoading(true);
    auto user = std::make_shared<User>(m_email->text(), m_password->text());
    QPointer<SignUpViewController> self(this);
    m_forever.add(m_userStore.create(user, inviteCode)
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [self](const std::shared_ptr<User> &created) {
                              if (self)
                                  self->loginAfterSignUp(created);
                          },
                          [self](const Error &error) {
                              if (self)
                                  self->handleError(error);
                          }));
}

// The created user is not used. The login reads the fields again, so they must still hold the
// credentials at this point.
void SignUpViewController::loginAfterSignUp(const std::shared_ptr<User> &)
{
    QPointer<SignUpViewController> self(this);
    // Copied now because closing the window may destroy this screen; the callback can then still
    // run without it.
    std::function<void()> signedIn = windowController ? windowController->signedIn : std::function<void()>();
    m_forever.add(m_userStore.login(m_email->text(), m_password->text())
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [self, signedIn](const QString &) {
                              if (self) {
                                  self->setLoading(false);
                                  // A view without a parent is its own window(), so the comparison
                                  // limits the close to a real enclosing window.
                                  if (QWidget *window = self->view()->window(); window && window != self->view())
                                      window->close();
                              }
                              // Runs after the login window has closed and does not depend on the
                              // screen still existing.
                              if (signedIn)
                                  signedIn();
                          },
                          [self](const Error &) {
                              // The account exists by now, so the user goes to the title screen
                              // instead of staying on a form that would try to create it again.
                              if (self)
                                  self->cancelButtonPressed();
                          }));
}

void SignUpViewController::cancelButtonPressed()
{
    // Does nothing when the screen has no window controller or its window has not been loaded, so
    // cancelling does not cause a window to be made.
    if (windowController && windowController->isWindowLoaded())
        windowController->showScreen(windowController->titleViewController());
}

} // namespace orvanta

/*
 * Runs the sheet that adds an alias to an account or edits an existing one, signature included.
 * Either configure method loads the view, sets the mode and fills the fields and the editor; the
 * main button then sends the request for that mode. Success refreshes the user, tells the delegate
 * and closes the window. An edit is written into the shared account record before it is sent, and
 * is put back there if the request fails. Hiding the window tears the editor down.
 */
#include "preferences/AddAliasViewController.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/Spinner.h"
#include "preferences/EmbeddedHTMLEditor.h"
#include "state/AppGlobals.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Made on the first call and kept, so no colour is parsed while the program's statics are being
// set up.
const QColor &accent()
{
    static const QColor color = colorWithRgba(u"#53a0fd");
    return color;
}

QString warning(const QString &message)
{
    // The second character asks for the emoji form of the warning sign before it.
    return QStringLiteral("\u26A0\uFE0F ") + message;
}

// Tells its content controller that it leaves the screen as it hides.
class AliasWindow : public QWidget {
public:
    explicit AliasWindow(BaseWindowController *controller)
        : m_controller(controller)
    {
    }

protected:
    // The base class handles the event first. A window hidden before it has a content controller
    // tells nobody.
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        if (m_controller && m_controller->contentViewController())
            m_controller->contentViewController()->viewWillDisappear();
    }

private:
    // Becomes null when the controller is destroyed, so a window hidden after that does not reach
    // it.
    QPointer<BaseWindowController> m_controller;
};

} // namespace

QWidget *AddAliasWindowController::makeWindow()
{
    auto *window = new AliasWindow(this);
    window->setWindowTitle(QStringLiteral("Alias"));
    window->resize(460, 420);
    return window;
}

AddAliasViewController::AddAliasViewController(UserStore &users, QObject *parent)
    : ViewController(parent)
    , m_users(users)
{
}

AddAliasViewController::~AddAliasViewController() = default;

void AddAliasViewController::setDelegate(AddAliasViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // Only an object that is also a QObject can be watched for its destruction. A delegate that is
    // not one gives null here, and the check before aliasAdded then passes it over.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

// Creates the widgets the other methods use without a null check, which is why those methods call
// view() first.
void AddAliasViewController::viewDidLoad()
{
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    m_header = new QLabel;
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    m_header->setFont(bold);
    layout->addWidget(m_header);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_email = new QLineEdit;
    m_email->setPlaceholderText(QStringLiteral("Email"));
    layout->addWidget(m_name);
    layout->addWidget(m_email);
    m_container = new DesignableView;
    m_container->setBorderColor(colorWithRgba(u"#D8DEE4"));
    m_container->setBorderWidth(1);
    m_container->setMinimumHeight(160);
    m_container->resize(420, 160);
    layout->addWidget(m_container, 1);
    m_error = new QLabel;
    m_error->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the sheet has no gap until showError shows
    // the label.
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_cancel = new Button(QStringLiteral("Cancel"));
    m_cancel->setFlat(true);
    m_cancel->setTitleTextColor(accent());
    m_addAlias = new Button(QStringLiteral("Add Alias"));
    m_addAlias->setBackgroundColor(accent());
    m_addAlias->setCornerRadius(2);
    m_addAlias->setTitleTextColor(Qt::white);
    m_addAlias->setMinimumSize(120, 30);
    m_progress = new Spinner(m_addAlias);
    m_progress->hide();
    // A layout inside the button keeps the spinner centred at any button size; setLoading empties
    // the title so that the two do not overlap.
    auto *spinnerLayout = new QHBoxLayout(m_addAlias);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_addAlias);
    layout->addLayout(buttons);
    QObject::connect(m_addAlias, &QPushButton::clicked, this, [this] { addAliasButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });

    EmbeddedHTMLEditor::Options options;
    options.editable = true;
    // Comes after the container has been created, since the editor is built into it.
    m_editor = new EmbeddedHTMLEditor(m_users, m_container, options, this);
}

void AddAliasViewController::configure(const std::shared_ptr<Account> &account)
{
    view();
    // Must be set before setUpEditor, as the default signature takes the name from this account.
    m_account = account;
    m_type = Type::new_;
    m_header->setText(QStringLiteral("Add an alias for ") + (account ? account->email() : QString()));
    m_email->clear();
    m_name->clear();
    m_name->setFocus();
    setUpEditor(std::nullopt);
}

void AddAliasViewController::configureAlias(const std::shared_ptr<Account> &alias)
{
    view();
    m_alias = alias;
    m_type = Type::patch;
    m_header->setText(QStringLiteral("Edit Alias: ") + (alias ? alias->email() : QString()));
    m_addAlias->setText(QStringLiteral("Save Changes"));
    m_name->setText(alias ? alias->name() : QString());
    m_email->setText(alias ? alias->email() : QString());
    // An alias with no signature gets the default one. A signature that is present but empty stays
    // empty, because only a missing value is replaced.
    setUpEditor(alias ? alias->signatureHtml() : std::nullopt);
}

void AddAliasViewController::setUpEditor(const std::optional<QString> &html)
{
    m_editor->setUp(html.value_or(defaultSignature()));
}

// Two blocks: the account's name, then a small grey line linking to the product's site. Without an
// account the first block is empty.
QString AddAliasViewController::defaultSignature() const
{
    return QStringLiteral("<div>") + (m_account ? m_account->name() : QString())
        + QStringLiteral("</div><div style=\"font-size:10px; color: #7E8F9F;\">Sent from <a href=\"")
        + app::productWebsiteURL
        + QStringLiteral("?utm_source=orvanta&utm_medium=referral&utm_campaign=signature\" "
                         "target=\"_blank\">Orvanta</a></div>");
}

// Swaps the button's title for the spinner and back. While loading, the button is disabled, so a
// second press cannot send the request twice. Afterwards the title follows the mode: "Add Alias"
// for new_, "Save Changes" for patch.
void AddAliasViewController::setLoading(bool loading)
{
    if (loading) {
        m_progress->show();
        m_progress->startAnimation();
    } else {
        m_progress->stopAnimation();
        m_progress->hide();
    }
    m_addAlias->setText(loading    ? QString()
            : m_type == Type::new_ ? QStringLiteral("Add Alias")
                                   : QStringLiteral("Save Changes"));
    m_addAlias->setEnabled(!loading);
    m_addAlias->setTitleTextColor(Qt::white);
}

void AddAliasViewController::showError(const QString &message)
{
    m_error->setText(warning(message));
    m_error->show();
}

void AddAliasViewController::addAliasButtonPressed()
{
    view();
    const QString email = m_email->text();
    if (email.isEmpty()) {
        showError(QStringLiteral("Please enter your email."));
        return;
    }
    std::optional<QString> signature;
    // An editor that gives no HTML, or just its empty page, counts as no signature, so that markup
    // is not stored as one.
    if (const std::optional<QString> html = m_editor->bodyHtml(); html && *html != QLatin1String(emptyEditorHtml))
        signature = *html;
    m_error->hide();
    setLoading();

    // What the record held before the edit, kept for the error handler.
    struct Previous {
        QString name;
        QString email;
        std::optional<QString> signature;
    };
    std::optional<Previous> previous;
    std::shared_ptr<Account> edited;
    std::optional<Observable<std::shared_ptr<Account>>> request;
    const QString name = m_name->text();
    if (m_type == Type::patch) {
        if (!m_alias) {
            showError(QStringLiteral("Client error, please cancel and try again!"));
            return;
        }
        edited = m_alias;
        // Taken before the setters below, which overwrite the record that other holders of the
        // pointer share.
        previous = Previous { edited->name(), edited->email(), edited->signatureHtml() };
        edited->setName(name);
        edited->setEmail(email);
        edited->setSignatureHtml(signature);
        // The request is given the record itself, so the new values have to be in it by now.
        request = m_users.editAlias(edited);
    } else {
        if (!m_account) {
            showError(QStringLiteral("Client error, please cancel and try again!"));
            return;
        }
        request = m_users.addAlias(email, name, signature, m_account);
    }

    // The sheet can be gone before the answer comes. The handlers therefore hold it weakly and
    // carry their own copies of the delegate and the store pointer.
    QPointer<AddAliasViewController> self(this);
    AddAliasViewControllerDelegate *delegate = m_delegate;
    QPointer<QObject> delegateObject = m_delegateObject;
    UserStore *users = &m_users;
    // The subscriptions go into the store's collection and not one of the sheet's, so closing the
    // sheet does not end a request already sent.
    const CompositeDisposable forever = m_users.forever();
    request->observeOn(Scheduler::main())
        .subscribe(
            [self, delegate, delegateObject, users, forever](const std::shared_ptr<Account> &) {
                // A failed refresh leaves the sheet busy.
                users->refresh()
                    .observeOn(Scheduler::main())
                    .subscribe(
                        [self, delegate, delegateObject](const std::shared_ptr<User> &) {
                            // Told even if the sheet is gone, and after an edit as well as an
                            // addition. The sheet is checked afterwards, since the delegate's
                            // reaction may have destroyed it.
                            if (delegateObject && delegate)
                                delegate->aliasAdded();
                            if (self)
                                self->closeWindow();
                        },
                        [](const Error &) {})
                    .addTo(forever);
            },
            [self, edited, previous, name, email, signature](const Error &error) {
                // Only where the record still holds what was sent: a later
                // edit of it stays.
                if (edited && previous && edited->name() == name && edited->email() == email
                    && edited->signatureHtml() == signature) {
                    // All three values go back or none. If "Ann" was sent in place of "Anna" and
                    // the record still says "Ann", "Anna" returns; if it has become "Anne" since,
                    // nothing is touched.
                    edited->setName(previous->name);
                    edited->setEmail(previous->email);
                    edited->setSignatureHtml(previous->signature);
                }
                // Comes after the restoring, because the record needs it whether or not the sheet
                // still exists.
                if (!self)
                    return;
                self->setLoading(false);
                // Only an APIError carries a text to show; another kind of error just makes the
                // button usable again.
                if (const APIError *cause = error.as<APIError>())
                    self->showError(cause->displayMessage());
            })
        .addTo(forever);
}

void AddAliasViewController::cancelButtonPressed()
{
    // Nothing has to be undone: the fields are copied into the record only when the main button is
    // pressed.
    closeWindow();
}

void AddAliasViewController::closeWindow()
{
    // A root that is its own window has not been placed in one, so there is nothing to close.
    // Otherwise closing hides the window, which leads to viewWillDisappear.
    if (QWidget *root = view(); root && root->window() != root)
        root->window()->close();
}

void AddAliasViewController::viewWillDisappear()
{
    // The editor exists only once the view has loaded, and the window may hide before that.
    if (m_editor)
        m_editor->tearDown();
}

} // namespace orvanta

// The account detail row: what it shows and how its edits are saved.
#include "preferences/AccountDetailTableCellView.h"

#include "controls/Alert.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "preferences/EmbeddedHTMLEditor.h"
#include "preferences/PreferencesAccountTableCellViewDelegate.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "SupportingFiles/HtmlDocument.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace orvanta {

AccountDetailTableCellView::AccountDetailTableCellView(
    UserStore &users, MessageStore &messages, Analytics &analytics, QWidget *parent)
    : KitCellView(parent)
    , m_users(users)
    , m_messages(messages)
    , m_analytics(analytics)
    , m_email(new ElidedLabel)
    , m_removing(new QLabel(removingText()))
    , m_name(new QLineEdit)
    , m_description(new QLineEdit)
    , m_container(new DesignableView)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(6);
    QFont font = m_email->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    m_email->setFont(font);
    QPalette colors = m_email->palette();
    colors.setColor(QPalette::WindowText, colorWithRgba(u"#36454F"));
    m_email->setPalette(colors);
    layout->addWidget(m_email);
    QPalette warning = m_removing->palette();
    warning.setColor(QPalette::WindowText, ColorPalette::coral());
    m_removing->setPalette(warning);
    // Stays hidden until configure() meets an account that is being deleted.
    m_removing->hide();
    layout->addWidget(m_removing);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(0, 4, 0, 0);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(6);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_description->setPlaceholderText(QStringLiteral("Description"));
    fields->addRow(QStringLiteral("Name"), m_name);
    fields->addRow(QStringLiteral("Description"), m_description);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(QStringLiteral("Signature")));
    m_container->setBorderColor(colorWithRgba(u"#D8DEE4"));
    m_container->setBorderWidth(1);
    m_container->setMinimumHeight(120);
    layout->addWidget(m_container, 1);

    QPointer<AccountDetailTableCellView> self(this);
    // textEdited leaves out changes made by setText(), so filling the fields in configure() does
    // not start a save.
    QObject::connect(m_name, &QLineEdit::textEdited, this, [this] { controlChanged(m_name, nameChanged); });
    QObject::connect(
        m_description, &QLineEdit::textEdited, this, [this] { controlChanged(m_description, descriptionChanged); });

    EmbeddedHTMLEditor::Options options;
    // The two hooks answer differently once the row is gone: true keeps the drop away from the
    // page, while false from the paste handler lets the page paste by itself.
    options.dropHook = [self](QDropEvent *event) { return !self || self->handleDrop(event); };
    options.pasteHandler = [self] { return self && self->pasteImage(); };
    // The reported HTML is ignored, since handleSave() asks the editor for its content when the
    // save runs. The view is checked because there is none while the editor is torn down.
    options.changed = [self](const QString &) {
        if (self && self->webView())
            self->controlChanged(self->webView(), signatureChanged);
    };
    m_editor = new EmbeddedHTMLEditor(m_users, m_container, options, this);

    // A change passes once a second has gone by without another; the wait
    // for an upload is decided as it passes.
    m_editStream.asObservable()
        .debounce(durationFromSeconds(debounceMilliseconds / 1000.0), Scheduler::main())
        .observeOn(Scheduler::main())
        .subscribe([self](const QPointer<QWidget> &control) {
            if (!self)
                return;
            // With a picture uploading, the save runs about 4 s after the last edit: 1 s of pause
            // and 3 s of waiting. The delay is not held by m_forever, so the callback must check
            // again that the row exists.
            app::delay(self->m_inlineImageUploading ? imageUploadWaitSeconds : 0, [self, control] {
                if (!self)
                    return;
                // Cleared when the wait ends, whatever became of the upload, so the next save does
                // not wait unless another picture sets the flag.
                self->m_inlineImageUploading = false;
                // The control may have been deleted during the wait and is then null; the flags in
                // m_changed still say what to copy.
                self->handleSave(control);
            });
        })
        .addTo(m_forever);
}

AccountDetailTableCellView::~AccountDetailTableCellView()
{
    m_forever.dispose();
}

MessageWebView *AccountDetailTableCellView::webView() const
{
    return m_editor->webView();
}

void AccountDetailTableCellView::controlChanged(QWidget *control, Changed change)
{
    // Recorded before the debounce, so a save already waiting picks this edit up as well. The
    // edit's own pause then ends with its flag cleared, which is why handleSave() also looks at
    // the sender.
    m_changed |= change;
    m_editStream.onNext(QPointer<QWidget>(control));
}

void AccountDetailTableCellView::configure(
    const std::shared_ptr<Account> &account, PreferencesAccountTableCellViewDelegate *delegate)
{
    // handleSave() uses whichever account is set when it runs, so flags left from the former
    // account must be dropped along with it.
    m_account = account;
    m_delegate = delegate;
    // The fields now show this account's values.
    m_changed = 0;
    m_email->setFullText(account ? account->email() : QString());
    m_name->setText(account ? account->name() : QString());
    m_description->setText(account ? account->description().value_or(QString()) : QString());

    const bool deleting = account && account->status() == AccountStatus::deleting;
    const std::optional<QString> signature = account ? account->signatureHtml() : std::nullopt;
    // No signature means no editor, and webView() may then be null. An account being deleted still
    // shows its signature, but read-only.
    if (signature) {
        m_editor->setEditable(!deleting);
        m_editor->setBaseFolder(m_messages.signaturesDirectory(account->id()).value_or(QString()));
        m_editor->setUp(signatureToShow(*signature));
    } else {
        m_editor->tearDown();
    }
    m_removing->setVisible(deleting);
    m_name->setEnabled(!deleting);
    m_description->setEnabled(!deleting);
}

void AccountDetailTableCellView::prepareForReuse()
{
    m_editor->tearDown();
}

void AccountDetailTableCellView::handleSave(QWidget *sender)
{
    if (!m_account)
        return;
    // The flags are cleared before sending, so edits made while the request is under way count for
    // the next save. They are not set again on failure: the account object already holds the new
    // values, and the next save sends it whole.
    const unsigned changed = std::exchange(m_changed, 0u);
    if (sender == m_name || (changed & nameChanged))
        m_account->setName(m_name->text());
    if (sender == m_description || (changed & descriptionChanged))
        m_account->setDescription(m_description->text());
    MessageWebView *view = webView();
    // The view is tested first because a null sender would otherwise equal a missing view and pass
    // for a signature change.
    if (view && (sender == view || (changed & signatureChanged))) {
        // When the editor has no content to give, the stored signature stays as it was instead of
        // being overwritten.
        if (const std::optional<QString> html = m_editor->bodyHtml())
            m_account->setSignatureHtml(signatureToSave(*html));
        m_analytics.track(AnalyticsEvent::UpdatedSignature);
    }

    QPointer<AccountDetailTableCellView> self(this);
    // Adding the request to m_forever lets the destructor end it. A later save does not cancel
    // this one, so two answers may arrive, and saved() handles them one by one.
    m_users.update(m_account)
        .observeOn(Scheduler::main())
        .subscribe(
            [self](const std::shared_ptr<Account> &returned) {
                if (self)
                    self->saved(returned);
            },
            [](const Error &) {
                Alert::show(QStringLiteral("Error Updating Account"),
                    QStringLiteral("Sorry, we had trouble editing your account. Please check your connection and try "
                                   "again!"),
                    QStringLiteral("OK"));
            })
        .addTo(m_forever);
}

void AccountDetailTableCellView::saved(const std::shared_ptr<Account> &returned)
{
    if (!returned)
        return;
    if (const std::shared_ptr<User> user = m_users.currentUser()) {
        // The answer may be a different object from the one the session holds, so its values are
        // copied over. The loop does not stop at the first match, so all entries with this id are
        // brought up to date.
        for (const std::shared_ptr<Account> &local : user->accounts()) {
            if (local->id() != returned->id())
                continue;
            local->setName(returned->name());
            local->setDescription(returned->description());
            // The service's form as it came: no round through the device form.
            local->setSignature(returned->signature());
        }
    }
    // Told even when no user is signed in or no local account matched. The pointer is not owned,
    // so the delegate must stay alive until configure() replaces it.
    if (m_delegate)
        m_delegate->accountUpdated(returned);
}

} // namespace orvanta

/*
 * Keeps a mailbox's automatic reply in step with a checkbox and an embedded HTML editor. Typing
 * goes from the editor's changed callback into m_editStream, waits out a delay in m_pending and is
 * then sent with setAutoReply; a click on the checkbox sends at once, its subscription held in
 * m_cancelable. Both kinds of answer return on the main scheduler and go to saved(), which merges
 * them into the current user's account, or to failed(), which shows an alert. configure() must
 * have given the cell an account before either path can save.
 */
#include "preferences/AutoReplyTableCellView.h"

#include "controls/Alert.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/MessageWebViewFormatter.h"
#include "controls/ViewFades.h"
#include "preferences/EmbeddedHTMLEditor.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/AutoReply.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

AutoReplyTableCellView::AutoReplyTableCellView(UserStore &users, QWidget *parent)
    : KitCellView(parent)
    , m_users(users)
    , m_checkbox(new QCheckBox(QStringLiteral("Automatic reply")))
    , m_container(new DesignableView)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);
    layout->addWidget(m_checkbox);
    m_container->setBorderColor(colorWithRgba(u"#D8DEE4"));
    m_container->setBorderWidth(1);
    m_container->setMinimumHeight(120);
    m_container->hide();
    layout->addWidget(m_container, 1);
    QObject::connect(m_checkbox, &QCheckBox::clicked, this, [this] { checkboxValueChanged(); });

    // Callbacks that touch the cell can run after it is gone, so they hold it through a QPointer
    // and test it first.
    QPointer<AutoReplyTableCellView> self(this);
    EmbeddedHTMLEditor::Options options;
    options.swallowsImagePaste = true;
    options.dropHook = [](QDropEvent *) { return false; };
    // The account is paired with the text at the moment of the change, so the delayed save does
    // not depend on what m_account is by then.
    options.changed = [self](const QString &html) {
        if (self && self->m_account)
            self->m_editStream.onNext({ html, self->m_account });
    };
    m_editor = new EmbeddedHTMLEditor(m_users, m_container, options, this);

    // The text saves after a pause; each save stands alone, so a failure
    // leaves the next one to run.
    m_editStream.asObservable()
        .filter([self](const Edit &) { return self && self->m_editor->webView() && self->m_editor->isEditable(); })
        .subscribe([self](const Edit &edit) {
            if (!self)
                return;
            // Each change drops the timer before it: edits at 0, 400 and 900 ms give one save, at
            // 1900 ms.
            self->m_pending.dispose();
            self->m_pending.add(
                Scheduler::main().scheduleAfter(durationFromSeconds(debounceMilliseconds / 1000.0), [self, edit] {
                    if (!self)
                        return;
                    // The request is kept in m_forever, not m_pending, so clearing m_pending stops
                    // a waiting timer but not a save already sent.
                    self->m_users.setAutoReply(edit.second, true, edit.first)
                        .observeOn(Scheduler::main())
                        .subscribe(
                            [self](const std::shared_ptr<Account> &returned) {
                                // The request carries true, but no switch value is passed on here,
                                // so the merge keeps the stored one.
                                if (self)
                                    self->saved(returned, std::nullopt);
                            },
                            [](const Error &error) { failed(error); })
                        .addTo(self->m_forever);
                }));
        })
        .addTo(m_forever);
}

AutoReplyTableCellView::~AutoReplyTableCellView()
{
    m_pending.dispose();
    m_cancelable.dispose();
    m_forever.dispose();
}

void AutoReplyTableCellView::configure(const std::shared_ptr<Account> &account)
{
    // With a null account both save paths return early, since each tests m_account.
    m_account = account;
    if (!account) {
        m_editor->tearDown();
        return;
    }
    const std::optional<AutoReply> reply = account->autoReply();
    // Must come before setUp(), which builds the view for the editable flag it finds.
    m_editor->setEditable(account->status() != AccountStatus::deleting);
    m_editor->setUp(reply ? reply->body : defaultBody());
    const bool on = reply && reply->enabled;
    // setChecked() does not emit clicked, so filling the row saves nothing.
    m_checkbox->setChecked(on);
    m_container->setVisible(on);
}

void AutoReplyTableCellView::prepareForReuse()
{
    // m_account and a waiting text save are left alone, so text typed just before the reuse is
    // still sent.
    m_editor->tearDown();
}

void AutoReplyTableCellView::checkboxValueChanged()
{
    const std::optional<QString> html = m_editor->bodyHtml();
    if (!m_account || !html)
        return;
    const bool enabled = m_checkbox->isChecked();
    if (enabled)
        fadeIn(m_container, fadeSeconds);
    else
        fadeOut(m_container, fadeSeconds);
    if (MessageWebView *view = m_editor->webView(); view && view->formatter()) {
        view->formatter()->showFormattingButton(false);
        view->formatter()->showFormattingOptions(false);
    }
    // A text save still waiting would land after this one, enabled.
    m_pending.dispose();
    m_cancelable.dispose();
    QPointer<AutoReplyTableCellView> self(this);
    m_users.setAutoReply(m_account, enabled, *html)
        .observeOn(Scheduler::main())
        .subscribe(
            [self, enabled](const std::shared_ptr<Account> &returned) {
                if (self)
                    self->saved(returned, enabled);
            },
            [](const Error &error) { failed(error); })
        .addTo(m_cancelable);
}

// The body is taken from the answer and the switch from the caller. Stored "off, A" with an answer
// of "B" and no switch value becomes "off, B"; with the switch given as true it becomes "on, B".
// Without a current user or a stored reply nothing is written.
void AutoReplyTableCellView::saved(const std::shared_ptr<Account> &returned, std::optional<bool> enabled)
{
    const std::shared_ptr<User> user = m_users.currentUser();
    if (!returned || !user)
        return;
    const std::shared_ptr<Account> local = user->accountForId(returned->id());
    const std::optional<AutoReply> stored = local ? local->autoReply() : std::nullopt;
    const std::optional<AutoReply> answered = returned->autoReply();
    if (!stored)
        return;
    AutoReply next = *stored;
    if (answered)
        next.body = answered->body;
    if (enabled)
        next.enabled = *enabled;
    if (answered || enabled)
        local->setAutoReply(next);
}

void AutoReplyTableCellView::failed(const Error &error)
{
    // as() gives null for errors of another kind, which then get the general text.
    const APIError *cause = error.as<APIError>();
    Alert::show(QStringLiteral("Error Updating Account"),
        cause ? cause->displayMessage()
              : QStringLiteral("Sorry, we had trouble editing your account. Please check your connection and try "
                               "again!"),
        QStringLiteral("OK"));
}

} // namespace orvanta

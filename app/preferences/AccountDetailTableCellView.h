#pragma once

#include "kit/KitTableView.h"

#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QDropEvent;
class QUrl;
class QLabel;
class QLineEdit;

namespace orvanta {

class Account;
class Analytics;
class DesignableView;
class ElidedLabel;
class EmbeddedHTMLEditor;
class HtmlDocument;
class MessageStore;
class MessageWebView;
class PreferencesAccountTableCellViewDelegate;
class UserStore;

// The first row of the accounts pane's detail table: the mailbox's address,
// its name and description fields and its signature in the shared HTML
// editor (none when the account has no signature). A change in any of the
// three saves the whole account one second after the last one; a save that
// comes while a picture was just inserted waits three seconds more, for its
// upload. Each save reads every control changed since the one before, so an
// edit followed within the second by one in another control is sent too.
// Saves are not serialised: each answer is handled alone, copied into the
// signed-in user's accounts of that id and told to the delegate; a failure
// alerts, keeps the edits and leaves the next change to save again. An
// account being deleted shows the removing label, disabled fields and a
// read-only editor.
//
// Signature pictures (AccountDetailTableCellViewImages.cpp): a picture pasted
// or dropped is written to the account's signature folder, marked in the
// editor and uploaded; a record whose marker the shown or saved signature no
// longer holds is deleted at the service. The editor's page serves only the
// files directly in that folder, so a marked picture's "src" in the page is
// its file name; the row turns the device form (the files' paths) into that
// form for the page and back before the signature is read, and what it
// stores names image ids, never paths. A signature the parser cannot read
// whole is shown and saved as it is and prunes nothing.
//
// The stores are the pane's. Main thread.
class AccountDetailTableCellView : public KitCellView {
public:
    static constexpr int debounceMilliseconds = 1000;
    static constexpr double imageUploadWaitSeconds = 3;
    // Picture data above this many bytes is refused.
    static constexpr qsizetype maximumImageBytes = 250000;
    static QString removingText() { return QStringLiteral("This account is being removed"); }

    AccountDetailTableCellView(
        UserStore &users, MessageStore &messages, Analytics &analytics, QWidget *parent = nullptr);
    ~AccountDetailTableCellView() override;

    const std::shared_ptr<Account> &account() const { return m_account; }
    PreferencesAccountTableCellViewDelegate *delegate() const { return m_delegate; }
    // Fills the row and builds the signature editor for the account; edits
    // not saved yet stay unsent.
    void configure(const std::shared_ptr<Account> &account, PreferencesAccountTableCellViewDelegate *delegate);
    // The table's reuse: the editor goes, the rest stays until configure.
    void prepareForReuse() override;

    // Copies the controls changed since the last save (and sender, the
    // control the pause ended on) into the account and sends it.
    void handleSave(QWidget *sender);

    // A picture's bytes into the signature: refused with an alert above
    // maximumImageBytes; written, marked at the editor's caret (when there
    // is an editor) and uploaded otherwise. Nothing without an account.
    void insertImage(const QByteArray &data);
    // The editor's drop hook: every local regular file named as a picture
    // whose data is PNG, JPEG, GIF or TIFF is inserted, in order; always
    // true, so the page never takes a drop itself.
    bool handleDrop(QDropEvent *event);
    // The editor's paste: the clipboard's image as PNG into insertImage;
    // false (the page pastes) when there is none or it gives no PNG.
    bool pasteImage();
    // Deletes at the service each record of the account's pictures whose
    // marker the document lacks; a record whose id is no plain identifier is
    // kept. The account's list stays as it is.
    void pruneSignatureImages(const std::shared_ptr<Account> &account, const HtmlDocument &document);

    bool inlineImageUploading() const { return m_inlineImageUploading; }
    EmbeddedHTMLEditor *editor() const { return m_editor; }
    MessageWebView *webView() const;
    ElidedLabel *emailLabel() const { return m_email; }
    QLabel *removingLabel() const { return m_removing; }
    QLineEdit *nameTextField() const { return m_name; }
    QLineEdit *descriptionTextField() const { return m_description; }
    DesignableView *webViewContainer() const { return m_container; }

private:
    enum Changed : unsigned { nameChanged = 1u, descriptionChanged = 2u, signatureChanged = 4u };

    void controlChanged(QWidget *control, Changed change);
    void saved(const std::shared_ptr<Account> &returned);
    // The editor's last reported content as the account keeps it.
    QString signatureToSave(const QString &pageHtml);
    // The stored signature as the page shows it.
    QString signatureToShow(const QString &deviceHtml);
    // The file of a dropped URL, at most one byte past the limit; none for
    // anything but a readable local regular file named as a picture.
    static std::optional<QByteArray> droppedImage(const QUrl &url);

    UserStore &m_users;
    MessageStore &m_messages;
    Analytics &m_analytics;
    std::shared_ptr<Account> m_account;
    PreferencesAccountTableCellViewDelegate *m_delegate = nullptr;
    EmbeddedHTMLEditor *m_editor = nullptr;
    // The control of each change, the editor's view for the signature.
    PublishSubject<QPointer<QWidget>> m_editStream;
    CompositeDisposable m_forever;
    bool m_inlineImageUploading = false;
    // Changed since the last save.
    unsigned m_changed = 0;
    ElidedLabel *m_email = nullptr;
    QLabel *m_removing = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    DesignableView *m_container = nullptr;
};

} // namespace orvanta

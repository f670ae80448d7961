#pragma once

#include "kit/KitTableView.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QString>

#include <memory>
#include <utility>

class QCheckBox;

namespace orvanta {

class Account;
class DesignableView;
class EmbeddedHTMLEditor;
class UserStore;

// The last row of the accounts pane's detail table: the mailbox's automatic
// reply, a checkbox and the shared HTML editor, shown while the reply is on.
// A click on the checkbox saves at once (enabled or not, with the current
// text) and drops a text save still waiting; the text saves one second after
// the last change, enabled, to the account it was typed for even when the
// row is handed to another one meanwhile. Only the latest checkbox save's
// result is applied; a failed save alerts and leaves the row as the user set
// it, and the next text change saves again. An account being deleted gets a
// read-only editor. An image pasted into the editor is dropped, and so is
// any drop. Main thread.
class AutoReplyTableCellView : public KitCellView {
public:
    static constexpr int debounceMilliseconds = 1000;
    static constexpr double fadeSeconds = 0.3;
    static QString defaultBody()
    {
        return QStringLiteral("I am currently out of the office and may have limited access to email.");
    }

    explicit AutoReplyTableCellView(UserStore &users, QWidget *parent = nullptr);
    ~AutoReplyTableCellView() override;

    const std::shared_ptr<Account> &account() const { return m_account; }
    void configure(const std::shared_ptr<Account> &account);
    void checkboxValueChanged();
    // The table's reuse: the editor goes, the rest stays until configure.
    void prepareForReuse() override;

    EmbeddedHTMLEditor *editor() const { return m_editor; }
    QCheckBox *checkbox() const { return m_checkbox; }
    DesignableView *webViewContainer() const { return m_container; }

private:
    using Edit = std::pair<QString, std::shared_ptr<Account>>;
    void saved(const std::shared_ptr<Account> &returned, std::optional<bool> enabled);
    static void failed(const Error &error);

    UserStore &m_users;
    std::shared_ptr<Account> m_account;
    EmbeddedHTMLEditor *m_editor = nullptr;
    PublishSubject<Edit> m_editStream;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;
    // The text save still waiting out its delay.
    CancelableDisposable m_pending;
    QCheckBox *m_checkbox = nullptr;
    DesignableView *m_container = nullptr;
};

} // namespace orvanta

#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"

#include <QPointer>

#include <vector>

class QLabel;

namespace orvanta {

class LoginWindowController;
class UserStore;

// The provider chooser: one row of 80 per kind of mailbox, Gmail first and
// any IMAP server last. Choosing a row acts at once: Google signs in through
// the browser and Microsoft in the web sign-in window (both run by the shell
// through the login window's hooks), iCloud, Yahoo and FastMail open the
// password form and IMAP the e-mail step, each in this window's place.
class AddAccountViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    explicit AddAccountViewController(UserStore &userStore);

    static constexpr double rowHeight = 80;

    // Set by the login window; the chooser does not read it.
    LoginWindowController *windowController = nullptr;
    const std::vector<MailProviderType> providers { MailProviderType::gmail, MailProviderType::outlook,
        MailProviderType::icloud, MailProviderType::yahoo, MailProviderType::office365, MailProviderType::fastMail,
        MailProviderType::imap };

    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    KitTableView *tableView() const { return m_table; }

    // The cell identifier of a provider's row ("gmailCell" ... "imapCell").
    static QString cellIdentifier(MailProviderType provider);

    int numberOfRows(KitTableView *table) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // Carries out the row's choice; always true.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    void viewDidLoad() override;

private:
    void choose(MailProviderType provider);

    UserStore &m_userStore;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    KitTableView *m_table = nullptr;
};

} // namespace orvanta

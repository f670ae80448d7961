#pragma once

#include "kit/KitTableView.h"

#include "Observables/CompositeDisposable.h"

#include <memory>

class QLabel;

namespace orvanta {

class Account;
class Button;
class ElidedLabel;
class ImageView;
class PreferencesAccountTableCellViewDelegate;
class UserStore;

// The add-account and add-alias rows style their add button alike, and so
// does the automatic BCC row its save button.
void styleSecondaryButton(Button *button);

// A row of the accounts pane's account list: the mailbox's picture,
// description and address. Neither the kind nor the status of the account
// changes what it shows.
class AccountListTableCellView : public KitCellView {
public:
    explicit AccountListTableCellView(QWidget *parent = nullptr);

    ImageView *avatarImageView() const { return m_avatar; }
    ElidedLabel *descriptionLabel() const { return m_description; }
    ElidedLabel *emailLabel() const { return m_email; }

    // A picture address that is no web address leaves the picture as it was
    // (a reused row keeps the one before); a missing description empties
    // its label.
    void configure(const Account &account);

private:
    ImageView *m_avatar = nullptr;
    ElidedLabel *m_description = nullptr;
    ElidedLabel *m_email = nullptr;
};

// The last row of the account list: the add-account button.
class AddAccountTableCellView : public KitCellView {
public:
    explicit AddAccountTableCellView(QWidget *parent = nullptr);
    Button *addAccountButton() const { return m_add; }

private:
    Button *m_add = nullptr;
};

// One alias of the chosen mailbox in the detail table: its name and address,
// an edit and a remove button. Removing asks first, then deletes the alias
// and reads the user again before telling the delegate; a failed deletion
// tells nobody (the store logs it).
class PreferencesAliasTableCellView : public KitCellView {
public:
    explicit PreferencesAliasTableCellView(UserStore &users, QWidget *parent = nullptr);
    ~PreferencesAliasTableCellView() override;

    const std::shared_ptr<Account> &account() const { return m_account; }
    PreferencesAccountTableCellViewDelegate *delegate() const { return m_delegate; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *emailLabel() const { return m_email; }
    Button *editButton() const { return m_edit; }
    Button *removeButton() const { return m_remove; }

    // An account that is not an alias changes nothing in the row.
    void configure(const std::shared_ptr<Account> &alias, PreferencesAccountTableCellViewDelegate *delegate);
    void editAliasButtonPressed();
    void removeButtonPressed();

private:
    UserStore &m_users;
    std::shared_ptr<Account> m_account;
    PreferencesAccountTableCellViewDelegate *m_delegate = nullptr;
    CompositeDisposable m_forever;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_email = nullptr;
    Button *m_edit = nullptr;
    Button *m_remove = nullptr;
};

// The row after the aliases: the add-alias and the remove-account buttons.
class AccountAddAliasTableCellView : public KitCellView {
public:
    explicit AccountAddAliasTableCellView(QWidget *parent = nullptr);
    Button *addAliasButton() const { return m_addAlias; }
    Button *removeAccountButton() const { return m_removeAccount; }

private:
    Button *m_addAlias = nullptr;
    Button *m_removeAccount = nullptr;
};

// The heading above the aliases.
class AliasHeaderTableCellView : public KitCellView {
public:
    explicit AliasHeaderTableCellView(QWidget *parent = nullptr);
    QLabel *textField() const { return m_text; }

private:
    QLabel *m_text = nullptr;
};

} // namespace orvanta

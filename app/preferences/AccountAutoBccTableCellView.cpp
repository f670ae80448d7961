/*
 * Lets the user switch an account's automatic BCC on or off and edit its address. configure()
 * fills the widgets from the account, and user actions lead to saveAutoBcc(), which changes the
 * shared record, sends it and undoes the change on failure. Checking the box only reveals the
 * field; the address goes out when the button or Return is pressed, whereas unchecking saves none
 * at once. m_cancelable holds the subscription of the newest save, so starting another drops the
 * one before.
 */
#include "preferences/AccountAutoBccTableCellView.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ViewFades.h"
#include "preferences/AccountRowCells.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

// The widgets are created without parents; adding them to layouts installed on this row or on
// m_container gives them their owners.
AccountAutoBccTableCellView::AccountAutoBccTableCellView(UserStore &users, QWidget *parent)
    : KitCellView(parent)
    , m_users(users)
    , m_checkbox(new QCheckBox(QStringLiteral("Automatically BCC an address on every message sent from this account")))
    , m_container(new DesignableView)
    , m_textField(new QLineEdit)
    , m_saveButton(new Button(QStringLiteral("Save")))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);
    layout->addWidget(m_checkbox, 0, Qt::AlignLeft);

    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    m_container->setBackgroundColor(ColorPalette::white());
    m_container->setBorderColor(ColorPalette::paleGray());
    m_container->setBorderWidth(1);
    m_container->setCornerRadius(3);
    m_container->setFixedHeight(30);
    auto *framed = new QHBoxLayout(m_container);
    framed->setContentsMargins(6, 2, 6, 2);
    m_textField->setFrame(false);
    framed->addWidget(m_textField);
    line->addWidget(m_container, 1);
    m_saveButton->setMinimumSize(70, 28);
    styleSecondaryButton(m_saveButton);
    line->addWidget(m_saveButton);
    layout->addLayout(line);
    layout->addStretch();

    // Shown by the first edit.
    m_saveButton->hide();
    m_textField->hide();
    m_container->hide();

    // clicked and textEdited fire for the user's actions, not for setCheckState() or setText().
    // This lets configure() and the failure path fill the widgets without starting a save or
    // revealing the button.
    QObject::connect(m_checkbox, &QCheckBox::clicked, this, [this] { checkboxValueChanged(); });
    QObject::connect(m_saveButton, &QPushButton::clicked, this, [this] { saveButtonPressed(); });
    QObject::connect(m_textField, &QLineEdit::textEdited, this, [this] { textDidChange(); });
    // Return saves even with the button hidden or nothing changed.
    QObject::connect(m_textField, &QLineEdit::returnPressed, this, [this] { saveButtonPressed(); });
}

AccountAutoBccTableCellView::~AccountAutoBccTableCellView()
{
    m_cancelable.dispose();
}

void AccountAutoBccTableCellView::configure(const std::shared_ptr<Account> &account)
{
    m_account = account;
    // Only a missing address counts as switched off; any stored text, even an empty one, leaves
    // the box checked and the field shown.
    const std::optional<QString> address = account ? account->autoBcc() : std::nullopt;
    if (!address) {
        m_checkbox->setCheckState(Qt::Unchecked);
        showAutoBccField(false);
        return;
    }
    m_checkbox->setCheckState(Qt::Checked);
    m_textField->setText(*address);
    showAutoBccField(true);
}

void AccountAutoBccTableCellView::showAutoBccField(bool show)
{
    if (show) {
        fadeIn(m_textField, fadeSeconds);
        fadeIn(m_container, fadeSeconds);
        return;
    }
    // Cleared on hiding, so checking the box again starts from an empty field and not from the
    // address that was switched off.
    m_textField->setText(QString());
    fadeOut(m_textField, fadeSeconds);
    fadeOut(m_container, fadeSeconds);
    fadeOut(m_saveButton, fadeSeconds);
}

void AccountAutoBccTableCellView::checkboxValueChanged()
{
    const bool on = m_checkbox->checkState() != Qt::Unchecked;
    showAutoBccField(on);
    if (!on)
        saveAutoBcc(std::nullopt);
}

void AccountAutoBccTableCellView::textDidChange()
{
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false when a parent is not on screen. Further keystrokes find the button shown and do not
    // start the fade again.
    if (m_saveButton->isHidden())
        fadeIn(m_saveButton, fadeSeconds);
}

void AccountAutoBccTableCellView::saveButtonPressed()
{
    saveAutoBcc(m_textField->text());
}

void AccountAutoBccTableCellView::saveAutoBcc(const std::optional<QString> &address)
{
    if (!m_account)
        return;
    // The callbacks need the account this save was for, and configure() may have put another into
    // m_account before the answer comes.
    const std::shared_ptr<Account> account = m_account;
    // Read before the record changes, as the failure path needs it. If a change from A to B fails,
    // the record goes back to A; if something has set it to C meanwhile, it keeps C.
    const std::optional<QString> previous = account->autoBcc();
    // The whole record is sent, so it carries the new value first.
    account->setAutoBcc(address);
    m_cancelable.dispose();
    QPointer<AccountAutoBccTableCellView> self(this);
    m_cancelable.add(m_users.update(account)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [self](const std::shared_ptr<Account> &) {
                                 if (self)
                                     fadeOut(self->m_saveButton, fadeSeconds);
                             },
                             [self, account, previous, address](const Error &error) {
                                 // Later whole-record saves would send the
                                 // refused or lost value again, unseen.
                                 if (account->autoBcc() == address)
                                     account->setAutoBcc(previous);
                                 // Other kinds of error put the old value back without an alert.
                                 if (const APIError *cause = error.as<APIError>())
                                     Alert::show(QStringLiteral("⚠️ Error Adding Auto-BCC"),
                                         cause->displayMessage(), QStringLiteral("Ok"));
                                 // The record is restored and the alert shown even when the row is
                                 // gone; from here on the row's own widgets are touched.
                                 if (!self)
                                     return;
                                 self->m_textField->setText(previous.value_or(QString()));
                                 fadeOut(self->m_saveButton, fadeSeconds);
                             }));
}

} // namespace orvanta

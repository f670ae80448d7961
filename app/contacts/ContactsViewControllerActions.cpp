// The contacts screen's actions: the bar shown while rows are ticked, the
// select-all box, the share strip, the import, and the group picker's choice.
#include "contacts/ContactsViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/Popover.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"
#include "Drafts/Draft.h"
#include "Observables/Scheduler.h"
#include "Observables/Zip.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>

namespace orvanta {

namespace {

// Above it a message is refused: a campaign is the way to so many people.
constexpr size_t recipientLimit = 100;
// Above it the contacts join a group through one bulk upload.
constexpr size_t singleAdditionLimit = 25;

// Needs nothing from the screen, so an error handler can call it without first checking that the
// controller still lives.
void showAlert(const QString &message, const QString &informativeText)
{
    Alert::show(message, informativeText, QStringLiteral("Ok"));
}

} // namespace

// Works in three steps: copy the ticked addresses here, look each one up on the background pool,
// then call then back on the main thread. The map is ordered by address, so the contacts, and any
// recipient list built from them, come out in that order too. The result may be empty, which each
// caller has to handle.
void ContactsViewController::gatherCheckedContacts(std::function<void(const std::vector<Contact> &)> then)
{
    // Copied before leaving the main thread: the background read must not touch the map, which the
    // user can go on changing meanwhile. Ticks made after this point are not part of the action.
    std::vector<QString> emails;
    emails.reserve(m_selectedEmails.size());
    for (const auto &[email, ticked] : m_selectedEmails) {
        if (ticked)
            emails.push_back(email);
    }
    // Carried through the background step but tested only on the main thread, where the controller
    // is used and destroyed.
    QPointer<ContactsViewController> self(this);
    ContactStore &contacts = m_stores.contactStore();
    // A store read per tick: thousands of ticks must not stall the window.
    app::background([self, emails = std::move(emails), &contacts, then = std::move(then)] {
        auto gathered = std::make_shared<std::vector<Contact>>();
        gathered->reserve(emails.size());
        for (const QString &email : emails) {
            // An empty address in the result stands for no contact, and such a tick is dropped.
            // With 5 ticks of which 2 have no contact, then receives 3 contacts.
            Contact contact = contacts.computed(email, false, false);
            if (!contact.email.isEmpty())
                gathered->push_back(std::move(contact));
        }
        // The test comes right before the call, on the same thread, so then may use a bare this
        // while it runs. If the screen has gone, the action is dropped without a word.
        app::main([self, gathered, then] {
            if (self)
                then(*gathered);
        });
    });
}

void ContactsViewController::shareButtonPressed()
{
    // A copy, so the kind and the group tested are the same ones that are sent.
    const ContactsDataSourceMode mode = m_dataSource->mode();
    if (mode.kind() != ContactsDataSourceMode::Kind::group || !mode.contactGroup())
        return;
    // The answer can arrive after the view is gone, so the handler watches the strip itself and
    // needs no controller. A failure leaves the strip in place, ready for another try.
    QPointer<QWidget> strip(m_shareView);
    m_stores.contactGroupStore()
        .share(*mode.contactGroup())
        .observeOn(Scheduler::main())
        .subscribe(
            [strip](const ContactGroup &) {
                if (strip)
                    fadeOut(strip, 0.2);
            },
            [](const Error &error) {
                showAlert(QStringLiteral("Error sharing group."),
                    QStringLiteral("We had a problem sharing this contact group right now. Please try again later! "
                                   "Error: ")
                        + error.description());
            });
}

void ContactsViewController::importContactsButtonPressed()
{
    // Without a signed-in user or a first name the empty string goes on, and importGroupName then
    // leaves out the possessive part.
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    const QString firstName = user ? user->firstName().value_or(QString()) : QString();
    const ContactGroup group(importGroupName(firstName, TimeSource::instance().currentDateTime().date()));
    QPointer<ContactsViewController> self(this);
    m_stores.contactGroupStore()
        .save(group)
        .observeOn(Scheduler::main())
        .subscribe(
            [self, &books = m_stores.contactBookStore()](const ContactGroup &saved) {
                // With the screen gone the saved group stays, but its import is not started.
                if (!self)
                    return;
                // Listing and import both take the group the store handed back, not the local one
                // built from the name alone. The list switches to it first, dropping the ticks,
                // and the address book is read after that.
                self->setMode(ContactsDataSourceMode::group(saved), false);
                books.getContacts(saved);
            },
            [self](const Error &error) {
                // No import starts: the button comes back at once.
                if (self)
                    self->showImportError(error.description());
            });
    // Disabled while the import runs, so a second press cannot save a second group.
    m_import->setText(QStringLiteral("  Importing..."));
    m_import->setEnabled(false);
    m_import->setTitleTextColor(ColorPalette::gray());
    m_importProgress->show();
    m_importProgress->startAnimation();
}

void ContactsViewController::deleteContactsButtonPressed()
{
    gatherCheckedContacts([this](const std::vector<Contact> &contacts) {
        Alert::show(QStringLiteral("Delete Contacts?"),
            QStringLiteral("This will remove the selected contact and related contact information. This cannot be "
                           "undone. Would you like to proceed?"),
            QStringLiteral("Ok"), QStringLiteral("Cancel"), [this, &contacts] {
                m_selectedEmails.clear();
                toggleActionButtons(false);
                showTickCount();
                m_stores.contactStore()
                    .delete_(QList<Contact>(contacts.begin(), contacts.end()))
                    .observeOn(Scheduler::main())
                    .subscribe([](const Empty &) {},
                        [](const Error &error) {
                            showAlert(QStringLiteral("Error deleting contacts"),
                                QStringLiteral("We had an issue deleting these contacts. Please try again later!\n"
                                               " error: ")
                                    + error.description());
                        })
                    .addTo(m_forever);
            });
    });
}

void ContactsViewController::selectAllCheckboxButtonPressed()
{
    // A partly checked box counts as checked, so it completes the selection and does not clear it.
    if (m_selectAll->checkState() != Qt::Unchecked) {
        // Adds to the ticks already there: 2 ticked addresses outside the current list and 50
        // listed ones make 52.
        for (const ContactsDataSourceItem &item : *m_dataSource)
            m_selectedEmails[item.contact.email] = true;
    } else {
        // Clears ticks on addresses outside the current list as well.
        m_selectedEmails.clear();
    }
    toggleActionButtons(!m_selectedEmails.empty());
    showTickCount();
    // Rows already on display must be built again to show their new check state.
    m_table->reloadData();
}

void ContactsViewController::newMessageButtonSelected()
{
    // Every tick counts, listed or not, with a contact or not.
    if (m_selectedEmails.size() > recipientLimit) {
        // Exactly 100 ticks pass and 101 are refused, even if one of the 101 would have been
        // dropped for having no contact.
        showAlert(QStringLiteral("You can't send to that many people at once!"),
            QStringLiteral("If you're sending to more than 100 people at once, try sending a Campaign instead!"));
        return;
    }
    gatherCheckedContacts([states = &m_stores.stateStore()](const std::vector<Contact> &contacts) {
        QStringList recipients;
        recipients.reserve(qsizetype(contacts.size()));
        for (const Contact &contact : contacts)
            recipients << contact.formatRecipient();
        // There is no test for an empty list: if no tick has a contact, the compose window opens
        // without recipients.
        auto draft = std::make_shared<Draft>(MessageNewDraftOptions::newThread(), recipients, nullptr);
        states->emit(StateStoreAction::DraftPoppedOut { draft });
    });
}

void ContactsViewController::addToGroupButtonPressed()
{
    // The choice comes back through contactGroupWasSelected, and the ticks are read only then, so
    // those present at the choice count.
    showContactGroupPicker(m_popover, this, this, m_stores.contactGroupStore(), m_stores.teamStore(), m_addToGroup);
}

void ContactsViewController::contactGroupWasSelected(const ContactGroup &group)
{
    if (m_popover)
        m_popover->close();
    gatherCheckedContacts([this, group](const std::vector<Contact> &contacts) {
        const ContactPatchLevel level = patchLevel(group.contactLevel());
        // Only contacts not yet kept at the group's level count. Of 60 contacts with 40 at that
        // level, 20 are pending, and all 60 join by single requests; with 26 pending, all 60 go
        // into the bulk upload.
        size_t pending = 0;
        for (const Contact &contact : contacts) {
            if (!contact.patchLevel.contains(level))
                ++pending;
        }
        if (pending > singleAdditionLimit) {
            // The import button shows how it goes.
            m_stores.contactBookStore().upload(contacts, group);
            return;
        }
        if (contacts.empty())
            return;
        std::vector<Observable<Contact>> additions;
        additions.reserve(contacts.size());
        for (const Contact &contact : contacts)
            additions.push_back(m_stores.contactStore().addGroup(contact, group));
        // Joins the requests into one outcome for the whole batch. Additions that went through
        // before another failed are not undone here.
        zip(std::move(additions))
            .observeOn(Scheduler::main())
            .subscribe([](const std::vector<Contact> &) {},
                [](const Error &error) { showAlert(QStringLiteral("Error adding to group"), error.description()); });
    });
}

void ContactsViewController::removeFromGroupButtonPressed()
{
    const ContactsDataSourceMode mode = m_dataSource->mode();
    if (mode.kind() != ContactsDataSourceMode::Kind::group || !mode.contactGroup())
        return;
    // Held by value, so the removal keeps to the group shown at the press even if the list changes
    // while the contacts are read.
    const ContactGroup group = *mode.contactGroup();
    gatherCheckedContacts([this, group](const std::vector<Contact> &contacts) {
        // Nothing to remove, and the ticks stay as they are.
        if (contacts.empty())
            return;
        std::vector<Observable<Contact>> removals;
        removals.reserve(contacts.size());
        for (const Contact &contact : contacts)
            removals.push_back(m_stores.contactStore().removeGroup(contact, group));
        // A fresh weak pointer: the check in gatherCheckedContacts covers only this call, while
        // the answers come later.
        QPointer<ContactsViewController> self(this);
        zip(std::move(removals))
            .observeOn(Scheduler::main())
            .subscribe(
                [self](const std::vector<Contact> &) {
                    if (!self)
                        return;
                    // Reached only on success, so after a failure the ticks remain for another
                    // try.
                    self->m_selectedEmails.clear();
                    self->toggleActionButtons(false);
                    self->showTickCount();
                },
                [](const Error &error) {
                    showAlert(QStringLiteral("Error removing from group"), error.description());
                });
    });
}

} // namespace orvanta

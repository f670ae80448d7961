// The contact card's buttons: adding the contact to a group through the
// group picker, a new message to the contact, and sharing a private contact
// with the team.
#include "mainwindow/RightSideBarViewController.h"

#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactPatchLevel.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "Observables/TransientSubscriptions.h"
#include "SupportingFiles/SystemLog.h"
#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ViewFades.h"
#include "kit/Popover.h"
#include "popovers/ContactGroupPopoverViewController.h"
#include "state/LibraryStores.h"

namespace orvanta {

Popover *RightSideBarViewController::popover() const
{
    return m_popover;
}

void RightSideBarViewController::addToGroupButtonPressed()
{
    view();
    showContactGroupPicker(
        m_popover, this, this, m_stores.contactGroupStore(), m_stores.teamStore(), m_addToGroupButton);
}

void RightSideBarViewController::contactGroupWasSelected(const ContactGroup &group)
{
    if (m_popover)
        m_popover->close();
    if (!m_contact)
        return;
    const Contact contact = *m_contact;
    const ContactType level = group.contactLevel();
    ContactStore *contacts = &m_stores.contactStore();
    // Runs to its end: dropped halfway, the contact could be stored at the
    // group's level and yet be left out of the group. Only the alert belongs
    // to the contact it began with.
    const quint64 generation = m_lookupGeneration;
    QPointer<RightSideBarViewController> self(this);
    m_requests->hold<Contact>(
        contacts->upsert(contact, level)
            .flatMap([contacts, group](const Contact &stored) { return contacts->addGroup(stored, group); })
            .observeOn(Scheduler::main()),
        {}, [self, generation, email = contact.email, name = group.name](const Error &error) {
            qCInfo(systemLog()) << "contact sidebar: adding a contact to the group" << name.left(64)
                                << "failed:" << error.description();
            if (!self || self->m_lookupGeneration != generation || !self->m_contact || self->m_contact->email != email)
                return;
            Alert::show(QStringLiteral("Error adding Group"),
                QStringLiteral("We had an issue adding the contact to this group. Please try again later!\n error: ")
                    + error.description(),
                QStringLiteral("Ok"));
        });
}

void RightSideBarViewController::newMessageButtonPressed()
{
    if (!m_contact || !m_delegate)
        return;
    m_delegate->emailAddressWasSelected(m_contact->formatRecipient());
}

void RightSideBarViewController::shareButtonPressed()
{
    if (!m_contact)
        return;
    const Contact contact = *m_contact;
    ContactStore &contacts = m_stores.contactStore();
    // A personal record is shared as it is; any other is stored as the
    // team's.
    Observable<Contact> request = contact.patchLevel.contains(ContactPatchLevel::personal)
        ? contacts.share(contact)
        : contacts.upsert(contact, ContactType::team);
    QPointer<RightSideBarViewController> self(this);
    m_requests->hold<Contact>(
        request.observeOn(Scheduler::main()),
        [self, email = contact.email](const Contact &) {
            // Someone else's lock stays as it is.
            if (self && self->m_contact && self->m_contact->email == email)
                fadeOut(self->m_shareButton, shareButtonFadeSeconds);
        },
        [](const Error &error) {
            qCInfo(systemLog()) << "contact sidebar: sharing a contact failed:" << error.description();
            Alert::show(QStringLiteral("Error sharing contact"),
                QStringLiteral("We had an issue sharing this contact. Please try again later!\n error: ")
                    + error.description(),
                QStringLiteral("Ok"));
        });
}

} // namespace orvanta

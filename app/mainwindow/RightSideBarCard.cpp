// The contact sidebar's card: who is shown for a thread, a contact or an
// address, the lookup, filling the card, the contact store's invalidations
// and the confirmed removal of a group.
#include "mainwindow/RightSideBarViewController.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "Observables/TransientSubscriptions.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/Team.h"
#include "User/User.h"
#include "activity/ActivityFeedViewController.h"
#include "contacts/ContactInfoView.h"
#include "contacts/SocialButtonView.h"
#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/ViewFades.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

namespace orvanta {

void RightSideBarViewController::showContactWithEmail(const QString &email, bool force)
{
    view();
    const QString reduced = extractEmailString(email);
    // computed("") would store a contact without an address.
    if (reduced.isEmpty())
        return;
    if (m_contact && reduced == m_contact->email && !force)
        return;
    beginRefreshing();
    if (force) {
        if (m_delegate)
            m_delegate->rightSideBarViewControllerShouldExpand();
        if (m_activityFeed && m_activityFeed->view()->parent())
            m_stores.stateStore().emit(StateStoreAction::RightSideBarSectionSelected { RSBSection::contactProfile });
    }
    m_cancelable.dispose();

    const quint64 generation = ++m_lookupGeneration;
    QPointer<RightSideBarViewController> self(this);
    ContactStore *contacts = &m_stores.contactStore();
    // The lookup may build and store the contact: never on the main thread.
    background([self, contacts, email, generation] {
        const Contact found = contacts->computed(email, false, false);
        app::main([self, found, generation] {
            if (!self || self->m_lookupGeneration != generation || found.email.isEmpty())
                return;
            self->configure(std::make_shared<Contact>(found));
        });
    });
}

void RightSideBarViewController::contactUpdated()
{
    if (!m_contact)
        return;
    const Contact &contact = *m_contact;
    // A contact without a picture shows the placeholder, never the picture of
    // the person shown before.
    if (contact.photoUrl)
        m_avatarImageView->setImageUrl(contact.photoUrl);
    else
        m_avatarImageView->setImage(QPixmap());
    showName(contact);
    m_emailLabel->setFullText(contact.email);
    m_socialButtonView->configure(contact.socialMedia);
    m_contactInfoView->configure(contact);
    toggleActionButtonsWithShow(true);
    showSharePrompt(contact);
}

void RightSideBarViewController::showName(const Contact &contact)
{
    // The given and family name when both are there; else the full name;
    // else the address; else the given name alone; else what was shown.
    const QString &given = contact.givenName;
    std::optional<QString> name;
    if (!given.isEmpty())
        name = given;
    if (!given.isEmpty() && contact.familyName && !contact.familyName->isEmpty())
        name = given + QLatin1Char(' ') + *contact.familyName;
    else if (contact.fullName && !contact.fullName->isEmpty())
        name = *contact.fullName;
    else if (!contact.email.isEmpty())
        name = contact.email;
    if (name)
        m_nameLabel->setFullText(*name);
}

void RightSideBarViewController::showSharePrompt(const Contact &contact)
{
    const std::optional<Team> team = m_stores.teamStore().currentTeam();
    if (team && !contact.team) {
        fadeIn(m_shareButton, shareButtonFadeSeconds);
        m_shareButton->setHoverTip(
            QStringLiteral("This contact is private to you. Click to share with ") + team->name + QLatin1Char('!'));
    } else {
        fadeOut(m_shareButton, shareButtonFadeSeconds);
    }
}

void RightSideBarViewController::toggleActionButtonsWithShow(bool show)
{
    view();
    if (show) {
        m_addToGroupButton->show();
        m_newMessageButton->show();
    } else {
        m_newMessageButton->hide();
        m_addToGroupButton->hide();
    }
}

void RightSideBarViewController::subscribeContactStore()
{
    using StoreAction = ContactStore::StoreAction;
    ContactStore *contacts = &m_stores.contactStore();
    const std::shared_ptr<CardAddress> card = m_cardAddress;
    QPointer<RightSideBarViewController> self(this);
    m_forever.add(Observable<StoreAction>(*contacts)
                      // On the store's thread: only the card's address is computed
                      // again. Any other would be stored anew for nothing, a whole
                      // synced page at a time.
                      .map([contacts, card](const StoreAction &action) {
                          const ContactStoreAction *own = action.action();
                          if (action.kind() != StoreAction::Case::completed || !own)
                              return action;
                          QString shown;
                          {
                              std::lock_guard lock(card->mutex);
                              shown = card->email;
                          }
                          QList<Contact> refreshed;
                          if (!shown.isEmpty()) {
                              for (const Contact &stale : own->contacts()) {
                                  if (stale.email != shown)
                                      continue;
                                  Contact fresh = contacts->computed(stale.email, false, false);
                                  if (!fresh.email.isEmpty())
                                      refreshed.append(std::move(fresh));
                                  break;
                              }
                          }
                          return StoreAction::completed(ContactStoreAction::invalidated(std::move(refreshed)));
                      })
                      .debounce(durationFromSeconds(contactStoreDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([self](const StoreAction &action) {
                          const ContactStoreAction *own = action.action();
                          if (self && action.kind() == StoreAction::Case::completed && own)
                              self->handleInvalidated(own->contacts());
                      }));
}

void RightSideBarViewController::handleInvalidated(const QList<Contact> &contacts)
{
    if (!m_contact)
        return;
    for (const Contact &fresh : contacts) {
        if (fresh.email != m_contact->email)
            continue;
        // The same address again: the card is refilled, the list kept.
        setCardContact(nullptr);
        configure(std::make_shared<Contact>(fresh));
        return;
    }
}

bool RightSideBarViewController::isOwnAddress(const QString &email) const
{
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    if (!user)
        return false;
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        if (account && account->email() == email)
            return true;
    }
    return false;
}

void RightSideBarViewController::handleThreadSelected(const StateStoreAction::ThreadSelected &selected)
{
    const Thread &thread = selected.thread;
    const QString from = thread.from();
    // Sent from one of the user's accounts: the person is its first
    // recipient; otherwise its sender.
    if (isOwnAddress(extractEmailString(from))) {
        const QStringList to = thread.to();
        if (!to.isEmpty())
            showContactWithEmail(to.first(), false);
        return;
    }
    showContactWithEmail(from, false);
}

void RightSideBarViewController::handleContactEmailSelected(const StateStoreAction::ContactEmailSelected &selected)
{
    // The user's own addresses are not shown.
    if (isOwnAddress(selected.email))
        return;
    showContactWithEmail(selected.email, selected.force);
}

void RightSideBarViewController::handleRemoveGroupForContact(const StateStoreAction::RemoveGroupForContact &removal)
{
    if (!m_contact || !removal.group)
        return;
    // The contact and group of the moment the alert opens.
    const Contact contact = *m_contact;
    const ContactGroup group = *removal.group;
    ContactStore *contacts = &m_stores.contactStore();
    const std::shared_ptr<TransientSubscriptions> removals = m_removals;
    Alert::show(QStringLiteral("Remove Group: ") + group.name + QLatin1Char('?'),
        QStringLiteral("This will remove the group from ") + contact.email
            + QStringLiteral(". Would you like to continue?"),
        QStringLiteral("Ok"), QStringLiteral("Cancel"), [contacts, removals, contact, group] {
            // Held until it ends, not with the card's contact: the user
            // confirmed it, so choosing someone else meanwhile keeps it.
            removals->hold(contacts->removeGroup(contact, group));
        });
}

} // namespace orvanta

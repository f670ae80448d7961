// The contact change bus: what invalidate and strip publish, what they do to
// the caller's contacts, and that the group and note stores leave the store
// file alone whatever the bus carries.
#include "ContactStoresFixture.h"

#include "Base/Store/Cache.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The type is set after withEmail, so a test can start from any kind of contact, computed
// included.
Contact contactOf(const QString &email, ContactType type)
{
    Contact contact = Contact::withEmail(email);
    contact.type = type;
    return contact;
}

class ContactBusTest : public ContactStoresFixture {
protected:
    // Filled by the subscription while the bus publishes. The tests read it right after the call
    // without waiting, so they rely on delivery having happened before invalidate or strip
    // returns.
    std::vector<ContactAction> heard;

    void SetUp() override
    {
        ContactStoresFixture::SetUp();
        // The groups store comes from the base set-up, so subscribing has to follow it.
        bus.subscribe([this](const ContactAction &action) { heard.push_back(action); }).addTo(groups->forever());
    }
};

} // namespace

TEST_F(ContactBusTest, InvalidateMarksTheCallersContactsComputedAndPublishesThemInOrder)
{
    const std::vector<QList<Contact>> lists {
        {},
        { contactOf("b@x.io", ContactType::team) },
        { contactOf("c@x.io", ContactType::personal), contactOf("a@x.io", ContactType::enriched),
            contactOf("c@x.io", ContactType::computed), contactOf("d@x.io", ContactType::generated) },
    };
    for (const QList<Contact> &given : lists) {
        SCOPED_TRACE(given.size());
        heard.clear();
        // invalidate changes the list it is handed, so it works on a copy and given stays the
        // reference for size and order.
        QList<Contact> contacts = given;

        bus.invalidate(contacts);

        // Holds for the empty list too: one action goes out, carrying no contacts.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind(), ContactAction::Case::delete_);
        const QList<Contact> published = heard[0].contacts();
        ASSERT_EQ(published.size(), given.size());
        for (qsizetype i = 0; i < given.size(); ++i) {
            EXPECT_EQ(contacts[i].type, ContactType::computed) << "the caller's own list changes";
            EXPECT_EQ(published[i].type, ContactType::computed);
            EXPECT_EQ(published[i].email, given[i].email) << "in the caller's order";
        }
        EXPECT_TRUE(heard[0].groupId().isEmpty());
    }
}

TEST_F(ContactBusTest, StripPublishesTheGroupId)
{
    // A null id and one with a comma and slashes go through unchanged; the bus neither checks nor
    // splits them.
    for (const QString &id : { QStringLiteral("g1"), QString(), QStringLiteral("a,b/../c") }) {
        heard.clear();
        bus.strip(id);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind(), ContactAction::Case::strip);
        EXPECT_EQ(heard[0].groupId(), id);
        EXPECT_TRUE(heard[0].contacts().isEmpty());
    }
}

TEST_F(ContactBusTest, TheGroupAndNoteStoresChangeNothingOnEitherAction)
{
    Cache &cache = Cache::sharedInstance();
    ContactGroup group("Customers");
    group.id = "g1";
    ContactNote note;
    note.id = "n1";
    note.contact = "key";
    Contact member = contactOf("a@x.io", ContactType::personal);
    // The member lists g1, so a store that reacted to strip would have something to change.
    member.groups = { "g1" };
    ASSERT_TRUE(cache.save(group));
    ASSERT_TRUE(cache.save(note));
    ASSERT_TRUE(cache.save(member));

    QList<Contact> contacts { member };
    bus.invalidate(contacts);
    bus.strip("g1");

    // Both lists are compared whole, so an added, removed or edited record would show.
    EXPECT_EQ(groups->fetchAll(), std::vector<ContactGroup> { group });
    EXPECT_EQ(notes->fetchAll(), std::vector<ContactNote> { note });
    EXPECT_EQ(groups->contactsCount(group), 1) << "the member still lists the group";
    EXPECT_TRUE(groupEvents.lines().isEmpty());
    EXPECT_TRUE(noteEvents.lines().isEmpty());
    EXPECT_EQ(service.requestCount(), 0);
}

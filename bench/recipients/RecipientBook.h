#pragma once

// What the recipient suggestion benchmarks share: the book of contacts and
// groups they search, stored in the cache, and its bare SQLite reference,
// made once and searched the same way.

#include "RawContacts.h"
#include "RawGroups.h"

#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactPatchLevel.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace orvanta::bench {

struct RecipientBook {
    long contacts = 0;
    long groups = 0;
    // Every unnamedEvery-th contact has no name (none for 0): the order puts
    // the named first.
    long unnamedEvery = 0;

    std::vector<Contact> book() const
    {
        static const char *givens[] = { "Ada", "Ben", "Cem", "Dora", "Elena", "Farid", "Grace", "Hugo", "Ines", "Jonas",
            "Kira", "Liam", "Maya", "Nils", "Olga", "Pablo", "Quinn", "Rosa", "Sami", "Tara" };
        static const char *families[]
            = { "Novak", "Okafor", "Kowalski", "Murphy", "Reyes", "Eriksen", "Moreau", "Nguyen", "Berger", "Rossi",
                  "Haddad", "Kim", "Patel", "Tanaka", "Ivanova", "Weber", "Garcia", "Schmidt", "Ali", "Lund" };
        std::vector<Contact> book;
        book.reserve(std::size_t(contacts));
        const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (long i = 0; i < contacts; ++i) {
            Contact contact;
            contact.type = ContactType::personal;
            contact.patchLevel = patchLevel(ContactType::personal);
            contact.givenName = QString::fromLatin1(givens[i % 20]);
            contact.familyName = QString::fromLatin1(families[(i / 20) % 20]);
            if (unnamedEvery == 0 || i % unnamedEvery != 0)
                contact.fullName = contact.givenName + QLatin1Char(' ') + *contact.familyName;
            contact.email = contact.givenName.toLower() + QLatin1Char('.') + contact.familyName->toLower()
                + QString::number(i) + QStringLiteral("@example.invalid");
            contact.id = QStringLiteral("c%1").arg(i);
            contact.groups = { QStringLiteral("g%1").arg(i % groups) };
            contact.lastSent = base.addSecs(i);
            book.push_back(std::move(contact));
        }
        return book;
    }

    std::vector<ContactGroup> groupList() const
    {
        static const char *words[] = { "Kitchen", "Board", "Kids", "Friends", "Suppliers", "Customers", "Kayak club",
            "Press", "Kirkwall", "Team" };
        std::vector<ContactGroup> list;
        for (long i = 0; i < groups; ++i) {
            ContactGroup group(QString::fromLatin1(words[i % 10]) + QLatin1Char(' ') + QString::number(i));
            group.id = QStringLiteral("g%1").arg(i);
            list.push_back(std::move(group));
        }
        return list;
    }

    // The book and groups in the cache; false, told on stderr, when they
    // could not be stored.
    bool store() const
    {
        if (Cache::sharedInstance().saveBatch(book(), true) && Cache::sharedInstance().saveBatch(groupList(), true))
            return true;
        std::fprintf(stderr, "the contacts could not be stored\n");
        return false;
    }

    // The bare selects of one text's contacts and groups, decoded, and one
    // bare member count for each of the first groupRows groups (the group
    // rows the list shows count theirs), over copies made in folder on the
    // first run.
    void measureRawSelects(benchmark::State &state, const QString &folder, const QString &query, int groupRows) const
    {
        static std::unique_ptr<RawContacts> rawContacts;
        static std::unique_ptr<RawGroups> rawGroups;
        if (!rawContacts) {
            rawContacts = std::make_unique<RawContacts>(folder + "/raw-contacts.sqlite");
            rawContacts->insertAll(book());
            rawGroups = std::make_unique<RawGroups>(folder + "/raw-groups.sqlite", groupList());
        }
        for (auto _ : state) {
            std::vector<Contact> records = rawContacts->search(query);
            std::vector<ContactGroup> found = rawGroups->search(query);
            long members = 0;
            for (std::size_t i = 0; i < found.size() && i < std::size_t(std::max(groupRows, 0)); ++i)
                members += rawContacts->countGroupMembers(found[i].id);
            benchmark::DoNotOptimize(records.data());
            benchmark::DoNotOptimize(found.data());
            benchmark::DoNotOptimize(members);
            if (records.empty() || found.empty())
                state.SkipWithError("the selects found nothing");
        }
    }
};

} // namespace orvanta::bench

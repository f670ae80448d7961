// The recipients header offscreen over 20,000 stored contacts and 300 groups:
// one contact search after a pause in typing (the contacts and groups found,
// named contacts first, the rows made and laid out in the popover under the
// field), for a one-letter and a three-letter text, beside the bare SQLite
// selects of the same rows, decoded into the same values, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RawContacts.h"
#include "RawGroups.h"
#include "RecipientsHeader.h"
#include "WebBench.h"

#include "compose/DraftRecipientsView.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"

#include "Base/Store/Cache.h"
#include "Base/Store/TextFolding.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactPatchLevel.h"
#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

const long contactCount = bench::benchSize(20000, 1000);
const long groupCount = bench::benchSize(300, 30);
// One letter finds about a seventh of the book, three letters a twentieth.
const QString queries[] = { QStringLiteral("k"), QStringLiteral("kir") };

std::vector<Contact> recipientBook()
{
    static const char *givens[] = { "Ada", "Ben", "Cem", "Dora", "Elena", "Farid", "Grace", "Hugo", "Ines", "Jonas",
        "Kira", "Liam", "Maya", "Nils", "Olga", "Pablo", "Quinn", "Rosa", "Sami", "Tara" };
    static const char *families[] = { "Novak", "Okafor", "Kowalski", "Murphy", "Reyes", "Eriksen", "Moreau", "Nguyen",
        "Berger", "Rossi", "Haddad", "Kim", "Patel", "Tanaka", "Ivanova", "Weber", "Garcia", "Schmidt", "Ali", "Lund" };
    std::vector<Contact> book;
    book.reserve(std::size_t(contactCount));
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (long i = 0; i < contactCount; ++i) {
        Contact contact;
        contact.type = ContactType::personal;
        contact.patchLevel = patchLevel(ContactType::personal);
        contact.givenName = QString::fromLatin1(givens[i % 20]);
        contact.familyName = QString::fromLatin1(families[(i / 20) % 20]);
        contact.fullName = contact.givenName + QLatin1Char(' ') + *contact.familyName;
        contact.email = contact.givenName.toLower() + QLatin1Char('.') + contact.familyName->toLower()
            + QString::number(i) + QStringLiteral("@example.invalid");
        contact.id = QStringLiteral("c%1").arg(i);
        contact.groups = { QStringLiteral("g%1").arg(i % groupCount) };
        contact.lastSent = base.addSecs(i);
        book.push_back(std::move(contact));
    }
    return book;
}

std::vector<ContactGroup> recipientGroups()
{
    static const char *words[] = { "Kitchen", "Board", "Kids", "Friends", "Suppliers", "Customers", "Kayak club",
        "Press", "Kirkwall", "Team" };
    std::vector<ContactGroup> groups;
    for (long i = 0; i < groupCount; ++i) {
        ContactGroup group(QString::fromLatin1(words[i % 10]) + QLatin1Char(' ') + QString::number(i));
        group.id = QStringLiteral("g%1").arg(i);
        groups.push_back(std::move(group));
    }
    return groups;
}

DraftRecipientsView *g_header = nullptr;
QString g_folder;

void BM_HeaderSearch(benchmark::State &state)
{
    const QString &query = queries[state.range(0)];
    auto *controller = dynamic_cast<ContactsSuggestionViewController *>(g_header->popover()->contentViewController());
    for (auto _ : state) {
        g_header->searchContacts(query);
        controller->tableView()->layoutSubtreeIfNeeded();
    }
    if (!g_header->popover()->isShown() || controller->query() != query || controller->items().empty())
        state.SkipWithError("the search showed no suggestions");
}

// The two store queries alone, without the rows: where the header's time goes.
void BM_StoreQueries(benchmark::State &state)
{
    const QString &query = queries[state.range(0)];
    for (auto _ : state) {
        std::vector<Contact> contacts = ContactStore::instance().fetch(query, std::nullopt);
        std::vector<ContactGroup> groups = ContactGroupStore::instance().search(query);
        benchmark::DoNotOptimize(contacts.data());
        benchmark::DoNotOptimize(groups.data());
    }
}

void BM_RawSelects(benchmark::State &state)
{
    const QString &query = queries[state.range(0)];
    static std::unique_ptr<bench::RawContacts> contacts;
    static std::unique_ptr<bench::RawGroups> groups;
    if (!contacts) {
        contacts = std::make_unique<bench::RawContacts>(g_folder + "/raw-contacts.sqlite");
        contacts->insertAll(recipientBook());
        groups = std::make_unique<bench::RawGroups>(g_folder + "/raw-groups.sqlite", recipientGroups());
    }
    for (auto _ : state) {
        std::vector<Contact> records = contacts->search(query);
        std::vector<ContactGroup> found = groups->search(query);
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(found.data());
        if (records.empty() || found.empty())
            state.SkipWithError("the selects found nothing");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_folder = application.home();
    if (!Cache::sharedInstance().saveBatch(recipientBook(), true)
        || !Cache::sharedInstance().saveBatch(recipientGroups(), true)) {
        std::fprintf(stderr, "the contacts could not be stored\n");
        return 1;
    }
    ContactsSuggestionViewController::registerController();
    QWidget window;
    g_header = bench::showRecipientsHeader(window);
    // The field the user typed in, as a completion request leaves it.
    g_header->toTokenField()->setFocus();
    g_header->completionsForSubstring(*g_header->toTokenField(), queries[0], 0);
    if (!g_header->popover() || g_header->activeTokenField() != g_header->toTokenField()) {
        std::fprintf(stderr, "the header has no suggestion list\n");
        return 1;
    }

    for (const int q : { 0, 1 }) {
        bench::medianOf(benchmark::RegisterBenchmark("header_search", BM_HeaderSearch)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
        bench::medianOf(benchmark::RegisterBenchmark("store_queries", BM_StoreQueries)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
        bench::medianOf(benchmark::RegisterBenchmark("raw_selects", BM_RawSelects)->Arg(q), benchmark::kMillisecond,
            int(bench::benchSize(5, 2)));
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const int q : { 0, 1 }) {
        const std::string arg = "/" + std::to_string(q);
        bench::reportFigure("recipient suggestions for \"" + queries[q].toStdString() + "\" over "
                + std::to_string(contactCount) + " contacts and " + std::to_string(groupCount)
                + " groups, searched and laid out",
            { reporter.figures["header_search" + arg].realTime, "ms" },
            { reporter.figures["raw_selects" + arg].realTime,
                "ms (the bare selects of the same contacts and groups, decoded)" },
            bench::Goal::atMost, 2.00);
    }
    delete g_header;
    return 0;
}

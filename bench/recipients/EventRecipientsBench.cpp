// The event form's recipients row offscreen over 50,000 stored contacts and
// 10,000 groups: the search a pause in typing "kir" runs (both store queries,
// named contacts first, the five suggestions, the list reloaded and laid out
// in the popover under the field), beside the bare SQLite selects of the same
// rows, decoded into the same values, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RawContacts.h"
#include "RawGroups.h"
#include "WebBench.h"
#include "state/StateStore.h"

#include "calendar/CreateEventRecipientsTableCellView.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactPatchLevel.h"
#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

using namespace orvanta;

const long contactCount = bench::benchSize(50000, 1000);
const long groupCount = bench::benchSize(10000, 100);
const QString query = QStringLiteral("kir");

std::vector<Contact> eventBook()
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
        // Every third one unnamed: the order puts the named first.
        if (i % 3 != 0)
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

std::vector<ContactGroup> eventGroups()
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

CreateEventRecipientsTableCellView *g_row = nullptr;
QString g_folder;

void BM_RowSearch(benchmark::State &state)
{
    ContactsSuggestionViewController *controller = g_row->suggestionController();
    for (auto _ : state) {
        g_row->searchContacts(query);
        controller->tableView()->layoutSubtreeIfNeeded();
    }
    if (!g_row->popover()->isShown() || controller->query() != query || controller->items().empty())
        state.SkipWithError("the search showed no suggestions");
}

void BM_RawSelects(benchmark::State &state)
{
    static std::unique_ptr<bench::RawContacts> contacts;
    static std::unique_ptr<bench::RawGroups> groups;
    if (!contacts) {
        contacts = std::make_unique<bench::RawContacts>(g_folder + "/raw-contacts.sqlite");
        contacts->insertAll(eventBook());
        groups = std::make_unique<bench::RawGroups>(g_folder + "/raw-groups.sqlite", eventGroups());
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
    if (!Cache::sharedInstance().saveBatch(eventBook(), true)
        || !Cache::sharedInstance().saveBatch(eventGroups(), true)) {
        std::fprintf(stderr, "the contacts could not be stored\n");
        return 1;
    }
    ContactsSuggestionViewController::registerController();
    QWidget window;
    window.resize(560, 600);
    auto *layout = new QVBoxLayout(&window);
    g_row = new CreateEventRecipientsTableCellView(
        ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
    layout->addWidget(g_row, 0, Qt::AlignTop);
    layout->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
    g_row->tokenField()->setFocus();
    if (!g_row->suggestionController()) {
        std::fprintf(stderr, "the row has no suggestion list\n");
        return 1;
    }

    bench::medianOf(
        benchmark::RegisterBenchmark("row_search", BM_RowSearch), benchmark::kMillisecond, int(bench::benchSize(5, 2)));
    bench::medianOf(benchmark::RegisterBenchmark("raw_selects", BM_RawSelects), benchmark::kMillisecond,
        int(bench::benchSize(5, 2)));
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("event recipient suggestions for \"" + query.toStdString() + "\" over "
            + std::to_string(contactCount) + " contacts and " + std::to_string(groupCount)
            + " groups, searched and laid out",
        { reporter.figures["row_search"].realTime, "ms" },
        { reporter.figures["raw_selects"].realTime, "ms (the bare selects of the same contacts and groups, decoded)" },
        bench::Goal::atMost, 2.00);
    delete g_row;
    return 0;
}

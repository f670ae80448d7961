// The contact resource adaptor over a kit table offscreen and a real
// resource list over the store file (one contact's threads, files, notes and
// tracking), the real thread store asking the service double for what it has
// not stored, the real buses and the virtual clock. The test registers the
// cells, as the contact sidebar will, and leaves some out for the rows that
// get none.
#include "contacts/ResourceDataSourceDelegate.h"

#include "Activity/Activity.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactNote.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "rows/ThreadTableCellView.h"
#include "state/StateStore.h"

#include "support/LogCapture.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using ResourceItem = ResourceDataSourceItem;
using ResourceCase = ResourceDataSourceItem::Case;

// The contact that the notes, the activities and the list in open() are tied to.
// resourceThreadJson writes the same address out inside its message's sender, so the two must be
// changed together or the threads stop belonging to this contact.
const QString resourceContactEmail = QStringLiteral("kira@tailspin.invalid");

// A stored or served thread with one message, whose id is the thread's id with "-m" added. Files
// go on the message, not on the thread. The hour must lie between 0 and 23, or QTime is invalid
// and the date comes out empty.
QJsonObject resourceThreadJson(const QString &id, int hour, const QJsonArray &files = {})
{
    // The same instant fills the message's date and the thread's internal, sort and last-sent
    // dates, so the hour alone places the thread, whichever of them is read.
    const QString date = QDateTime(QDate(2026, 11, 2), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate);
    const QJsonObject message { { "id", id + "-m" }, { "internal", date }, { "from", "Kira <kira@tailspin.invalid>" },
        { "to", QJsonArray { "Me <me@example.com>" } }, { "subject", "About " + id }, { "attachments", files } };
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" }, { "status", "resolved" },
        { "subject", "About " + id }, { "internal", date }, { "sort", date }, { "lastSent", date },
        { "messages", QJsonArray { message } } };
}

// The tests also build a note with an empty body just to report a height: the adaptor matches the
// report by note id, so a second object with the id "n1" stands for the stored one.
ContactNote resourceNote(const QString &id, const QString &body, int hour)
{
    ContactNote note;
    note.id = id;
    note.body = body;
    // The note points at its contact by the hash of the personal contact, not by the address, so
    // it has to be built from the same address the list is configured with.
    note.contact = Contact::withEmail(resourceContactEmail).idHash(ContactType::personal);
    note.created = QDateTime(QDate(2026, 11, 2), QTime(hour, 0), Qt::UTC);
    return note;
}

Activity resourceActivity(const QString &id, ActivityType type, std::optional<QString> threadId, int hour)
{
    Activity activity;
    activity.id = id;
    activity.type = type;
    activity.recipient = resourceContactEmail;
    activity.threadId = std::move(threadId);
    activity.date = QDateTime(QDate(2026, 11, 2), QTime(hour, 0), Qt::UTC);
    return activity;
}

// The activity as the service lists it.
QJsonObject resourceActivityJson(const Activity &activity)
{
    QJsonObject json { { "id", activity.id }, { "type", rawValue(activity.type) },
        { "recipient", activity.recipient.value_or(QString()) }, { "date", activity.date.toString(Qt::ISODateWithMs) },
        { "updated", activity.updatedDate.toString(Qt::ISODateWithMs) } };
    // An activity without a thread is sent without the key at all, so that it reads differently
    // from one whose thread id is an empty string.
    if (activity.threadId)
        json.insert("thread", *activity.threadId);
    return json;
}

// No thread id and an empty thread id are different inputs here. ClicksEmitByKindOfRow passes both
// and expects both to be turned down.
Attachment resourceAttachment(const QString &id, std::optional<QString> threadId)
{
    Attachment attachment;
    attachment.id = id;
    attachment.name = id + QStringLiteral(".pdf");
    attachment.threadId = std::move(threadId);
    return attachment;
}

// Usage events, in one sequence with the bus's events.
class ResourceAnalytics final : public Analytics {
public:
    // The list is borrowed, not owned, and must outlive this object. The state store's observer in
    // SetUp appends to the same list, which is what lets a test compare the order of usage events
    // and bus events.
    explicit ResourceAnalytics(QStringList *seen)
        : Analytics(API::create())
        , m_seen(seen)
    {
    }
    // Nothing is passed on to the base class. Events of other kinds, or without properties, leave
    // no trace in the list, so a test that expects an empty list says nothing about those.
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) override
    {
        if (event == AnalyticsEvent::ContactInteraction && properties)
            *m_seen << QStringLiteral("analytics ") + properties->value(QStringLiteral("segmentType")).toString();
    }

private:
    QStringList *m_seen;
};

// The cells the contact sidebar's table holds; each identifier left out in
// missing is not registered.
void registerResourceCells(const LibraryStores &stores, KitTableView *table, const QStringList &missing = {})
{
    // The factories hold the stores by reference and run when the table wants a new cell, so the
    // stores must outlive the table. TearDown drops the table first for that reason.
    const std::vector<std::pair<QString, std::function<QWidget *()>>> cells {
        { ResourceDataSourceDelegate::threadCell(),
            [&stores] { return ThreadTableCellView::make(stores, ThreadTableCellView::compactIdentifier()); } },
        { ResourceDataSourceDelegate::attachmentCell(),
            [&stores] { return new AttachmentTableCellView(stores.messageStore(), stores.userStore()); } },
        { ResourceDataSourceDelegate::collapsedNoteCell(), [&stores] { return new NotePreviewTableCellView(stores); } },
        { ResourceDataSourceDelegate::expandedNoteCell(), [&stores] { return new NoteTableCellView(stores); } },
        { ResourceDataSourceDelegate::notificationCell(),
            [&stores] { return new NotificationTableCellView(stores.contactStore()); } },
        { ResourceDataSourceDelegate::loadMoreCell(), [] { return new LoadMoreTableCellView; } },
    };
    for (const auto &[identifier, factory] : cells) {
        if (!missing.contains(identifier))
            table->registerCell(identifier, factory);
    }
}

class ResourceAdaptorTest : public ServiceRequestFixture {
protected:
    // Replies and stored rows are all in place before a test calls open(), which starts reading
    // them. The bus is observed last, so what the set-up itself causes is not recorded.
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        stores.make();
        // Signed in for the contact's pages; no mailbox of the user's holds
        // the threads, so nothing is fetched from a mail provider.
        signIn(R"({"id": "u1", "accounts": []})");
        service.allow("POST", "/service/*").reply(200, "{}");
        // Every page of threads comes back empty. The thread rows therefore come from the store,
        // and a click on the load-more row ends the paging.
        service.allow("GET", "/service/v2/threads").reply(200, "[]");
        // The shared activity store's engine makes its first pass when the
        // contact's tracking rows first read the store; the service holds the
        // stored activities, so the pass keeps them.
        const std::vector<Activity> activities { resourceActivity("a1", ActivityType::read, QStringLiteral("t1"), 9),
            resourceActivity("a2", ActivityType::link, QStringLiteral("remote"), 6),
            resourceActivity("a3", ActivityType::attachment, std::nullopt, 5) };
        // What is served is built from the same vector that is saved further down, so the store
        // and the service cannot disagree. Of the three, a1 names a stored thread, a2 one that the
        // service alone has, and a3 none.
        QJsonArray served;
        for (const Activity &activity : activities)
            served.append(resourceActivityJson(activity));
        service.allow("GET", "/service/v1/activities").reply(200, served);
        // The tracking rows' pictures of the reader, as the service draws initials.
        QImage picture(8, 8, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, png, "image/png"));
        // Threads that are not stored, one for each way a request can end: an answer, a 404, a
        // 500, a success whose body is not JSON, and a dropped connection. The tests use the last
        // path part as the activity's thread id.
        service.allow("GET", "/service/v2/threads/remote").reply(200, resourceThreadJson("remote", 7));
        service.allow("GET", "/service/v2/threads/missing").reply(404, R"({"error": "not found"})");
        service.allow("GET", "/service/v2/threads/failing").reply(500, R"({"error": "down"})");
        service.allow("GET", "/service/v2/threads/garbled").reply(HttpReply::raw(200, "<html>not json", "text/html"));
        service.allow("GET", "/service/v2/threads/dropped").reply(HttpReply::drop());

        // The file row comes out of t1's message; no attachment is saved on its own. Its row is
        // then found as "attachment-f1".
        const QJsonArray report { QJsonObject { { "id", "f1" }, { "filename", "report.pdf" },
            { "mime", "application/pdf" }, { "length", 10 }, { "updated", "2026-11-02T09:30:00Z" } } };
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> {
            Thread(resourceThreadJson("t1", 12, report)), Thread(resourceThreadJson("t2", 10)) }));
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(
            std::vector<ContactNote> { resourceNote("n1", "<p>Prefers calls</p><p>before ten</p>", 11),
                resourceNote("n2", "Renewal due in March.", 8) }));
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(activities));

        events.add(
            StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                // The sender is compared with the adaptor's address, and " other" is added when it
                // differs. An expected "threadSelected t1" thus also checks who sent it.
                if (const auto *p = a.payload<StateStoreAction::ThreadSelected>())
                    seen << QStringLiteral("threadSelected %1%2")
                                .arg(p->thread.id, p->sender == adaptorSeen ? QString() : QStringLiteral(" other"));
                else if (const auto *p = a.payload<StateStoreAction::InteractionSelected>())
                    seen << QStringLiteral("interactionSelected %1").arg(p->thread.id);
                else if (const auto *p = a.payload<StateStoreAction::LsbFooterItemSelected>())
                    seen << QStringLiteral("footer %1").arg(p->item == LSBFooterItem::mail ? "mail" : "other");
            }));
    }
    void TearDown() override
    {
        // Observing stops first, so nothing set off by the rest of the teardown is recorded. The
        // adaptor goes before the list and the table it was given. A test may have dropped the
        // adaptor or the table already, which makes these resets do nothing, and the list is null
        // if open() never ran.
        events.dispose();
        adaptor.reset();
        if (list)
            list->cleanup();
        list.reset();
        table.reset();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // The table and its adaptor over the list (rows, when given, stand in for
    // the list's items), as the contact sidebar builds them.
    void open(const QStringList &missing = {}, QSize size = QSize(400, 1200))
    {
        table = std::make_unique<KitTableView>();
        // At the default height every row is in view and so has a cell: two threads, a file, two
        // notes, three tracking rows and load more make 160 + 60 + 160 + 180 + 80 = 640 of 1200
        // points. A smaller size leaves the lower rows without cells, and cellOf then returns null
        // for them.
        table->resize(size);
        registerResourceCells(*stores, table.get(), missing);
        // The list needs the adaptor to be created, so these callbacks must work before the list
        // exists: the mode is then none and the count 0. The row callback has no such guard and
        // relies on the zero count to keep it from being called. All of them capture the fixture,
        // which must outlive the adaptor.
        adaptor = std::make_shared<ResourceDataSourceDelegate>(
            stores->threadStore(), analytics, table.get(),
            [this](qint64 row) { return rows.empty() ? (*list)[row] : rows.at(size_t(row)); },
            [this] { return list ? list->mode() : ResourceDataSourceMode::none; }, [this] { return list; },
            [this] { return rows.empty() ? (list ? list->count() : 0) : qint64(rows.size()); });
        adaptorSeen = adaptor.get();
        // Creating and filling are two steps so that the member is set before any rows arrive; the
        // callbacks above read the list through that member.
        list = ResourceDataSource::create(ResourceDataSourceMode::none, adaptor);
        list->configure(Contact::withEmail(resourceContactEmail), ResourceDataSourceMode::all);
        showActive(table.get());
        // Two threads, the file, two notes, three tracking events and the
        // load-more row.
        ASSERT_TRUE(waitFor([&] { return list->count() == 9 && table->numberOfRows() == 9; }));
        QCoreApplication::processEvents();
    }
    // Puts the given items in the table in place of the list's own; an empty vector goes back to
    // the list. The list itself is not touched, so whatever the adaptor looks up in it still
    // concerns the stored contact's rows.
    void show(std::vector<ResourceItem> items)
    {
        rows = std::move(items);
        table->reloadData();
        QCoreApplication::processEvents();
    }
    // The first row with this identifier, or -1 when there is none. Rows that share an identifier
    // have to be addressed by number, as OddListsStayWhole does.
    int rowOf(const QString &identifier) const
    {
        if (!rows.empty()) {
            for (size_t row = 0; row < rows.size(); ++row) {
                if (rows[row].identifier() == identifier)
                    return int(row);
            }
            return -1;
        }
        return int(list->position(identifier).value_or(-1));
    }
    double heightOf(const QString &identifier) const { return table->rectOfRow(rowOf(identifier)).height(); }
    QWidget *cellOf(const QString &identifier) const { return table->viewAt(0, rowOf(identifier)); }
    // Asks the adaptor what a click would do, side effects included, but goes round the table. An
    // answer of true does not select the row, so a test that needs it selected must do that
    // itself.
    std::optional<bool> select(const QString &identifier)
    {
        return adaptor->shouldSelectRow(table.get(), rowOf(identifier));
    }
    // Runs the clock until the tracking row's request has let the adaptor go.
    bool requestEnded(const std::weak_ptr<ResourceDataSourceDelegate> &weak)
    {
        // Works only once the test has let go of its own pointer, since the weak pointer expires
        // with the last owner. Virtual time has to move along with the event loop, or the
        // request's timers never fire.
        return waitFor([&] {
            clock.advance(100ms);
            QCoreApplication::processEvents();
            return weak.expired();
        });
    }

    QStringList seen;
    // Declared after the list it writes to, so that it is built later and destroyed earlier.
    ResourceAnalytics analytics { &seen };
    ScreenStores stores;
    std::unique_ptr<KitTableView> table;
    std::shared_ptr<ResourceDataSourceDelegate> adaptor;
    // Used for comparing addresses and never dereferenced, so it stays usable after the adaptor is
    // gone and late events can still be checked against their sender.
    const QObject *adaptorSeen = nullptr;
    std::shared_ptr<ResourceDataSource> list;
    // Empty means that the table shows the list's own items.
    std::vector<ResourceItem> rows;
    CompositeDisposable events;
};

} // namespace

TEST_F(ResourceAdaptorTest, EachKindOfRowHasItsHeightAndItsConfiguredCell)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *identifier;
        double height;
        const char *cell;
    };
    const Case cases[] = {
        { "thread-t1", 80, "swipeCompactThreadCell" },
        { "attachment-f1", 60, "attachmentCell" },
        { "contactNote-n1", 80, "collapsedNoteCell" },
        { "actiivty-a1", 60, "notificationCell" },
        { "loadMore", 80, "loadMoreCell" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        // An identifier that is not listed gives -1. Stopping here keeps the checks below from
        // asking about a row that does not exist.
        ASSERT_GE(rowOf(c.identifier), 0);
        EXPECT_EQ(heightOf(c.identifier), c.height);
        EXPECT_EQ(KitTableView::identifier(cellOf(c.identifier)), QString::fromLatin1(c.cell));
        EXPECT_TRUE(dynamic_cast<TableRowView *>(table->rowViewAt(rowOf(c.identifier))));
    }
    auto *thread = dynamic_cast<ThreadTableCellView *>(cellOf("thread-t1"));
    ASSERT_TRUE(thread && thread->item());
    EXPECT_EQ(thread->thread()->id, "t1");
    EXPECT_EQ(thread->item()->sort(), ThreadsDataSourceItemSort::Internal);
    EXPECT_FALSE(thread->allowsSwipeActions());
    auto *file = dynamic_cast<AttachmentTableCellView *>(cellOf("attachment-f1"));
    ASSERT_TRUE(file && file->attachment());
    // The file's JSON carries no thread id; it is taken from the thread that holds the message. A
    // click on the row needs it to find the thread.
    EXPECT_EQ(file->attachment()->threadId, "t1");
    auto *preview = dynamic_cast<NotePreviewTableCellView *>(cellOf("contactNote-n1"));
    ASSERT_TRUE(preview && preview->note());
    EXPECT_EQ(preview->note()->id, "n1");
    auto *tracking = dynamic_cast<NotificationTableCellView *>(cellOf("actiivty-a1"));
    ASSERT_TRUE(tracking && tracking->activity());
    EXPECT_EQ(tracking->activity()->id, "a1");
    EXPECT_FALSE(tracking->timeAgo());
    auto *more = dynamic_cast<LoadMoreTableCellView *>(cellOf("loadMore"));
    ASSERT_TRUE(more);
    // At rest the spinner is hidden. The load-more test checks that a click shows it.
    EXPECT_FALSE(more->activityIndicator()->isVisible());

    show({ ResourceItem::thread(Thread(resourceThreadJson("t1", 12))), ResourceItem::inboxZero() });
    EXPECT_EQ(heightOf("inboxZero"), 20);
    // No cell is registered for this kind, yet the row gets a bare widget rather than none.
    QWidget *empty = cellOf("inboxZero");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->children().isEmpty());
}

TEST_F(ResourceAdaptorTest, ANoteOpensToItsReportedHeightAndKeepsItWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const ContactNote note = resourceNote("n1", QString(), 11);
    const int row = rowOf("contactNote-n1");
    const int below = row + 1;
    QWidget *neighbour = table->viewAt(0, below);
    ASSERT_TRUE(neighbour);
    // Row views are made anew for every row the table lays out from scratch.
    const QPointer<KitRowView> neighbourRow = table->rowViewAt(below);
    // A QPointer turns null when its object is destroyed, so a row view that was thrown away and
    // made anew is noticed even if the new one has the same address.
    const QPointer<KitRowView> noteRow = table->rowViewAt(row);

    struct Step {
        const char *name;
        std::function<void()> act;
        double height;
        const char *cell;
    };
    // Each step starts from the state the one before left. The row goes from 80 to 120, the height
    // of an open note without a report, then to 200 + 40 = 240, back to 80, and to 240 again
    // because closing does not forget the report.
    const Step steps[] = {
        { "opened before any report", [&] { EXPECT_EQ(select("contactNote-n1"), true); }, 120, "expandedNoteCell" },
        { "a report of 200", [&] { adaptor->updateNoteHeight(note, 200); }, 240, "expandedNoteCell" },
        { "closed", [&] { EXPECT_EQ(select("contactNote-n1"), true); }, 80, "collapsedNoteCell" },
        { "opened again", [&] { EXPECT_EQ(select("contactNote-n1"), true); }, 240, "expandedNoteCell" },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(table->rectOfRow(row).height(), step.height);
        // QRect's bottom is top + height - 1, hence the 1: the next row starts exactly where this
        // one ends, without gap or overlap.
        EXPECT_EQ(table->rectOfRow(below).top(), table->rectOfRow(row).bottom() + 1);
        EXPECT_EQ(KitTableView::identifier(table->viewAt(0, row)), QString::fromLatin1(step.cell));
        // Only the note's own cell is made again, in its row.
        EXPECT_EQ(table->viewAt(0, below), neighbour);
        EXPECT_TRUE(neighbourRow && noteRow);
        EXPECT_EQ(table->rowViewAt(below), neighbourRow.data());
    }
    // From here on the name means the cell and hides the fixture's method.
    auto *open = dynamic_cast<NoteTableCellView *>(table->viewAt(0, row));
    ASSERT_TRUE(open && open->note());
    EXPECT_EQ(open->note()->id, "n1");
    EXPECT_EQ(open->delegate(), adaptor.get());
    EXPECT_EQ(adaptor->expandedNotes().value("n1"), true);
    // The map holds the height as reported. The 40 points around it are added when the row is
    // measured, so storing 240 here would count them twice.
    EXPECT_EQ(adaptor->expandedNoteHeightMap(), (QVariantMap { { "n1", 200.0 } }));
}

TEST_F(ResourceAdaptorTest, ReportedHeightsOutsideWhatALayoutHasAreBounded)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const ContactNote note = resourceNote("n1", QString(), 11);
    ASSERT_EQ(select("contactNote-n1"), true);
    struct Case {
        double reported;
        double height;
    };
    // What is not a number, not finite or negative counts as no report and gives 120. Zero is a
    // real report: 0 + 40. From 20000 up the report is capped, so 1e9 also gives 20040. The
    // unusable values come first, while no usable height has been stored for the note.
    const Case cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 120 },
        { std::numeric_limits<double>::infinity(), 120 },
        { -1, 120 },
        { 0, 40 },
        { 20000, 20040 },
        { 1e9, 20040 },
        { 330.5, 370.5 },
    };
    const int last = table->numberOfRows() - 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported);
        adaptor->updateNoteHeight(note, c.reported);
        EXPECT_EQ(adaptor->heightOfRow(table.get(), rowOf("contactNote-n1")), c.height);
        // Every row still lies under the one before it.
        double top = 0;
        for (int row = 0; row <= last; ++row)
            top += *adaptor->heightOfRow(table.get(), row);
        // The table's rectangles are in whole points while a row may be 370.5 high, so the sum and
        // the last row's end may differ by up to a point.
        EXPECT_NEAR(table->rectOfRow(last).bottom() + 1, top, 1.0);
    }
    // The map is read and replaced as a copy.
    QVariantMap heights = adaptor->expandedNoteHeightMap();
    heights.insert("n1", 60.0);
    EXPECT_EQ(adaptor->heightOfRow(table.get(), rowOf("contactNote-n1")), 370.5);
    // The new map replaces the old one whole: n1 becomes 60 + 40 = 100. A value that is not a
    // number is left out instead of being read as zero, which would give n2 a row of 40 points
    // when opened.
    adaptor->setExpandedNoteHeightMap(QVariantMap { { "n1", 60.0 }, { "n2", QStringLiteral("tall") } });
    EXPECT_EQ(adaptor->heightOfRow(table.get(), rowOf("contactNote-n1")), 100);
    EXPECT_FALSE(adaptor->expandedNoteHeight().contains("n2"));
}

TEST_F(ResourceAdaptorTest, AReportedHeightRemeasuresOnlyItsListedRow)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(select("contactNote-n2"), true);
    QCoreApplication::processEvents();
    auto *opened = dynamic_cast<NoteTableCellView *>(cellOf("contactNote-n2"));
    ASSERT_TRUE(opened);
    // A reload would configure the cell again, texts and all.
    opened->nameLabel()->setFullText(QStringLiteral("as shown"));
    // This row lies above n2, so n2's growth from 120 to 340 must leave it where it is. A row
    // below would move.
    const QRect before = table->rectOfRow(rowOf("contactNote-n1"));

    adaptor->updateNoteHeight(resourceNote("n2", QString(), 8), 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(heightOf("contactNote-n2"), 340);
    EXPECT_EQ(cellOf("contactNote-n2"), opened);
    EXPECT_EQ(opened->nameLabel()->fullText(), "as shown") << "re-measured, not reloaded";
    EXPECT_EQ(table->rectOfRow(rowOf("contactNote-n1")), before);

    // A note not listed: kept for when it is, nothing in the table changes.
    adaptor->updateNoteHeight(resourceNote("elsewhere", QString(), 8), 90);
    // The report is stored under its id even though no row shows the note.
    EXPECT_EQ(adaptor->expandedNoteHeight().value("elsewhere"), 90);
    EXPECT_EQ(heightOf("contactNote-n2"), 340);
    EXPECT_EQ(opened->nameLabel()->fullText(), "as shown");
    // A collapsed note's report waits for it to open.
    adaptor->updateNoteHeight(resourceNote("n1", QString(), 11), 50);
    EXPECT_EQ(heightOf("contactNote-n1"), 80);
    ASSERT_EQ(select("contactNote-n1"), true);
    // The report made while the note was closed is used as soon as it opens: 50 + 40.
    EXPECT_EQ(heightOf("contactNote-n1"), 90);
}

TEST_F(ResourceAdaptorTest, TheCollapseButtonFlipsItsNoteAndLeavesTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(select("contactNote-n1"), true);
    QCoreApplication::processEvents();
    auto *opened = dynamic_cast<NoteTableCellView *>(cellOf("contactNote-n1"));
    ASSERT_TRUE(opened);
    // Another row is selected as a marker. Closing the note through its button must neither move
    // the selection to the note nor clear it.
    table->selectRowIndexes({ rowOf("thread-t2") }, false);
    seen.clear();

    click(opened->collapseButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(heightOf("contactNote-n1"), 80);
    EXPECT_EQ(KitTableView::identifier(cellOf("contactNote-n1")), "collapsedNoteCell");
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { rowOf("thread-t2") });
    EXPECT_TRUE(seen.isEmpty());

    // A cell the table no longer holds finds row -1: the selection goes,
    // nothing else changes.
    NoteTableCellView stray(*stores);
    stray.configure(resourceNote("n2", QString(), 8), adaptor.get());
    // A copy from before the click. Flipping n2 would change its entry, so comparing the whole
    // maps catches it.
    const QHash<QString, bool> expanded = adaptor->expandedNotes();
    stray.collapseButton()->click();
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_EQ(adaptor->expandedNotes(), expanded);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ResourceAdaptorTest, ClicksEmitByKindOfRow)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *name;
        std::vector<ResourceItem> rows; // none: the list's own
        const char *identifier;
        std::optional<bool> result;
        QStringList events;
    };
    // The order within each list counts. A thread row reports its use before it switches the
    // footer and opens the thread, while a tracking row reports no use and sends a different
    // action. Inbox zero may be selected but emits nothing, so the answer and the events have to
    // be checked apart.
    const Case cases[] = {
        { "a thread", {}, "thread-t2", true, { "analytics mail", "footer mail", "interactionSelected t2" } },
        { "a tracking row of a stored thread", {}, "actiivty-a1", true, { "footer mail", "threadSelected t1" } },
        { "a tracking row without a thread", {}, "actiivty-a3", false, {} },
        { "a file without a thread", { ResourceItem::attachment(resourceAttachment("loose", std::nullopt)) },
            "attachment-loose", false, {} },
        { "a file with an empty thread id", { ResourceItem::attachment(resourceAttachment("blank", QString())) },
            "attachment-blank", false, {} },
        { "inbox zero", { ResourceItem::inboxZero() }, "inboxZero", true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.rows);
        seen.clear();
        EXPECT_EQ(select(c.identifier), c.result);
        // Emitted during the click itself.
        EXPECT_EQ(seen, c.events);
        // A second is well past the wait before a file's thread is looked up, so an event put off
        // in that way would show up here.
        clock.advance(1s);
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, c.events) << "and nothing later";
    }

    // Row -1 clears the selection.
    show({});
    table->selectRowIndexes({ 1 }, false);
    seen.clear();
    EXPECT_EQ(adaptor->shouldSelectRow(table.get(), -1), false);
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_TRUE(seen.isEmpty());

    // A real click selects the row it opens; typing selects nothing.
    click(table->viewport(), table->rectOfRow(rowOf("thread-t1")).center());
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { rowOf("thread-t1") });
    table->deselectAll();
    table->setFocus();
    // Thread subjects begin with this word, so there is something to match; the selection stays
    // empty because the adaptor gives the table no text to search by.
    type(table.get(), QStringLiteral("About"));
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_EQ(adaptor->typeSelectString(table.get(), 0, rowOf("thread-t1")), QString());
}

TEST_F(ResourceAdaptorTest, AFileOpensItsStoredThreadAfterTheLookupWait)
{
    ASSERT_NO_FATAL_FAILURE(open());
    seen.clear();
    // The answer comes before the lookup, so true means that there is a thread id to look for, not
    // that the thread was found.
    EXPECT_EQ(select("attachment-f1"), true);
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(0.25);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty()) << "not before the wait";
    // The two advances make 0.35 seconds, which puts the wait above 0.25 and at most at 0.35. The
    // waitFor after it lets the store's answer through the event loop.
    clock.advance(0.1);
    EXPECT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "interactionSelected t1" }));

    // A file of a thread not stored is selected and opens nothing; the
    // lookup runs on after its table has gone.
    show({ ResourceItem::attachment(resourceAttachment("other", QStringLiteral("unstored"))),
        ResourceItem::attachment(resourceAttachment("again", QStringLiteral("t2"))) });
    seen.clear();
    EXPECT_EQ(select("attachment-other"), true);
    // The second click is the witness: its events show that the lookups have run, and the exact
    // comparison below then shows that the first click added none. Without it the test could pass
    // by looking too early.
    EXPECT_EQ(select("attachment-again"), true);
    adaptor.reset();
    table.reset();
    clock.advance(0.5);
    EXPECT_TRUE(waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "interactionSelected t2" }));
}

TEST_F(ResourceAdaptorTest, ATrackingRowsThreadOnlyTheServiceHasOpensWhenItArrives)
{
    ASSERT_NO_FATAL_FAILURE(open());
    seen.clear();
    EXPECT_EQ(select("actiivty-a2"), true);
    EXPECT_TRUE(seen.isEmpty()) << "asked of the service";
    // The request holds the adaptor, its sender, until it ends.
    const std::weak_ptr<ResourceDataSourceDelegate> weak = adaptor;
    // With the fixture's pointer gone, the request is the last owner, and the weak pointer's
    // expiry marks the request's end.
    adaptor.reset();
    table.reset();
    ASSERT_TRUE(requestEnded(weak));
    // The bus hands the events on from its own delivery, which may come after.
    EXPECT_TRUE(waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (QStringList { "footer mail", "threadSelected remote" }));
    // Exactly one request for the thread: the adaptor neither asks twice nor tries again after the
    // answer.
    int asked = 0;
    for (const HttpRequest &request : service.requests())
        asked += request.path == "/service/v2/threads/remote" ? 1 : 0;
    EXPECT_EQ(asked, 1);
}

TEST_F(ResourceAdaptorTest, AFailedRequestForATrackingRowsThreadOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The service client reports what failed; an answer it cannot read is
    // the request's failure alone.
    const std::pair<const char *, bool> cases[]
        = { { "missing", true }, { "failing", true }, { "garbled", false }, { "dropped", true } };
    for (const auto &[id, reported] : cases) {
        SCOPED_TRACE(id);
        // Built only for the cases that log something, and kept for the whole pass through the
        // loop so that it covers the request from start to end.
        std::optional<ExpectLog> warned;
        if (reported)
            warned.emplace(QStringLiteral("orvanta.system"), QString());
        show({ ResourceItem::activity(resourceActivity("x", ActivityType::read, QString::fromLatin1(id), 9)) });
        // Selected by hand, because select() leaves the table's selection alone. The check at the
        // end needs a selection that a failure could have cleared.
        table->selectRowIndexes({ 0 }, false);
        seen.clear();
        EXPECT_EQ(select("actiivty-x"), true);
        // One owner is the fixture, the other the pending request. Another copy of the pointer
        // kept in this test would upset both this count and the wait for 1 below.
        EXPECT_EQ(adaptor.use_count(), 2) << "held by the request";
        // The hold ends with the request.
        EXPECT_TRUE(waitFor([&] {
            clock.advance(100ms);
            QCoreApplication::processEvents();
            return adaptor.use_count() == 1;
        }));
        EXPECT_TRUE(seen.isEmpty());
        EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 0 }) << "the row stays selected";
    }
}

TEST_F(ResourceAdaptorTest, LoadMoreAsksForTheNextPageAndShowsItsBusyLookOnlyWithACell)
{
    // The load-more row starts at 560 points, far below a view of 200, so it has no cell. The
    // click must still ask for the page.
    ASSERT_NO_FATAL_FAILURE(open({}, QSize(400, 200)));
    const int more = rowOf("loadMore");
    ASSERT_EQ(table->viewAt(0, more), nullptr) << "out of view";
    // Counts just the thread requests that carry an address, so other requests for threads to the
    // same path do not disturb the numbers.
    const auto pages = [&] {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == "/service/v2/threads" && request.hasQueryItem("email") ? 1 : 0;
        return count;
    };
    seen.clear();
    EXPECT_EQ(adaptor->shouldSelectRow(table.get(), more), false);
    ASSERT_TRUE(waitFor([&] { return pages() == 1; }));
    // The empty page ends the paging: the row goes.
    ASSERT_TRUE(waitFor([&] { return rowOf("loadMore") < 0; }));

    // The list has dropped its own load-more row by now, so one is put in by hand. The click still
    // reaches the real list, which sends the second request.
    show({ ResourceItem::thread(Thread(resourceThreadJson("t1", 12))), ResourceItem::loadMore() });
    auto *cell = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, 1));
    ASSERT_TRUE(cell);
    // Row rectangles are measured from the top of the content and clicks from the top of the
    // viewport, so the scroll offset is taken off first.
    click(table->viewport(), table->rectOfRow(1).translated(0, -table->verticalScrollBar()->value()).center());
    EXPECT_TRUE(cell->activityIndicator()->isVisible());
    EXPECT_TRUE(table->selectedRowIndexes().empty()) << "never selected";
    EXPECT_TRUE(waitFor([&] { return pages() == 2; }));
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(ResourceAdaptorTest, ATableWithoutACellsRegistrationGivesThoseRowsNone)
{
    const QStringList all { ResourceDataSourceDelegate::threadCell(), ResourceDataSourceDelegate::attachmentCell(),
        ResourceDataSourceDelegate::collapsedNoteCell(), ResourceDataSourceDelegate::expandedNoteCell(),
        ResourceDataSourceDelegate::notificationCell(), ResourceDataSourceDelegate::loadMoreCell() };
    // Set up before open(), because the table asks for its cells, and the adaptor warns, while it
    // is first laid out.
    ExpectLog warned(QStringLiteral("orvanta.system"), QStringLiteral("notificationCell"));
    ASSERT_NO_FATAL_FAILURE(open(all));
    for (const char *identifier : { "thread-t1", "attachment-f1", "contactNote-n1", "actiivty-a1" }) {
        SCOPED_TRACE(identifier);
        EXPECT_EQ(adaptor->viewFor(table.get(), 0, rowOf(identifier)), nullptr);
    }
    // An open note uses a different identifier from a closed one, so it is a case of its own.
    ASSERT_EQ(select("contactNote-n1"), true);
    EXPECT_EQ(adaptor->viewFor(table.get(), 0, rowOf("contactNote-n1")), nullptr) << "opened";
    // Load more falls back to a bare widget where the other kinds return null. The adaptor is
    // called directly, so no table takes the widget over and the test has to delete it.
    std::unique_ptr<QWidget> empty(adaptor->viewFor(table.get(), 0, rowOf("loadMore")));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(dynamic_cast<LoadMoreTableCellView *>(empty.get()));
    EXPECT_TRUE(empty->children().isEmpty());
    // A cell of another class under an identifier is not taken for it.
    KitTableView other;
    other.registerCell(
        ResourceDataSourceDelegate::notificationCell(), [this] { return new NotePreviewTableCellView(*stores); });
    other.registerCell(ResourceDataSourceDelegate::threadCell(), [] { return new LoadMoreTableCellView; });
    EXPECT_EQ(adaptor->viewFor(&other, 0, rowOf("actiivty-a1")), nullptr);
    EXPECT_EQ(adaptor->viewFor(&other, 0, rowOf("thread-t1")), nullptr);
    // Each refused cell was made once and went back to the table's pool, so it is neither leaked
    // nor made again on the next request.
    EXPECT_EQ(other.cellCount(), 2) << "given back for reuse";
}

TEST_F(ResourceAdaptorTest, OddListsStayWhole)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Two rows of one note follow one entry.
    const ContactNote twin = resourceNote("twin", "Twice listed", 3);
    show({ ResourceItem::contactNote(twin), ResourceItem::contactNote(twin) });
    // Both rows have the same identifier and rowOf would find the first, so rows are given by
    // number from here on.
    ASSERT_EQ(adaptor->shouldSelectRow(table.get(), 1), true);
    EXPECT_EQ(table->rectOfRow(1).height(), 120);
    EXPECT_EQ(adaptor->heightOfRow(table.get(), 0), 120) << "the other row reads the same entry";
    EXPECT_EQ(table->rectOfRow(0).height(), 80) << "and is measured again only when asked";

    // Ten thousand rows of every kind, one with an id thousands of characters long.
    const QString longId(5000, QChar('n'));
    std::vector<ResourceItem> many;
    for (int i = 0; i < 10000; ++i) {
        const QString id = QString::number(i);
        // The remainder sets the kind, so each of the four has 2500 rows. Row 2 is the first note
        // and gets the long id.
        switch (i % 4) {
        case 0:
            many.push_back(ResourceItem::thread(Thread(resourceThreadJson("t" + id, 1))));
            break;
        case 1:
            many.push_back(ResourceItem::attachment(resourceAttachment("f" + id, "t" + id)));
            break;
        case 2:
            many.push_back(ResourceItem::contactNote(resourceNote(i == 2 ? longId : "n" + id, "Note " + id, 1)));
            break;
        default:
            many.push_back(ResourceItem::activity(resourceActivity("a" + id, ActivityType::read, std::nullopt, 1)));
        }
    }
    show(std::move(many));
    EXPECT_EQ(table->numberOfRows(), 10000);
    // One round of the four kinds is 280 points high, and 2500 rounds make 700000.
    EXPECT_EQ(table->rectOfRow(9999).bottom() + 1, 2500 * (80 + 60 + 80 + 60));
    ASSERT_EQ(adaptor->shouldSelectRow(table.get(), 2), true);
    // The report is stored and capped at 20000, so the adaptor answers 20040, while the table
    // keeps the 120 it measured when the note opened.
    adaptor->updateNoteHeight(resourceNote(longId, QString(), 1), 1e9);
    EXPECT_EQ(adaptor->heightOfRow(table.get(), 2), 20040);
    // The list model is searched for the note, which it does not hold: the
    // table is not asked to measure again.
    EXPECT_EQ(table->rectOfRow(2).height(), 120);
    // 9998 leaves 2 when divided by 4, so this is a note row. It has no cell until it is scrolled
    // into view.
    table->scrollRowToVisible(9998);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dynamic_cast<NotePreviewTableCellView *>(table->viewAt(0, 9998)));
}

} // namespace orvanta::test

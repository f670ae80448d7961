/*
 * Publishes draft store events and checks what composers make of them: locking, the send button's
 * text, error lines, inline images, file tiles, progress and alerts. Events go through the shared
 * store's stream, so they reach a composer the way the store's own would, and the results are read
 * from its widgets, its page or the requests the service double recorded. Events about a draft
 * count only for the composer holding that draft, while progress and upload errors carry no draft
 * and concern every composer. Cases therefore load a draft first and build their events from
 * copies of it.
 */
#include "app/compose/ComposeFilesFixture.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/ProgressIndicator.h"

#include "Base/Network/APIError.h"
#include "Drafts/DraftStoreAction.h"
#include "Mail/Records/Attachment.h"

#include "support/widgets/ModalDialogs.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>

#include <cmath>

namespace orvanta::test {
namespace {

using StoreEvent = APIStoreAction<Draft, DraftStoreAction>;

class ComposeStoreEventsTest : public ComposeFilesFixture {
protected:
    void SetUp() override
    {
        ComposeFilesFixture::SetUp();
        // A send error makes the composer post here; sendErrorsTracked() reads those bodies back.
        service.allow("POST", "/service/v1/analytics/track");
    }
    // Through the store's stream, as the store publishes.
    void publish(const StoreEvent &event)
    {
        DraftStore::sharedInstance().emit(event);
        // Cases assert right after publish(), so the settling is done here once for all of them.
        settle();
    }
    // Send errors travel this way too: to the stream a failed send is a completed event whose
    // action holds the error.
    void publish(const DraftStoreAction &action) { publish(StoreEvent::completed(action)); }
    // Works on a value copy, so an event can say Sending or Failed while the caller's draft keeps
    // its status for the next step.
    Draft copyOf(const Draft &draft, DraftStatus status = DraftStatus::Draft)
    {
        Draft copy = draft;
        copy.status = status;
        return copy;
    }
    static QString lineText(const QLabel *label)
    {
        // An elided label may display a shortened text, so its full text is compared; for a plain
        // QLabel the cast gives null and text() is used.
        const auto *elided = dynamic_cast<const ElidedLabel *>(label);
        return elided ? elided->fullText() : label->text();
    }
    // The "Send Error" values the service was sent, in order.
    QStringList sendErrorsTracked() const
    {
        // Rescans the whole request log on each call, so the result only grows during a case;
        // callers remember the earlier size and look past it. A body that is not a JSON object
        // parses to an empty one, has no matching name and is skipped.
        QStringList values;
        for (const HttpRequest &request : service.requests()) {
            if (request.path != QLatin1String("/service/v1/analytics/track"))
                continue;
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (body.value(QLatin1String("name")) == QLatin1String("Sending Error"))
                values
                    << body.value(QLatin1String("properties")).toObject().value(QLatin1String("Send Error")).toString();
        }
        return values;
    }
    // The two flags pick the path an added file takes: inline goes to an image's source, cloud to
    // a card in the page, neither to a tile in the strip. The name follows from the id, so "f1"
    // becomes "f1.pdf".
    static std::shared_ptr<Attachment> upload(const QString &id, bool inline_, bool cloud, const QString &cloudUrl = {})
    {
        auto attachment = std::make_shared<Attachment>();
        attachment->id = id;
        attachment->name = id + QStringLiteral(".pdf");
        attachment->inline_ = inline_;
        attachment->cloud = cloud;
        attachment->cloudUrl = cloudUrl;
        return attachment;
    }
};

TEST_F(ComposeStoreEventsTest, TheDraftsOwnEventsChangeTheComposerAndOthersAreIgnored)
{
    auto draft = loadFilesDraft();
    const Draft other = [] {
        Draft d;
        d.id = QStringLiteral("someone-else");
        return d;
    }();
    // Another draft's events: nothing.
    for (const StoreEvent &event : { StoreEvent::created(other), StoreEvent::updated(other), StoreEvent::deleted(other),
             StoreEvent::completed(DraftStoreAction::sending(other)), StoreEvent::cleared() })
        publish(event);
    // Compares pointers, not contents: even an equal copy put in the draft's place would fail
    // here.
    EXPECT_EQ(composer->draft(), draft);
    EXPECT_TRUE(composer->enabled());

    // created: new, a copy of the store's.
    Draft stored = *draft;
    stored.subject = QStringLiteral("From the store");
    publish(StoreEvent::created(stored));
    EXPECT_TRUE(composer->isNew());
    // From here on the composer no longer holds the object the case loaded, so the later events
    // are built from the stored copy instead.
    ASSERT_NE(composer->draft(), draft);
    EXPECT_EQ(composer->draft()->subject, QStringLiteral("From the store"));

    // updated: the draft and the strip.
    stored.attachments = { upload(QStringLiteral("f1"), false, false) };
    publish(StoreEvent::updated(stored));
    EXPECT_EQ(composer->attachmentCollectionView()->content().size(), 1);

    // sending: locked; unscheduled: the send state again.
    publish(DraftStoreAction::sending(copyOf(stored, DraftStatus::Sending)));
    EXPECT_FALSE(composer->enabled());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Sending..."));
    publish(DraftStoreAction::unscheduled(copyOf(stored)));
    EXPECT_TRUE(composer->enabled());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send"));

    // In the reading pane sent changes nothing, scheduled shows the state.
    const std::shared_ptr<Draft> held = composer->draft();
    publish(DraftStoreAction::sent(copyOf(stored, DraftStatus::Sending), Message(), false));
    EXPECT_EQ(composer->draft(), held);
    Draft scheduled = copyOf(stored, DraftStatus::Scheduled);
    // Counted from the fixture's clock, not the machine's, so that the date lies ahead in the time
    // the composer sees.
    scheduled.scheduledDate = clock->currentDateTime().addDays(1);
    publish(DraftStoreAction::scheduled(scheduled));
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send Now"));
    EXPECT_TRUE(window.isVisible());

    // stillAttaching reaches it whatever its draft.
    publish(DraftStoreAction::stillAttaching());
    EXPECT_EQ(lineText(composer->errorLabel()), QStringLiteral("Still attaching files, please wait and try again!"));

    // deleted: no draft; the reading pane stays open; later events find none.
    publish(StoreEvent::deleted(stored));
    EXPECT_EQ(composer->draft(), nullptr);
    EXPECT_TRUE(window.isVisible());
    // Same id as the draft just deleted: a late update must not bring it back.
    publish(StoreEvent::updated(stored));
    EXPECT_EQ(composer->draft(), nullptr);
    // Upload progress still reaches it.
    publish(DraftStoreAction::attachmentProgress(0.5));
    EXPECT_EQ(composer->progressIndicator()->doubleValue(), 0.5);
}

TEST_F(ComposeStoreEventsTest, InTheComposeWindowSentScheduledAndDeletedCloseIt)
{
    struct Row {
        const char *name;
        // A function rather than a finished event, because each pass of the loop makes its own
        // draft and the event must carry that one.
        std::function<StoreEvent(const Draft &)> event;
        bool closes;
    };
    const Row rows[] = {
        { "sent", [](const Draft &d) { return StoreEvent::completed(DraftStoreAction::sent(d, Message(), true)); },
            true },
        { "scheduled", [](const Draft &d) { return StoreEvent::completed(DraftStoreAction::scheduled(d)); }, true },
        { "deleted", [](const Draft &d) { return StoreEvent::deleted(d); }, true },
        { "unscheduled", [](const Draft &d) { return StoreEvent::completed(DraftStoreAction::unscheduled(d)); },
            false },
    };
    for (const Row &row : rows) {
        // A new composer and host for each row, since most rows close theirs. The layout makes the
        // host the composer's parent, so it is destroyed with the host at the end of the pass.
        auto *windowed = ComposeDraftView::create(*stores);
        QWidget host;
        new QVBoxLayout(&host);
        host.layout()->addWidget(windowed);
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = filesDraftId;
        windowed->load(draft, true);
        host.show();
        settle();
        // Without this check a host that never appeared would satisfy every row that expects
        // closing.
        ASSERT_TRUE(host.isVisible());
        publish(row.event(*draft));
        // The unscheduled row is the counter-example: its host has to stay visible.
        EXPECT_EQ(!host.isVisible(), row.closes) << row.name;
    }
}

TEST_F(ComposeStoreEventsTest, ASendErrorShowsItsTextAndTracksEachServiceText)
{
    auto draft = loadFilesDraft();
    struct Row {
        const char *name;
        Error error;
        QString shown;
        QStringList tracked;
    };
    const APIError plainRefusal = APIError::badRequest(QJsonObject { { "message", "Refused" } });
    // A JSON object is walked in key order: a, b, c. The number under b is skipped, both texts are
    // tracked, and the last one, "Second", is the one shown.
    const APIError two = APIError::badRequest(
        QJsonObject { { "errors", QJsonObject { { "a", "First <b>problem</b>" }, { "b", 7 }, { "c", "Second" } } } });
    // Keys run from k00000 to k09999, all holding numbers. With no text among them, the error's
    // own message is shown and nothing is tracked, however many entries there are.
    QJsonObject many;
    for (int i = 0; i < 10000; ++i)
        many.insert(QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0')), i);
    const APIError numbers = APIError::badRequest(QJsonObject { { "errors", many } });
    // The entries are texts, but in a list instead of an object, so they are not used and the
    // general message stands.
    const APIError notADictionary = APIError::badRequest(QJsonObject { { "errors", QJsonArray { "x", "y" } } });
    const Row rows[] = {
        { "offline", Error(APIError::offline()), APIError::offline().displayMessage(),
            { APIError::offline().description() } },
        { "bad request without errors", Error(plainRefusal), plainRefusal.displayMessage(), {} },
        { "two texts", Error(two), QStringLiteral("Second"),
            { QStringLiteral("First <b>problem</b>"), QStringLiteral("Second") } },
        { "ten thousand numbers", Error(numbers), numbers.displayMessage(), {} },
        { "a list", Error(notADictionary), notADictionary.displayMessage(), {} },
    };
    for (const Row &row : rows) {
        // Locks the composer again for each row; otherwise the enabled check below would hold
        // without the error having done anything.
        publish(DraftStoreAction::sending(copyOf(*draft, DraftStatus::Sending)));
        // Earlier rows stay in the log. With one text from the offline row and two from the third,
        // the fourth row starts at 3, and mid(3) must be empty.
        const int before = sendErrorsTracked().size();
        publish(DraftStoreAction::sendingError(copyOf(*draft, DraftStatus::Failed), row.error));
        EXPECT_TRUE(composer->enabled()) << row.name;
        EXPECT_FALSE(composer->errorView()->isHidden()) << row.name;
        EXPECT_EQ(lineText(composer->errorLabel()), row.shown) << row.name;
        // Plain text keeps the <b> in a service's message as characters instead of formatting.
        EXPECT_EQ(composer->errorLabel()->textFormat(), Qt::PlainText);
        // Tracking reaches the service some time later. Expected texts can be waited for, but an
        // absence cannot, so rows without any allow half a second for a stray request.
        if (!row.tracked.isEmpty())
            EXPECT_TRUE(waitFor([&] { return sendErrorsTracked().size() >= before + row.tracked.size(); })) << row.name;
        else
            pass(0.5);
        EXPECT_EQ(sendErrorsTracked().mid(before), row.tracked) << row.name;
    }
}

TEST_F(ComposeStoreEventsTest, AnAddedFileBecomesACardAnInlineSourceOrATileOnce)
{
    auto draft = loadFilesDraft();
    // Puts two images in the page, both with the source photo.png. cloneNode copies the id as
    // well, so the second is given its own, or the lookups by id would find only the first.
    inPage(QStringLiteral("(function(){var c=document.getElementById('ov-content');var i=document.createElement('img');"
                          "i.id='ov-inline-id-img1';i.setAttribute('src','photo.png');c.appendChild(i);"
                          "var j=i.cloneNode();j.id='ov-inline-id-img2';c.appendChild(j);return 1;})()"));
    // getAttribute returns the source as written, not resolved against the page's address, so it
    // can be compared with the literal strings.
    const auto source = [&](const QString &id) {
        return inPage(QStringLiteral("document.getElementById('ov-inline-id-%1').getAttribute('src')").arg(id))
            .toString();
    };
    publish(DraftStoreAction::attachmentAdded(
        *draft, upload(QStringLiteral("img1"), true, false, QStringLiteral("https://files.example/img1.png"))));
    EXPECT_TRUE(
        waitFor([&] { return source(QStringLiteral("img1")) == QStringLiteral("https://files.example/img1.png"); }));
    // Only a web address replaces the local copy.
    publish(DraftStoreAction::attachmentAdded(
        *draft, upload(QStringLiteral("img2"), true, false, QStringLiteral("javascript:x"))));
    // The page has no image with this id. The file must be dropped, not turned into a tile, which
    // the empty strip below confirms.
    publish(DraftStoreAction::attachmentAdded(
        *draft, upload(QStringLiteral("gone"), true, false, QStringLiteral("https://x.example/a"))));
    pass(0.1);
    EXPECT_EQ(source(QStringLiteral("img2")), QStringLiteral("photo.png"));
    EXPECT_TRUE(composer->attachmentCollectionView()->content().isEmpty());

    // A cloud file: its card.
    publish(DraftStoreAction::attachmentAdded(
        *draft, upload(QStringLiteral("cloud1"), false, true, QStringLiteral("https://files.example/c"))));
    EXPECT_TRUE(waitFor(
        [&] { return inPage(QStringLiteral("!!document.getElementById('data-ov-attachment-id-cloud1')")).toBool(); }));

    // A plain file: a tile, once however often it is announced.
    const auto file = upload(QStringLiteral("f1"), false, false);
    publish(DraftStoreAction::attachmentAdded(*draft, file));
    // A separate object with the same id, so the repeat has to be recognised by id; comparing
    // pointers would let a second tile through.
    publish(DraftStoreAction::attachmentAdded(*draft, upload(QStringLiteral("f1"), false, false)));
    EXPECT_EQ(composer->draft()->attachments.size(), 1);
    EXPECT_EQ(composer->attachmentCollectionView()->content().size(), 1);
}

TEST_F(ComposeStoreEventsTest, ProgressAndUploadErrorsReachEveryComposer)
{
    loadFilesDraft();
    // A second composer, without a draft and in no window on screen.
    std::unique_ptr<ComposeDraftView> second(ComposeDraftView::create(*stores));
    // Reads both bars together, so one expectation shows that neither composer was left out.
    const auto bars = [&] {
        return std::make_pair(composer->progressIndicator()->doubleValue(), second->progressIndicator()->doubleValue());
    };
    publish(DraftStoreAction::attachmentProgress(0.5));
    EXPECT_EQ(bars(), std::make_pair(0.5, 0.5));
    EXPECT_FALSE(composer->progressIndicator()->isHidden());
    EXPECT_FALSE(composer->progressIndicator()->isIndeterminate());
    // Not a number: ignored; past the end: done.
    publish(DraftStoreAction::attachmentProgress(std::nan("")));
    EXPECT_EQ(bars(), std::make_pair(0.5, 0.5));
    publish(DraftStoreAction::attachmentProgress(7));
    EXPECT_EQ(bars(), std::make_pair(0.0, 0.0));
    // The bar does not hide at once, so each poll lets another 0.05 seconds pass until it is gone
    // and the attachment button is back.
    EXPECT_TRUE(waitFor([&] {
        pass(0.05);
        return composer->progressIndicator()->isHidden() && !composer->attachmentButton()->isHidden();
    }));

    // An upload error: each composer its alert, the one on screen at once,
    // the other after a second.
    QStringList shown;
    // Handles one dialog per call, so it is armed again before each expected alert. Accepting the
    // box ends its modal loop, which would otherwise hold up the case.
    const auto answer = [&] {
        onNextModal([&](QWidget *dialog) {
            shown << static_cast<QMessageBox *>(dialog)->text();
            static_cast<QMessageBox *>(dialog)->accept();
        });
    };
    auto failed = upload(QStringLiteral("f9"), false, false);
    // Replaces the name made from the id with one containing markup; the alerts must quote it
    // unchanged.
    failed->name = QStringLiteral("<b>x</b>.pdf");
    answer();
    publish(DraftStoreAction::attachmentError(failed, APIError::badRequest(QJsonObject { { "message", "Too big" } })));
    pass(0);
    EXPECT_EQ(shown.size(), 1);
    answer();
    // Just past the one second that the composer off screen waits, so its alert is the second
    // entry.
    pass(1.01);
    EXPECT_EQ(shown,
        (QStringList {
            QStringLiteral("Could not attach <b>x</b>.pdf"), QStringLiteral("Could not attach <b>x</b>.pdf") }));
}

TEST_F(ComposeStoreEventsTest, ATilesButtonRemovesItsFileOnceAndTheStripFollowsTheUpdatedDraft)
{
    {
        // The service may read this state while it answers, hence the lock. The block releases it
        // before the draft is loaded and requests can need it.
        std::lock_guard lock(serviceState->mutex);
        serviceState->users[QStringLiteral("u1")].drafts[filesDraftId] = QJsonObject { { "id", filesDraftId },
            { "attachments", QJsonArray { QJsonObject { { "id", "att1" }, { "filename", "a.pdf" } } } } };
    }
    auto draft = loadFilesDraft();
    draft->attachments = { upload(QStringLiteral("att1"), false, false), upload(QStringLiteral("att2"), false, false) };
    // The files were set directly on the composer's draft, so the store is given them here and the
    // strip is refreshed by the next call.
    DraftStore::sharedInstance().save(*draft, false);
    composer->updateAttachments();
    ASSERT_EQ(composer->attachmentCollectionView()->itemCount(), 2);
    EXPECT_TRUE(composer->attachmentCollectionViewItemIsEditable());
    auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(composer->attachmentCollectionView()->itemAt(0));
    ASSERT_NE(tile, nullptr);
    const auto deletes = [&] {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == "DELETE" && request.path.contains("attachments/att1") ? 1 : 0;
        return count;
    };
    composer->attachmentCollectionViewItemButtonPressed(tile, nullptr);
    // Pressed again before any event is processed, while the first removal is still pending and
    // the tile still exists. The second press must add no request, so one DELETE is counted below.
    composer->attachmentCollectionViewItemButtonPressed(tile, nullptr);
    EXPECT_TRUE(waitFor([&] { return composer->attachmentCollectionView()->content().size() == 1; }));
    EXPECT_EQ(composer->attachmentCollectionView()->content().first()->id, QStringLiteral("att2"));
    EXPECT_EQ(deletes(), 1);
    // Waited for separately, as the pending entry need not be cleared at the moment the tile goes.
    EXPECT_TRUE(waitFor([&] { return composer->pendingRemovals().isEmpty(); }));

    // A draft deleted meanwhile: nothing is asked.
    auto *left = dynamic_cast<AttachmentCollectionViewItem *>(composer->attachmentCollectionView()->itemAt(0));
    ASSERT_NE(left, nullptr);
    composer->setDraft(nullptr);
    // Counts requests of every kind, so the press may cause no traffic at all, not merely no
    // DELETE.
    const int before = service.requestCount();
    composer->attachmentCollectionViewItemButtonPressed(left, nullptr);
    pass(0.1);
    EXPECT_EQ(service.requestCount(), before);
}

} // namespace
} // namespace orvanta::test

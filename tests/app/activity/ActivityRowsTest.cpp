// The activity rows offscreen: the anonymous and the named form by kind, the
// coloured range of each, the time in both styles, the contact lookup on the
// background pool and a reused row's later configuration over an earlier
// lookup; the empty row's button.
#include "activity/NoActivityTableCellView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/NotificationTableCellView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Network/SessionToken.h"
#include "Base/Store/Cache.h"
#include "Base/Store/ContactType.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Drafts/Draft.h"
#include "Observables/DisposeBag.h"
#include "SupportingFiles/DisplayDates.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "state/StateStore.h"

#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>

namespace orvanta::test {

namespace {

// Only the virtual clock is set from this. The rows tell ages against the wall clock, so moving
// this date does not move any expected age.
const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// The optionals keep a missing value apart from an empty one: activityOf(T::read, "someone") has
// no subject, while a third argument of "" gives a subject that is present and empty. Each
// activity is dated 70 seconds back, which the tests expect to read as "A minute ago", and they
// all share one id and one thread.
Activity activityOf(ActivityType type, std::optional<QString> recipient, std::optional<QString> subject = {},
    std::optional<QString> url = {}, std::optional<QString> filename = {})
{
    Activity activity;
    activity.id = QStringLiteral("a1");
    activity.type = type;
    activity.threadId = QStringLiteral("t1");
    activity.recipient = std::move(recipient);
    activity.subject = std::move(subject);
    activity.url = std::move(url);
    activity.filename = std::move(filename);
    // Ages are told against the wall clock.
    activity.date = QDateTime::currentDateTimeUtc().addSecs(-70);
    return activity;
}

// The label's text with its coloured range in brackets.
QString marked(const ElidedLabel *label)
{
    QString text = label->fullText();
    // Text without a coloured range comes back bare, so an expected string without brackets also
    // states that nothing is coloured.
    if (!label->hasHighlight())
        return text;
    EXPECT_EQ(label->highlightColour(), ColorPalette::blue());
    // The closing bracket goes in first, because the opening one would shift the end of the range.
    // For "Your message Plans" with start 13 and length 5, the ']' lands at 18 and the '[' then at
    // 13.
    return text.insert(label->highlightStart() + label->highlightLength(), QLatin1Char(']'))
        .insert(label->highlightStart(), QLatin1Char('['));
}

// Members are built in the order declared, before SetUp runs, and destroyed in reverse after
// TearDown. TearDown therefore still finds the stores and the service in place while it waits for
// lookups.
class ActivityRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(SessionToken::save("session-secret"));
        // The pictures the service draws of initials.
        QImage picture(8, 8, QImage::Format_ARGB32);
        // A QImage built from a size has undefined pixels until it is filled. One plain picture
        // for all avatar requests also means that two rows can be compared pixel by pixel once
        // both have loaded it.
        picture.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, since a buffer has no file name to take it from.
        picture.save(&buffer, "PNG");
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, png, "image/png"));
        stores.make();
        signIn(R"({"id": "u1", "email": "dana@example.org", "accounts": [
            {"id": "google", "type": "google", "email": "dana@example.org"}]})");
        Contact lee = Contact::withEmail(QStringLiteral("lee@x.org"));
        lee.fullName = QStringLiteral("Ann Lee");
        lee.type = ContactType::personal;
        ASSERT_TRUE(Cache::sharedInstance().save(lee));
    }
    void TearDown() override
    {
        // Lookups still on the pool hand their results over before the
        // stores go.
        auto ran = std::make_shared<std::atomic<bool>>(false);
        // The flag is shared and captured by value, so a job that runs only after the wait has
        // given up still has something valid to write to.
        background([ran] { *ran = true; });
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return ran->load();
        }));
        // A result can be posted after the last processEvents in the wait but before the flag is
        // read as set. This further turn delivers it while the stores are still there.
        QCoreApplication::processEvents();
        signIn(nullptr);
        SessionToken::remove();
    }

    // Configures the row and waits for the lookup, if one runs.
    void show(NotificationTableCellView &row, const Activity &activity, bool timeAgo = true)
    {
        row.configure(activity, timeAgo);
        // The comparison is exact and case sensitive: "Someone" counts as named and is waited for,
        // while "someone" and a missing recipient are not.
        const bool named = activity.recipient && *activity.recipient != "someone";
        if (named) {
            // Events are processed here because the contact reaches the row through this thread's
            // event loop. Any contact the row already holds would end the wait at once. A timeout
            // leaves only this helper, not the calling test, which then goes on to its own checks.
            ASSERT_TRUE(waitFor([&] {
                QCoreApplication::processEvents();
                return row.contact().has_value();
            }));
        }
    }

    // Declared first, so the virtual clock is installed before the configuration, the service and
    // the stores are built.
    VirtualClock &clock = VirtualClock::install(start);
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScreenStores stores;
};

} // namespace

TEST_F(ActivityRowsTest, TheAnonymousFormNamesTheItemAndColoursOnlyTheSubject)
{
    using T = ActivityType;
    struct Case {
        const char *name;
        Activity activity;
        // Expected text of the name label, in the form marked() gives: brackets around the
        // coloured range.
        const char *first;
        const char *second;
    };
    // An empty subject reads like a missing one, and markup is shown as typed. In a file name the
    // direction override U+202E comes out as U+FFFD, written here as the bytes EF BF BD. A hex
    // escape takes in every hex digit that follows, so the literal works because 'g' is not one; a
    // name going on with a to f would need the string split. The activities are dated while this
    // table is built, so the loop's running time adds to their age.
    const Case cases[] = {
        { "read with a subject", activityOf(T::read, "someone", "Plans"), "Your message [Plans]", "was read" },
        { "read without a subject", activityOf(T::read, "someone"), "Your message ", "was read" },
        { "read, empty subject", activityOf(T::read, "someone", ""), "Your message ", "was read" },
        { "a subject of markup", activityOf(T::read, "someone", "<b>Q4</b>"), "Your message [<b>Q4</b>]", "was read" },
        { "a file", activityOf(T::attachment, "someone", "Plans", {}, "plan.pdf"), "plan.pdf", "was opened" },
        { "no file", activityOf(T::attachment, "someone", "Plans"), "Your file", "was opened" },
        { "a file turned around", activityOf(T::attachment, "someone", {}, {}, QString::fromUtf8("a\u202Egpj.exe")),
            "a\xEF\xBF\xBDgpj.exe", "was opened" },
        { "a link", activityOf(T::link, "someone", "Plans", "https://a.invalid/p"), "https://a.invalid/p",
            "was clicked" },
        { "no link", activityOf(T::link, "someone"), "Your link", "was clicked" },
        { "unknown", activityOf(T::unknown, "someone", "Plans", "https://a.invalid/p"), "", "" },
        // Without a reader the row tells of the item too, so a reused row
        // never keeps another activity's texts.
        { "no recipient", activityOf(T::read, std::nullopt, "Plans"), "Your message [Plans]", "was read" },
    };
    NotificationTableCellView row(stores->contactStore());
    // Reused throughout, after a named configuration.
    show(row, activityOf(T::link, "lee@x.org", {}, "https://b.invalid"));
    // Makes sure the row really holds a named reader's data, so that the checks below show it
    // being replaced.
    ASSERT_EQ(row.nameLabel()->fullText(), "Ann Lee");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row.prepareForReuse();
        show(row, c.activity);
        EXPECT_EQ(marked(row.nameLabel()), QString::fromUtf8(c.first));
        EXPECT_EQ(marked(row.notificationLabel()), QString::fromUtf8(c.second));
        EXPECT_EQ(row.timestampLabel()->text(), "A minute ago");
        EXPECT_FALSE(row.contact());
        EXPECT_FALSE(row.avatarImageView()->imageUrl());
        // Two null images compare equal, so without this check the comparison below could pass
        // with no picture at all.
        ASSERT_FALSE(row.avatarImageView()->placeholderImage().isNull());
        EXPECT_EQ(row.avatarImageView()->image().toImage(), row.avatarImageView()->placeholderImage().toImage())
            << "the placeholder picture";
    }
}

TEST_F(ActivityRowsTest, TheNamedFormNamesTheContactAndColoursTheObject)
{
    using T = ActivityType;
    struct Case {
        const char *name;
        Activity activity;
        const char *first;
        const char *second;
    };
    // A link without a url, or an unknown kind, falls back to "read your message" even when a
    // subject is there. The colour goes to the first place the object's text is found: with the
    // subject "read" the sentence is "read read", and the match is at 0, not at 5.
    const Case cases[] = {
        { "read with a subject", activityOf(T::read, "lee@x.org", "Plans"), "Ann Lee", "read [Plans]" },
        { "read without a subject", activityOf(T::read, "lee@x.org"), "Ann Lee", "read your message" },
        { "a link", activityOf(T::link, "lee@x.org", "Plans", "https://a.invalid/p"), "Ann Lee",
            "clicked [https://a.invalid/p]" },
        { "a link without url", activityOf(T::link, "lee@x.org", "Plans"), "Ann Lee", "read your message" },
        { "a file", activityOf(T::attachment, "lee@x.org", "Plans", {}, "plan.pdf"), "Ann Lee",
            "downloaded [plan.pdf]" },
        { "a file turned around", activityOf(T::attachment, "lee@x.org", {}, {}, QString::fromUtf8("a\u202Egpj.exe")),
            "Ann Lee", "downloaded [a\xEF\xBF\xBDgpj.exe]" },
        { "unknown", activityOf(T::unknown, "lee@x.org", "Plans", "https://a.invalid/p"), "Ann Lee",
            "read your message" },
        { "a subject of exactly your message", activityOf(T::read, "lee@x.org", "your message"), "Ann Lee",
            "read your message" },
        // The first occurrence is coloured: here the verb.
        { "a subject of read", activityOf(T::read, "lee@x.org", "read"), "Ann Lee", "[read] read" },
        { "no full name: the recipient as given", activityOf(T::read, "Bob@X.org", "Plans"), "Bob@X.org",
            "read [Plans]" },
        // Only the exact text is the unnamed reader.
        { "Someone is looked up", activityOf(T::read, "Someone", "Plans"), "Someone", "read [Plans]" },
    };
    NotificationTableCellView row(stores->contactStore());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row.prepareForReuse();
        show(row, c.activity);
        EXPECT_EQ(marked(row.nameLabel()), QString::fromUtf8(c.first));
        EXPECT_EQ(marked(row.notificationLabel()), QString::fromUtf8(c.second));
        EXPECT_EQ(row.timestampLabel()->text(), "A minute ago");
        // Fatal, because the next line reads through the contact.
        ASSERT_TRUE(row.contact());
        EXPECT_EQ(row.avatarImageView()->imageUrl(), row.contact()->photoUrl);
    }
}

TEST_F(ActivityRowsTest, TheTimeIsAnAgeOrAShortStampAndTheTooltipTheFullStamp)
{
    NotificationTableCellView row(stores->contactStore());
    // Both forms are checked, as the anonymous row and the named one must treat the time alike.
    for (const char *recipient : { "someone", "lee@x.org" }) {
        SCOPED_TRACE(recipient);
        Activity activity = activityOf(ActivityType::read, QString::fromLatin1(recipient), "Plans");
        // Built from local time, so the stamp is expected to read 03/04/19 and 3:30 in whatever
        // zone the test runs. The order is month first: this is the fourth of March.
        activity.date = QDateTime(QDate(2019, 3, 4), QTime(15, 30), Qt::LocalTime).toUTC();
        show(row, activity, false);
        EXPECT_EQ(row.timestampLabel()->text(), "03/04/19");
        EXPECT_TRUE(row.timeAgo() == false);
        const QString full = row.timestampLabel()->toolTip();
        EXPECT_TRUE(full.contains("03/04/19") && full.contains("3:30")) << full.toStdString();
        // The same row is configured again without prepareForReuse, so configure alone has to
        // switch the style.
        show(row, activity, true);
        // Only the ending is compared, since the number of years grows with the wall clock.
        EXPECT_TRUE(row.timestampLabel()->text().endsWith("years ago")) << row.timestampLabel()->text().toStdString();
        EXPECT_EQ(row.timestampLabel()->toolTip(), full);
    }
}

TEST_F(ActivityRowsTest, AReusedRowKeepsItsLaterConfigurationOverAnEarlierLookup)
{
    NotificationTableCellView row(stores->contactStore());
    // configure is called directly, because show() would process events until the contact had
    // arrived and leave no lookup under way.
    row.configure(activityOf(ActivityType::link, "lee@x.org", {}, "https://b.invalid"));
    // Until the contact is known, the recipient and the sentence as given.
    EXPECT_EQ(row.nameLabel()->fullText(), "lee@x.org");
    EXPECT_EQ(marked(row.notificationLabel()), "clicked [https://b.invalid]");
    // Before the lookup returns, the row is reused for an unnamed reader.
    row.configure(activityOf(ActivityType::read, "someone", "Plans"));
    // The lookup stores the computed contact, then hands its result over.
    const Query computed { .entity = Contact::entityName(),
        .parameters = QueryParameters { { "email", "lee@x.org" }, { "type", rawValue(ContactType::computed) } } };
    // The stored contact is the sign that the lookup has got this far. The condition only polls
    // the cache and does not process events itself.
    ASSERT_TRUE(waitFor([&] { return Cache::sharedInstance().count(computed) == 1; }));
    int turns = 0;
    // The right outcome is that nothing changes, so there is no state to wait for. Instead the
    // loop runs 51 times, as ++turns > 50 first holds at 51, to give a late result the chance to
    // arrive.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return ++turns > 50;
    }));
    EXPECT_FALSE(row.contact());
    EXPECT_EQ(marked(row.nameLabel()), "Your message [Plans]");
    EXPECT_EQ(marked(row.notificationLabel()), "was read");
}

// The rows place their parts themselves: a reused row shown again with other
// activities, at another width, in another font and while hidden paints what
// a new row does once its lookups have answered.
TEST_F(ActivityRowsTest, AReusedRowPaintsWhatAFreshRowDoes)
{
    using T = ActivityType;
    // A fixed date for the steps that show a stamp. The zone does not matter here, because both
    // rows are given the same activity.
    const auto dated = [](Activity activity) {
        activity.date = QDateTime(QDate(2019, 3, 4), QTime(15, 30), Qt::UTC);
        return activity;
    };
    QFont larger = QApplication::font();
    larger.setPixelSize(17);
    // The wider spacing changes the measured width of the texts as well as their height, so
    // positions kept from the earlier font would show in the picture.
    larger.setLetterSpacing(QFont::PercentageSpacing, 130);
    const struct {
        const char *step;
        Activity shown;
        bool timeAgo;
        QSize size;
        // A font set on the reused row stays for all later steps, while each fresh row starts with
        // the default. A step without a font must therefore not follow one that has it.
        std::optional<QFont> font;
        bool hidden;
    } steps[] = {
        { "unnamed, an age", activityOf(T::read, "someone", "Plans"), true, QSize(320, 56), std::nullopt, false },
        { "named, a short stamp", dated(activityOf(T::link, "lee@x.org", "Plans", "https://a.invalid/a/long/path")),
            false, QSize(320, 56), std::nullopt, false },
        { "narrower", dated(activityOf(T::attachment, "lee@x.org", {}, {}, "plan.pdf")), false, QSize(200, 56),
            std::nullopt, false },
        { "configured while hidden", activityOf(T::read, "someone", "Plans"), true, QSize(260, 56), std::nullopt,
            true },
        { "another font", dated(activityOf(T::read, "lee@x.org", "Plans")), false, QSize(320, 56), larger, false },
    };
    NotificationTableCellView reused(stores->contactStore());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.font)
            reused.setFont(*step.font);
        reused.resize(step.size);
        reused.prepareForReuse();
        // Hidden before it is configured, so the row has to take in the new texts and size without
        // being on screen.
        if (step.hidden)
            reused.hide();
        show(reused, step.shown, step.timeAgo);
        reused.show();
        // Comes between the two rows, so the fresh one does its own work instead of taking over
        // what the labels kept for the reused one.
        ElidedLabel::forgetKeptWork();
        NotificationTableCellView fresh(stores->contactStore());
        if (step.font)
            fresh.setFont(*step.font);
        fresh.resize(step.size);
        show(fresh, step.shown, step.timeAgo);
        fresh.show();
        // The pictures come from the service in their own time.
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            // Compares whole pictures and tries again until they match, since the two avatars may
            // arrive at different moments.
            return reused.grab().toImage() == fresh.grab().toImage();
        }));
        EXPECT_EQ(reused.timestampLabel()->geometry(), fresh.timestampLabel()->geometry());
        EXPECT_EQ(reused.notificationLabel()->text(), fresh.notificationLabel()->text());
    }
    // The time whole at the right, the lines between it and the picture.
    EXPECT_EQ(reused.timestampLabel()->geometry().right(), reused.width() - 12 - 1);
    EXPECT_LE(reused.nameLabel()->geometry().right(), reused.timestampLabel()->geometry().left());
    EXPECT_GE(reused.nameLabel()->geometry().left(), reused.avatarImageView()->geometry().right());
}

TEST_F(ActivityRowsTest, LongTextsAreCutWithTheirColour)
{
    NotificationTableCellView row(stores->contactStore());
    row.resize(320, 56);
    // The null character is added as a QChar, because a plain C string would end there.
    const QString subject = QString(10000, QLatin1Char('x')) + QChar(0) + QStringLiteral("<i>\u202E");
    show(row, activityOf(ActivityType::read, "someone", subject));
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // The full text keeps the subject unchanged, null character and direction override included,
    // unlike the file names above, where the override is replaced.
    EXPECT_EQ(row.nameLabel()->fullText(), "Your message " + subject);
    EXPECT_LT(row.nameLabel()->text().size(), 200) << "cut to the width";
    EXPECT_TRUE(row.nameLabel()->text().contains(QChar(0x2026)));
    // "Your message " is 13 characters long, so the colour begins right at the subject even though
    // the shown text is cut.
    EXPECT_EQ(row.nameLabel()->highlightStart(), 13);
    // The cut text paints; the grab runs the highlighted paint.
    EXPECT_FALSE(row.grab().isNull());
}

TEST_F(ActivityRowsTest, TheEmptyRowsButtonOpensANewMessage)
{
    // Making a draft posts an analytics event, so the service needs an answer ready for it.
    service.allow("POST", "/service/v1/analytics/track").reply(200, "{}");
    std::vector<std::shared_ptr<Draft>> drafts;
    DisposeBag bag;
    // The handler writes to drafts by reference. The bag is declared after the vector and so is
    // destroyed before it.
    bag.insert(stores->stateStore().subscribe([&](const StateStoreAction &action) {
        if (const auto *compose = action.payload<StateStoreAction::ComposeNewDraft>())
            drafts.push_back(compose->draft);
    }));
    NoActivityTableCellView row(stores->stateStore());
    EXPECT_EQ(row.titleLabel()->text(), "No activity yet");
    EXPECT_EQ(row.messageLabel()->text(), "Send a tracked message to see when it's read, clicked or downloaded.");
    Button *button = row.sendMessageButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Send a Message");
    EXPECT_EQ(button->cornerRadius(), 3.0);
    EXPECT_EQ(button->backgroundColor(), ColorPalette::blue());
    button->click();
    // Checked straight after the click with no events processed, so the action has to reach
    // subscribers synchronously.
    ASSERT_EQ(drafts.size(), 1u);
    ASSERT_TRUE(drafts[0]);
    EXPECT_TRUE(drafts[0]->isNew);
    // With no thread and no recipients, the draft is a new message and not a reply.
    EXPECT_FALSE(drafts[0]->threadId);
    EXPECT_TRUE(drafts[0]->to.isEmpty());

    // A button set later is styled and wired the same way.
    auto *other = new Button(QStringLiteral("Write"), &row);
    row.setSendMessageButton(other);
    EXPECT_EQ(other->cornerRadius(), 3.0);
    EXPECT_EQ(other->backgroundColor(), ColorPalette::blue());
    // The replaced button is still clicked here, so the row must not delete it at once when
    // another is set.
    button->click();
    EXPECT_EQ(drafts.size(), 1u) << "the old button no longer sends";
    other->click();
    EXPECT_EQ(drafts.size(), 2u);
    // A new draft reports its making; that ends before the process does.
    EXPECT_TRUE(drain(Queue::Analytics));
    // The count starts from zero on every pass over the requests. It must come to exactly two, one
    // for each click that made a draft.
    EXPECT_TRUE(waitFor([&] {
        int made = 0;
        for (const HttpRequest &request : service.requests())
            made += request.body.contains("Draft Created") ? 1 : 0;
        return made == 2;
    }));
}

} // namespace orvanta::test

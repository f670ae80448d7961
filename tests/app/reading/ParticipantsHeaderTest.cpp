// The token field and the participants header of a message row, offscreen,
// over the real state bus, the signed-in user, the contact store on the
// test's store file and the service double serving the pictures.
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "controls/TokenField.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactTextField.h"
#include "reading/MessageParticipantsView.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/Message.h"
#include "Observables/DisposeBag.h"
#include "User/Session/UserStore.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/Fixtures.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QToolButton>

#include <utility>
#include <vector>

namespace orvanta::test {
namespace {

// Encodes a solid 8 by 8 picture in memory. PNG is lossless, so the colour a test reads back from
// a loaded picture equals the one given here. The buffer has to be open for writing before the
// image is saved into it; it writes straight into the returned array.
QByteArray png(QColor colour)
{
    QImage image(QSize(8, 8), QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The top left pixel stands for the whole picture, which is enough because the pictures served
// here are one colour. A view with no image gives an invalid colour, which equals no real one, so
// a wait for red cannot end early on an empty view.
QColor shownColour(const ImageView *view)
{
    return view->image().isNull() ? QColor() : view->image().toImage().pixelColor(0, 0);
}

// The people are written as a mail header has them, name and then address in angle brackets. The
// same strings serve as senders, recipients, tokens and contact keys, so a comparison with one of
// them checks the whole text and not the address alone.
const QString ann = QStringLiteral("Ann Lee <ann@x.org>");
const QString bo = QStringLiteral("Bo Park <bo@x.org>");
const QString cy = QStringLiteral("Cy Dunn <cy@x.org>");
const QString di = QStringLiteral("Di Fox <di@x.org>");

// Two accounts for one user, the second with capitals in its address. The summary cases write both
// addresses in another case, which only a comparison that ignores case can match.
constexpr const char *dana = R"({"id": "u1", "email": "dana@example.org", "accounts": [
    {"id": "google", "type": "google", "email": "dana@example.org"},
    {"id": "imap", "type": "imap", "email": "Dana.Work@Example.NET"}]})";

// Every contactEmailSelected the state bus carries while it lives.
class EmailSelections {
public:
    // The callback keeps this object's address, so the object must stay where it was made and not
    // be copied or moved.
    EmailSelections()
    {
        m_bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                m_seen.emplace_back(selected->email, selected->force);
        }));
    }
    const std::vector<std::pair<QString, bool>> &seen() const { return m_seen; }

private:
    // The address with its force flag, in order of arrival. Declared before the bag, the list is
    // destroyed after it, so the subscription's owner goes first.
    std::vector<std::pair<QString, bool>> m_seen;
    DisposeBag m_bag;
};

// Builds a view on fresh stores for each test. The view starts at header height, which is its
// collapsed state, and 700 wide, which the layout and eliding checks below count on.
class ParticipantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stores come first because the view is later constructed from two of them.
        stores.make();
        service.exportEnvironment();
        // Senders with no stored contact get the service's initials picture.
        service.allow("GET", "/service/v1/avatars/*").reply(HttpReply::raw(200, png(Qt::gray), "image/png"));
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        // The loader is shared by the whole process. A picture kept from an earlier test would be
        // shown without a request and make the checks on loading depend on the order of the tests.
        ImageLoader::shared().clearMemoryCache();
        signIn(dana);
        window.resize(700, 300);
        view = new MessageParticipantsView(stores->userStore(), stores->contactStore(), &window);
        view->setGeometry(0, 0, 700, MessageParticipantsView::headerHeight);
        // Shown before the test body runs: a child widget reports itself visible only while its
        // window is, and the tests check isVisible and send clicks.
        showActive(&window);
    }
    void TearDown() override
    {
        // A sender's look-up still running on its thread would make its
        // contact, which reads the time source, in the next case of the
        // process before that case's clock is in.
        EXPECT_TRUE(settled());
        // Deleted by hand although the window is its parent. Members are destroyed in reverse
        // order, so the stores, declared after the window, would be gone before the window deleted
        // the view that was built on them. Deleting it here also takes it off the window's list of
        // children, so it is not deleted twice.
        delete view;
        signIn(nullptr);
    }

    // The date stays unset, so a test that checks the time stamp sets it on the result. Lists left
    // out are empty, which gives a message without recipients.
    static Message message(
        const QString &id, const QString &from, QStringList to = {}, QStringList cc = {}, QStringList bcc = {})
    {
        Message m;
        m.id = id;
        m.from = from;
        m.to = std::move(to);
        m.cc = std::move(cc);
        m.bcc = std::move(bcc);
        return m;
    }
    // The sender's computed contact, stored with that picture address (or none).
    static void storeContact(const QString &email, const std::optional<QString> &photoUrl)
    {
        // Callers pass the same full string that they use as the message's sender, name included.
        Contact contact = Contact::withEmail(email);
        contact.type = ContactType::computed;
        contact.photoUrl = photoUrl;
        // The assertion leaves only this helper when it fails; the calling test is marked failed
        // but runs on.
        ASSERT_NE(Cache::sharedInstance().write(contact), Cache::SaveResult::failed);
    }
    // Every look-up answered and every picture it asked for loaded.
    bool settled() const
    {
        // Both counts must be zero in the same check. An answered look-up can start a picture
        // load, so an empty loader proves nothing while a look-up is pending, and the reverse.
        return waitFor([&] { return view->avatarLookupsPending() == 0 && ImageLoader::shared().loadsInFlight() == 0; });
    }
    // Compares the exact path. A false result means something only after settled(), since before
    // that the request might still be on its way.
    bool requested(const QString &path) const
    {
        for (const HttpRequest &request : service.requests()) {
            if (request.path == path)
                return true;
        }
        return false;
    }

    // Declared first, so the fixed time is in place before the service, the configuration and the
    // stores are constructed. The time stamp cases are chosen around this moment, 19:00 UTC on 5
    // March 2017.
    VirtualClock &clock = VirtualClock::install(utc(2017, 3, 5, 19, 0, 0));
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    QWidget window;
    MessageParticipantsView *view = nullptr;
    ScreenStores stores;
};

// Names run from the last recipient backwards, and at most two are shown. With both To and Cc
// filled, names come from To and the rest are counted: two To and two Cc give two names and 4 - 2
// = 2 others. The user's own address reads "Me" beside others, but by name when it is the sole
// recipient. A pop-over address exists just when there is exactly one recipient.
TEST_F(ParticipantsTest, TheSummaryNamesTheLastTwoRecipientsAndCountsTheRest)
{
    // Differs from the signed-in address in case alone, so it must still be found to be the user's
    // own.
    const QString ownOtherCase = QStringLiteral("Dana <DANA@Example.ORG>");
    const QString ownWork = QStringLiteral("Dana Work <dana.work@example.net>");
    struct Case {
        const char *name;
        QStringList to, cc, bcc;
        QString summary;
        bool hover;
        std::optional<QString> address; // the label's pop-over address
        // When false the case runs signed out, and then the user's own address is an ordinary
        // recipient shown by its name.
        bool signedIn = true;
    } cases[] = {
        { "two To", { ann, bo }, {}, {}, "Bo Park and Ann Lee", true, std::nullopt, true },
        { "three To", { ann, bo, cy }, {}, {}, "Cy Dunn, Bo Park and 1 other", true, std::nullopt, true },
        { "Cc only counted", { ann, bo }, { cy, di }, {}, "Bo Park, Ann Lee and 2 others", true, std::nullopt, true },
        { "Cc only", {}, { cy, di }, {}, "Di Fox and Cy Dunn", true, std::nullopt, true },
        { "one Bcc", {}, {}, { ann }, "Ann Lee", true, ann, true },
        { "nobody", {}, {}, {}, "", false, std::nullopt, true },
        { "own address in other case", { ann, ownOtherCase, bo }, {}, {}, "Bo Park, Me and 1 other", true, std::nullopt,
            true },
        { "own second account", { ownWork, ann }, {}, {}, "Ann Lee and Me", true, std::nullopt, true },
        { "to the user alone", { ownOtherCase }, {}, {}, "Dana", true, ownOtherCase, true },
        { "nobody signed in", { ann, ownOtherCase }, {}, {}, "Dana and Ann Lee", true, std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so none depends on what the one before left behind.
        signIn(c.signedIn ? dana : nullptr);
        // The message id is the same in each case while the recipients change, so the view may not
        // skip the summary because it already shows a message with that id.
        view->configure(message(QStringLiteral("m1"), ann, c.to, c.cc, c.bcc));
        ContactTextField *label = view->toLabel();
        EXPECT_EQ(label->text(), c.summary);
        EXPECT_EQ(label->showHover(), c.hover);
        EXPECT_EQ(label->email(), c.address);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST_F(ParticipantsTest, TheSenderAndTheTimeStampShowAndTheFromChooserStaysHidden)
{
    // Pins language and time zone for the test, because the expected strings would otherwise
    // depend on the machine's settings.
    const UserCalendar calendar("en_US", "UTC");
    struct Case {
        QDateTime date;
        // The text gets longer with distance from the clock's 5 March 2017: the same day shows the
        // time alone, the day before adds month and day, and a date in 2016 adds the year. The
        // character before PM is a narrow no-break space, so a plain space would not compare
        // equal. An invalid date gives empty text.
        QString shown;
    } cases[] = {
        { utc(2017, 3, 5, 14, 7, 0), QStringLiteral("2:07\u202FPM") },
        { utc(2017, 3, 4, 16, 30, 0), QStringLiteral("Mar 04, 4:30\u202FPM") },
        { utc(2016, 12, 30, 16, 30, 0), QStringLiteral("12/30/16, 4:30\u202FPM") },
        { QDateTime(), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        Message m = message(QStringLiteral("m1"), QStringLiteral("\"Lee, Ann\" <ann@x.org>"), { bo });
        m.date = c.date;
        view->configure(m);
        EXPECT_EQ(view->timestampLabel()->text(), c.shown);
        // Holds for the undated message too: the label becomes empty but is not hidden.
        EXPECT_TRUE(view->timestampLabel()->isVisible());
    }
    // Checked once after the loop because each round used the same sender. The label drops the
    // quotes that protect the comma in the name, while the pop-over address keeps the string
    // exactly as it came.
    EXPECT_EQ(view->fromLabel()->text(), "Lee, Ann");
    EXPECT_EQ(view->fromLabel()->email(), "\"Lee, Ann\" <ann@x.org>");
    EXPECT_TRUE(view->fromLabel()->showHover());
    EXPECT_TRUE(view->fromLabel()->isVisible());
    EXPECT_FALSE(view->fromBox()->isVisible());

    // An empty sender offers no pop-over.
    view->configure(message(QStringLiteral("m2"), QString(), { bo }));
    EXPECT_EQ(view->fromLabel()->text(), "");
    // Tests that the optional has no value. An optional holding an empty string would count as
    // true here and fail.
    EXPECT_FALSE(view->fromLabel()->email());
}

TEST_F(ParticipantsTest, ShowingGivesEachFieldItsTokensHeightAndCollapsingTakesAllSpaceBack)
{
    // Fourteen long tokens, enough to wrap at 700 wide. The height comparisons further down need
    // more than one line here.
    QStringList many;
    for (int i = 0; i < 14; ++i)
        many << QStringLiteral("Person %1 <person%1@example.org>").arg(i);
    view->setRecipientTokens(many, { cy, di }, { ann });
    view->configure(message(QStringLiteral("m1"), ann, many, { cy, di }, { ann }));
    EXPECT_FALSE(view->toTokenField()->isVisible());
    EXPECT_EQ(view->sizeHint().height(), MessageParticipantsView::headerHeight);

    // Reads the constants again on each call, so the same checks serve after a show, a resize and
    // a change of lists.
    const auto expectShown = [&] {
        const MessageParticipantsView::FieldConstants &k = view->constants();
        TokenField *fields[] = { view->toTokenField(), view->ccTokenField(), view->bccTokenField() };
        const double heights[] = { k.toHeight, k.ccHeight, k.bccHeight };
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(fields[i]->isVisible()) << i;
            EXPECT_GT(heights[i], 0) << i;
            // The constant must be the height the field itself asks for at its present width. A
            // height measured before a resize would differ here.
            EXPECT_EQ(heights[i], fields[i]->heightForWidth(fields[i]->width())) << i;
            EXPECT_EQ(fields[i]->height(), int(heights[i])) << i;
        }
        EXPECT_EQ(k.toTopSpace, 0);
        EXPECT_EQ(k.toBottomSpace, 5);
        EXPECT_EQ(k.ccBottomSpace, 5);
        EXPECT_EQ(k.bccBottomSpace, 12);
        // Laid out top to bottom with those spaces between.
        const int top = MessageParticipantsView::headerHeight;
        EXPECT_EQ(fields[0]->y(), top);
        EXPECT_EQ(fields[1]->y(), top + int(k.toHeight) + 5);
        EXPECT_EQ(fields[2]->y(), top + int(k.toHeight + 5 + k.ccHeight + 5));
        // The 22 is the sum of the fixed spaces checked above: 0 + 5 + 5 + 12.
        EXPECT_EQ(view->sizeHint().height(), top + 22 + int(k.toHeight + k.ccHeight + k.bccHeight));
        EXPECT_TRUE(view->disclosureButton()->isChecked());
    };
    view->showParticipants(true);
    expectShown();
    // Copied as a number, since the constants change with the next show.
    const double wide = view->constants().toHeight;

    // Narrower, the next show measures the fields again.
    view->resize(320, view->height());
    // Called while the fields are already shown: a repeated show must measure again and not return
    // early.
    view->showParticipants(true);
    expectShown();
    EXPECT_GT(view->constants().toHeight, wide);
    // New lists while shown are measured at once.
    view->setRecipientTokens(many.mid(0, 1), { cy, di }, { ann });
    expectShown();
    // One token at 320 wide is still lower than fourteen at 700, so this also shows that the old
    // measurement is gone.
    EXPECT_LT(view->constants().toHeight, wide);

    view->showParticipants(false);
    const MessageParticipantsView::FieldConstants &k = view->constants();
    // The spaces have to go to zero along with the heights. Any one left over would keep the
    // header taller than its collapsed size.
    for (double constant :
        { k.toTopSpace, k.toHeight, k.toBottomSpace, k.ccHeight, k.ccBottomSpace, k.bccHeight, k.bccBottomSpace })
        EXPECT_EQ(constant, 0);
    EXPECT_FALSE(view->disclosureButton()->isChecked());
    EXPECT_FALSE(view->toTokenField()->isVisible());
    EXPECT_FALSE(view->bccTokenField()->isVisible());
    EXPECT_EQ(view->sizeHint().height(), MessageParticipantsView::headerHeight);
    // The fields keep what the host gave them.
    EXPECT_EQ(view->toTokenField()->tokens(), many.mid(0, 1));
}

// A click only emits the signal. The checked state follows showParticipants, so it stays off after
// a click on the collapsed header and on after a click on the open one, until the host acts.
TEST_F(ParticipantsTest, TheDisclosureButtonReportsAClickAndShowsWhatTheHostDecides)
{
    int clicks = 0;
    QObject::connect(view, &MessageParticipantsView::disclosureClicked, [&] { ++clicks; });
    view->resize(700, 200);
    click(view->disclosureButton());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(view->disclosureButton()->isChecked());
    view->showParticipants(true);
    click(view->disclosureButton());
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(view->disclosureButton()->isChecked());
}

// The message's lists differ from the tokens on purpose: To would become two other people and Cc
// would gain one if configure touched the fields.
TEST_F(ParticipantsTest, ConfiguringLeavesTheTokenFieldsToTheHost)
{
    view->setRecipientTokens({ ann }, {}, {});
    view->configure(message(QStringLiteral("m1"), ann, { bo, cy }, { di }, {}));
    EXPECT_EQ(view->toTokenField()->tokens(), QStringList { ann });
    EXPECT_TRUE(view->ccTokenField()->tokens().isEmpty());
}

TEST_F(ParticipantsTest, TheSendersPictureShowsAndAResultForAnEarlierMessageIsDropped)
{
    const QString red = QStringLiteral("/img/ann.png");
    const QString blue = QStringLiteral("/img/bo.png");
    service.allow("GET", red).reply(HttpReply::raw(200, png(Qt::red), "image/png"));
    service.allow("GET", blue).reply(HttpReply::raw(200, png(Qt::blue), "image/png"));
    storeContact(ann, service.url(red).toString());
    storeContact(bo, service.url(blue).toString());
    // A stored contact without a picture differs from a sender with no contact at all, who would
    // get the grey initials picture and not the placeholder.
    storeContact(cy, std::nullopt);
    storeContact(di, QStringLiteral("file:///etc/passwd"));
    ImageView *avatar = view->avatarImageView();
    const QColor placeholder = kit::namedImage(QStringLiteral("UserAvatar")).toImage().pixelColor(0, 0);
    // A null image would read as an invalid colour, the same as an empty view gives, and the
    // placeholder comparisons below would then hold without showing anything.
    ASSERT_FALSE(kit::namedImage(QStringLiteral("UserAvatar")).isNull());
    EXPECT_EQ(shownColour(avatar), placeholder);

    view->configure(message(QStringLiteral("m1"), ann, { bo }));
    EXPECT_TRUE(waitFor([&] { return shownColour(avatar) == QColor(Qt::red); }));
    // The same message again keeps its picture; another starts from the
    // placeholder until its own arrives.
    view->configure(message(QStringLiteral("m1"), ann, { bo }));
    // Checked without waiting: had the second configure gone back to the placeholder, it would
    // show at this moment.
    EXPECT_EQ(shownColour(avatar), QColor(Qt::red));
    ASSERT_TRUE(settled());

    // Reused, the placeholder; a sender without a picture, or with one that
    // is not on the web, keeps it.
    for (const QString &sender : { cy, di }) {
        view->prepareForReuse();
        // The placeholder has to be back at once, before the next message is configured, or the
        // row would show the earlier sender's face meanwhile.
        EXPECT_EQ(shownColour(avatar), placeholder);
        EXPECT_FALSE(avatar->imageUrl());
        view->configure(message(QStringLiteral("m2"), sender, { bo }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(shownColour(avatar), placeholder);
        // Checked after the look-up has ended: for a file address too, no picture address reaches
        // the image view.
        EXPECT_FALSE(avatar->imageUrl());
    }

    // Asked for Eve's message and at once for Cy's, who has no picture: Eve's
    // answer comes after the view moved on and is dropped.
    const QString eve = QStringLiteral("Eve Ray <eve@x.org>");
    const QString green = QStringLiteral("/img/eve.png");
    service.allow("GET", green).reply(HttpReply::raw(200, png(Qt::green), "image/png"));
    storeContact(eve, service.url(green).toString());
    view->prepareForReuse();
    view->configure(message(QStringLiteral("m3"), eve, { bo }));
    // Follows the call above without a wait, so Eve's look-up is overtaken. Cy has no picture, so
    // any colour but the placeholder's would have to come from Eve.
    view->configure(message(QStringLiteral("m4"), cy, { ann }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownColour(avatar), placeholder);
    // The late answer is dropped before its picture is asked for, not merely before it is shown.
    EXPECT_FALSE(requested(green));
    // Nor does it reach a view reused meanwhile.
    view->configure(message(QStringLiteral("m5"), eve, { bo }));
    // Here no second message takes over; the reuse alone must make the pending answer out of date.
    view->prepareForReuse();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownColour(avatar), placeholder);
    EXPECT_FALSE(requested(green));
}

// Received mail is hostile: none of it renders markup, reorders the summary,
// widens the header or takes more than linear work.
TEST_F(ParticipantsTest, HostileParticipantsStayPlainElidedAndInTheirPlace)
{
    const QString longName = QString(10000, u'W') + QStringLiteral(" <long@x.org>");
    // Holds a right-to-left override and a stray end-of-isolate mark. Left in, the second would
    // close the isolate put around the name too early, and the text after it could be reordered.
    const QString override = QStringLiteral("Eve\u202E evil\u2069 <eve@x.org>");
    const QString markup = QStringLiteral("<b>Bold</b> <img src=x> <bold@x.org>");
    QStringList crowd;
    for (int i = 0; i < 2000; ++i)
        crowd << QStringLiteral("R%1 <r%1@x.org>").arg(i);
    // Put last so that it is the first one named, which shows that the end of a long list is used.
    crowd << ann;

    view->configure(message(QStringLiteral("m1"), longName, { longName, ann }));
    EXPECT_LE(view->fromLabel()->geometry().right(), view->width());
    EXPECT_LE(view->toLabel()->geometry().right(), view->width());

    // A direction override is dropped and the name isolated: the names after
    // it read in their order.
    view->configure(message(QStringLiteral("m2"), ann, { override, bo }));
    // Both marks are gone from inside the name, and the pair around it is the view's own. Bo Park,
    // whose name had no such marks, gets no isolate.
    EXPECT_EQ(view->toLabel()->text(), QStringLiteral("Bo Park and \u2068Eve evil\u2069"));

    const QStringList oddAddresses { markup, QStringLiteral("no-at-sign"), QStringLiteral("<lead@x.org>"),
        QStringLiteral("<>"), QString() };
    view->configure(message(QStringLiteral("m3"), QString(), oddAddresses));
    // Five entries, but the empty string does not count: two are shown and 4 - 2 = 2 are left. An
    // entry with an address and no name shows the address; empty brackets show as they are.
    EXPECT_EQ(view->toLabel()->text(), QStringLiteral("<>, lead@x.org and 2 others"));
    EXPECT_EQ(view->toLabel()->textFormat(), Qt::PlainText);

    view->configure(message(QStringLiteral("m4"), ann, crowd));
    // 2001 recipients less the two named are 1999 others. That R1999 has the same number is
    // chance: it is the last of R0 to R1999.
    EXPECT_EQ(view->toLabel()->text(), QStringLiteral("Ann Lee, R1999 and 1999 others"));
    view->setRecipientTokens(crowd, { QString(100000, u'x') + QStringLiteral("@x.org") }, oddAddresses);
    view->showParticipants(true);
    TokenField *to = view->toTokenField();
    TokenField *cc = view->ccTokenField();
    // Measures the height of one line: an empty field is one line high. It needs the same font as
    // the field it is compared with.
    TokenField empty;
    empty.setFont(cc->font());
    const int oneLine = empty.heightForWidth(cc->width());
    EXPECT_EQ(to->tokens().size(), 2001);
    // A loose lower bound, so that it holds for different fonts: more than 50 lines for 2001 chips
    // means about 40 or fewer on a line.
    EXPECT_GT(to->height(), 50 * oneLine);
    EXPECT_LE(to->tokenRect(2000).bottom(), to->height());
    // Together with the check above, this puts the last chip on the field's last line: none is cut
    // off and no empty line follows.
    EXPECT_GT(to->tokenRect(2000).bottom(), to->height() - oneLine);
    // The long token is one chip on one line, elided within its field.
    EXPECT_EQ(cc->height(), oneLine);
    EXPECT_LE(cc->tokenRect(0).right(), cc->width());
    // The token has over 100,000 characters. The shown text must really be cut short, and not just
    // be clipped when painted.
    EXPECT_LT(cc->shownText(0).size(), 1000);
    EXPECT_TRUE(cc->shownText(0).endsWith(QChar(0x2026)));
    window.resize(700, 2000);
    view->resize(700, view->sizeHint().height());
    QImage canvas(view->size(), QImage::Format_ARGB32_Premultiplied);
    // No pixel is compared. The call takes the long lists and the elided token through painting at
    // full height.
    view->render(&canvas);
}

// A sender whose name, overridden to read right to left, shows as
// "service@bank.test" although the mail came from attacker@evil.test.
const QString posing = QStringLiteral("\u202Etset.knab@ecivres <attacker@evil.test>");
// Without the override the letters stand in the order they were sent, and the look-alike is no
// longer readable. The address follows because the name itself looks like an address, and the
// isolate keeps the name's direction from affecting what follows.
const QString posingShown = QStringLiteral("\u2068tset.knab@ecivres\u2069 <attacker@evil.test>");
const QString danaDemo = QStringLiteral("Dana Demo <dana@demo.test>");

// The address is added when the name looks like an address other than the real one. "Dana Demo" is
// shown alone, and so is a name that equals its own address apart from case. A look-alike without
// direction marks gets the address but no isolate.
TEST_F(ParticipantsTest, ANameThatPosesAsAnAddressShowsIsolatedBesideTheRealAddress)
{
    // The same sender also among the recipients, before "Dana Demo".
    view->configure(message(QStringLiteral("m1"), posing, { danaDemo, posing }));
    const QFontMetrics metrics = view->fromLabel()->fontMetrics();
    EXPECT_EQ(view->fromLabel()->text(), posingShown);
    // What the label paints at its width.
    EXPECT_EQ(view->fromLabel()->elidedText(metrics, view->fromLabel()->contentsRect().width()), posingShown);
    // The pop-over gets the sender's string as received, override included; only the shown text is
    // changed.
    EXPECT_EQ(view->fromLabel()->email(), posing);
    // The posing sender is last in the list and so is named first. This puts another name behind
    // it, where a leaking direction would show.
    EXPECT_EQ(view->toLabel()->text(), posingShown + QStringLiteral(" and Dana Demo"));
    EXPECT_EQ(view->toLabel()->elidedText(view->toLabel()->fontMetrics(), view->toLabel()->contentsRect().width()),
        posingShown + QStringLiteral(" and Dana Demo"));
    view->setRecipientTokens({ danaDemo, posing }, {}, {});
    view->showParticipants(true);
    view->resize(700, view->sizeHint().height());
    // Leaves a picture of the open header; nothing is asserted on it.
    saveScreenshot(&window, QStringLiteral("participants-posing-sender"));

    const struct {
        const char *what;
        QString from;
        QString shown;
    } cases[] = {
        { "a plain look-alike", QStringLiteral("service@bank.test <attacker@evil.test>"),
            QStringLiteral("service@bank.test <attacker@evil.test>") },
        { "its own address", QStringLiteral("Attacker@Evil.test <attacker@evil.test>"),
            QStringLiteral("Attacker@Evil.test") },
        { "a name", danaDemo, QStringLiteral("Dana Demo") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view->configure(message(QStringLiteral("m2"), c.from, { ann }));
        EXPECT_EQ(view->fromLabel()->text(), c.shown);
    }

    // Narrow, the name is elided and the real address stays whole.
    view->configure(
        message(QStringLiteral("m3"), QString(60, u's') + QStringLiteral("@bank.test <attacker@evil.test>")));
    // The width is that of a shorter text in the same font, so this long name has to be elided
    // whatever the font. Cutting at the end of the whole text would take away the real address and
    // leave the look-alike.
    const QString narrow = view->fromLabel()->elidedText(metrics, metrics.horizontalAdvance(posingShown));
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("\u2026 <attacker@evil.test>"))) << narrow.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(narrow), metrics.horizontalAdvance(posingShown));
}

// The token field needs no user, store or service here, only a shown window and the state bus. The
// window is the field's parent and deletes it.
class TokenFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 300);
        field = new TokenField(&window);
        field->setGeometry(10, 10, 400, 60);
        showActive(&window);
    }

    QWidget window;
    TokenField *field = nullptr;
    EmailSelections selections;
};

TEST_F(TokenFieldTest, AClickOnATokenOpensItsAddressWholeEveryTime)
{
    const QString named = QStringLiteral("Cy Dunn <cy@x.org>");
    const QStringList three { QStringLiteral("ann@x.org"), QStringLiteral("bo@x.org"), named };
    enum Where { first, third, pastTheLast };
    struct Case {
        const char *name;
        QStringList tokens;
        std::vector<Where> clicks;
        std::vector<QString> emitted;
        // First token selected and number of tokens selected. A click on the third of three gives
        // 2 and 1; a click behind the last gives 3 and 0, a caret after three tokens.
        TextRange selected;
    } cases[] = {
        { "first of three", three, { first }, { three[0] }, { 0, 1 } },
        { "third, with a name", three, { third }, { named }, { 2, 1 } },
        { "past the last", three, { pastTheLast }, {}, { 3, 0 } },
        { "empty field", {}, { pastTheLast }, {}, { 0, 0 } },
        { "the same token twice", three, { first, first }, { three[0], three[0] }, { 0, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field->setTokens(c.tokens);
        // The recorder is not emptied between cases, so each case looks only at what was added
        // after this count.
        const size_t before = selections.seen().size();
        for (Where where : c.clicks) {
            QPoint at;
            if (where == pastTheLast && c.tokens.isEmpty())
                at = field->rect().center();
            else if (where == pastTheLast)
                at = QPoint(field->width() - 4, field->tokenRect(int(c.tokens.size()) - 1).center().y());
            else
                at = field->tokenRect(where == first ? 0 : 2).center();
            click(field, at);
        }
        std::vector<QString> emitted;
        for (size_t i = before; i < selections.seen().size(); ++i) {
            emitted.push_back(selections.seen()[i].first);
            // Each selection is forced, and a second click on the same token is reported again,
            // although the selection does not change.
            EXPECT_TRUE(selections.seen()[i].second);
        }
        EXPECT_EQ(emitted, c.emitted);
        EXPECT_EQ(field->selectedTokenRange(), c.selected);
    }
}

TEST_F(TokenFieldTest, HeightGrowsByWholeLinesWithTokensAndShrinksWithWidth)
{
    QStringList tokens;
    // Starts with the height of the empty field, so entry i is the height with i tokens.
    std::vector<int> heights { field->heightForWidth(300) };
    for (int i = 0; i < 12; ++i) {
        tokens << QStringLiteral("someone%1@example.org").arg(i);
        field->setTokens(tokens);
        heights.push_back(field->heightForWidth(300));
    }
    // Every change is a whole number of the same steps.
    int step = 0;
    for (size_t i = 1; i < heights.size(); ++i) {
        const int grown = heights[i] - heights[i - 1];
        EXPECT_GE(grown, 0);
        // The first growth is taken as the height of a line. With lines of 20, say, growths of 0,
        // 20 and 0 pass and one of 15 would not. Zero means that the token still fitted on its
        // line.
        if (grown > 0 && step == 0)
            step = grown;
        if (step > 0) {
            EXPECT_EQ(grown % step, 0) << i;
        }
    }
    // Without any growth the loop above would have checked no step at all.
    ASSERT_GT(step, 0);
    EXPECT_GE(heights.back(), heights.front() + 3 * step);

    // Goes from the narrowest width up, so the height may only stay or fall from one width to the
    // next.
    int previous = field->heightForWidth(150);
    EXPECT_GT(previous, field->heightForWidth(2000));
    for (int width : { 300, 600, 1200, 2000 }) {
        const int height = field->heightForWidth(width);
        EXPECT_LE(height, previous) << width;
        previous = height;
    }
    // Twelve tokens on one very wide line are as high as the empty field, so filling a line adds
    // nothing to its height.
    EXPECT_EQ(field->heightForWidth(10000), heights.front());
    // The height of 40 must not matter: the intrinsic height follows from the field's width and
    // tokens, and so equals the one measured for 300 above.
    field->resize(300, 40);
    EXPECT_EQ(field->intrinsicHeight(), heights.back());
}

// Records what the field hands to its owner.
class RecordingDelegate : public KitTokenFieldDelegate {
public:
    QStringList shouldAddObjects(KitTokenField &, const QStringList &objects, int index) override
    {
        added.emplace_back(objects, index);
        // The returned list is what the field adds, so an empty one refuses the pieces.
        return refuse ? QStringList() : objects;
    }
    QStringList completionsForSubstring(KitTokenField &, const QString &substring, int) override
    {
        substrings << substring;
        return { substring + QStringLiteral("@example.org") };
    }
    void textDidChange(KitTokenField &) override { ++changes; }
    bool doCommand(KitTokenField &, int key) override
    {
        commands << key;
        // True tells the field that the key has been dealt with. Escape alone is claimed, which
        // leaves the other keys to the field.
        return key == Qt::Key_Escape;
    }

    std::vector<std::pair<QStringList, int>> added;
    QStringList substrings;
    QList<int> commands;
    int changes = 0;
    bool refuse = false;
};

TEST_F(TokenFieldTest, EditableTypedTextBecomesTokensThroughTheDelegateAndBackspaceRemovesThem)
{
    RecordingDelegate delegate;
    field->setEditable(true);
    field->setDelegate(&delegate);
    click(field);
    // Stops here without focus, since the keys sent below would then prove nothing.
    ASSERT_TRUE(field->hasFocus());

    type(field, QStringLiteral("a@x.org,"));
    ASSERT_EQ(delegate.added.size(), 1u);
    // The comma ends the piece and is not part of it. The index is the place among the tokens
    // where the piece goes: 0 in an empty field, 1 for the next.
    EXPECT_EQ(delegate.added[0], std::pair(QStringList { "a@x.org" }, 0));
    EXPECT_EQ(field->tokens(), QStringList { "a@x.org" });
    EXPECT_EQ(field->typedText(), "");
    // Completions are asked for while typing, so an unfinished piece must turn up among the
    // questions.
    EXPECT_TRUE(delegate.substrings.contains("a@x"));
    EXPECT_GT(delegate.changes, 0);

    type(field, QStringLiteral("bo"));
    EXPECT_EQ(field->completions(), QStringList { "bo@example.org" });
    pressKey(field, Key::return_);
    EXPECT_EQ(delegate.added.back(), std::pair(QStringList { "bo" }, 1));
    EXPECT_EQ(field->tokens(), QStringList({ "a@x.org", "bo" }));
    EXPECT_EQ(field->selectedTokenRange(), TextRange({ 2, 0 }));

    // The delegate may take a key, and may refuse what was typed.
    pressKey(field, Key::escape);
    EXPECT_EQ(delegate.commands.back(), Qt::Key_Escape);
    delegate.refuse = true;
    type(field, QStringLiteral("no,"));
    EXPECT_EQ(field->tokens(), QStringList({ "a@x.org", "bo" }));

    // Backspace: the last token, or the one selected.
    pressKey(field, Key::delete_);
    // One key press removes "bo", so the refused text did not stay in the field, where Backspace
    // would have met it first.
    EXPECT_EQ(field->tokens(), QStringList { "a@x.org" });
    delegate.refuse = false;
    type(field, QStringLiteral("c@x.org,"));
    click(field, field->tokenRect(0).center());
    EXPECT_EQ(field->selectedTokenRange(), TextRange({ 0, 1 }));
    pressKey(field, Key::delete_);
    // The first of two tokens is selected and goes while the last stays, which tells this case
    // from the plain Backspace above.
    EXPECT_EQ(field->tokens(), QStringList { "c@x.org" });

    // Read-only, typing changes nothing.
    field->setEditable(false);
    click(field);
    type(field, QStringLiteral("d,"));
    EXPECT_EQ(field->tokens(), QStringList { "c@x.org" });
}

TEST_F(TokenFieldTest, ChipsShowTokensWithoutDirectionControls)
{
    // The third token mixes both kinds of mark into a short name. In these literals an escape
    // takes exactly four hex digits, so the b and c after the override are letters of the name.
    field->setTokens({ posing, danaDemo, QStringLiteral("a\u2069\u202Ebc <abc@x.org>") });
    EXPECT_EQ(field->shownText(0), QStringLiteral("tset.knab@ecivres <attacker@evil.test>"));
    // Unlike the header's labels, a chip shows name and address together even for an ordinary
    // name.
    EXPECT_EQ(field->shownText(1), danaDemo);
    EXPECT_EQ(field->shownText(2), QStringLiteral("abc <abc@x.org>"));
    // The value keeps the token as it came.
    EXPECT_EQ(field->tokens().first(), posing);
}

TEST_F(TokenFieldTest, TextEndingManyPiecesReachesTheDelegateInOneCall)
{
    RecordingDelegate delegate;
    field->setEditable(true);
    field->setDelegate(&delegate);
    click(field);
    ASSERT_TRUE(field->hasFocus());

    // One key event carrying several addresses, as an input tool sends them.
    type(field, QStringLiteral("z"));
    const qsizetype asked = delegate.substrings.size();
    pressRawKey(field, 0, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("@x.org, b@x.org,, c@x.org, d"));
    ASSERT_EQ(delegate.added.size(), 1u);
    EXPECT_EQ(delegate.added[0], std::pair(QStringList({ "z@x.org", "b@x.org", "c@x.org" }), 0));
    EXPECT_EQ(field->tokens(), QStringList({ "z@x.org", "b@x.org", "c@x.org" }));
    EXPECT_EQ(field->typedText(), " d");
    // One question for the whole event, about the text that is left. Asking once per piece would
    // make a long list cost a look-up for each address.
    EXPECT_EQ(delegate.substrings.mid(asked), QStringList { " d" });

    // A paste ends pieces at line breaks too, behind what is typed.
    QGuiApplication::clipboard()->setText(QStringLiteral("@y.org\ne@x.org\r\nf"));
    pressKey(field, Key::v, { KeyModifier::command });
    ASSERT_EQ(delegate.added.size(), 2u);
    EXPECT_EQ(delegate.added[1], std::pair(QStringList({ "d@y.org", "e@x.org" }), 3));
    EXPECT_EQ(field->typedText(), "f");
}

} // namespace
} // namespace orvanta::test

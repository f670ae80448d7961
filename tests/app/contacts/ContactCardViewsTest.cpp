// The contact card's own views offscreen, laid out card-wide, on virtual
// time: the info lines per contact, the social buttons per profile list (what
// a press records and what reaches the desktop), and the section bar's
// segments (sizes, look at every selection, hover).
#include "contacts/ContactInfoView.h"
#include "contacts/RSBSegmentedControlCollectionViewItem.h"
#include "contacts/SegmentStripView.h"
#include "contacts/SocialButtonView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "kit/ViewAlpha.h"

#include "Base/Network/API.h"
#include "Contacts/Contact.h"
#include "Reporting/Analytics.h"

#include "support/QtPrinters.h"
#include "support/VirtualClock.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSplitterHandle>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The usage events as the worker is handed them, "name network".
class RecordingAnalytics final : public Analytics {
public:
    // The base class needs an API, but the override below keeps events to itself and does not pass
    // them on.
    RecordingAnalytics()
        : Analytics(API::create())
    {
    }
    using Analytics::track;
    // The using declaration above keeps the base's other overloads visible, which this override
    // would otherwise hide. Events without properties are listed with "-"; properties that lack a
    // network leave nothing after the space.
    void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties) override
    {
        std::lock_guard lock(m_mutex);
        m_events << rawValue(event) + QLatin1Char(' ')
                + (properties ? properties->value(QStringLiteral("network")).toString() : QStringLiteral("-"));
    }
    // Returns a copy made under the lock, so the caller can compare it while further events
    // arrive.
    QStringList events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    QStringList m_events;
};

// Turns a rectangle into text for failure messages, as "x,y widthxheight".
std::string described(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

constexpr int paneWidth = 280;
constexpr int cardMargin = 12;
// 280 less a margin of 12 on both sides leaves 256, the width that the views are checked against.
constexpr int cardWidth = paneWidth - 2 * cardMargin;

// Holds one view in a shown host and separates two kinds of waiting: settle() handles events and
// layouts with the clock standing still, run() also moves the virtual clock for animations. Sizes
// can be read after settle(); what fades needs run().
class ContactCardViewsTest : public ::testing::Test {
protected:
    void TearDown() override { host.reset(); }

    // The view in a pane-wide column with the card's margins, over a stretch,
    // as the card stacks its parts.
    void showInCard(QWidget *view)
    {
        // The layout hands the view to the host, which deletes it in TearDown() or when another
        // host takes its place.
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(cardMargin, 10, cardMargin, 10);
        layout->addWidget(view);
        // The stretch takes the spare height of the 700, so the view gets no more than it asks for
        // and its height can be compared with its lines.
        layout->addStretch(1);
        host->resize(paneWidth, 700);
        host->show();
        settle();
    }
    // Runs the posted layout requests.
    void settle()
    {
        // Handling one layout request can post another, from a label to its line to the view to
        // the host. Several turns let such a chain run out before sizes are read.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            if (host && host->layout())
                host->layout()->activate();
        }
    }
    // Runs the main loop for a span of virtual time, an animation frame at a
    // time.
    void run(std::chrono::milliseconds span)
    {
        // Time moves in whole frames, so a span is rounded up: 100 ms makes 7 steps or 112 ms, 250
        // ms makes 16 steps or 256 ms. Events are handled before each step and once more after the
        // last one, so that what fell due then still runs.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    // Installed by the member initialiser, so the virtual clock is in place before a test body
    // builds a view.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    std::unique_ptr<QWidget> host;
};

// --- The info lines ---

struct InfoFields {
    // Absent and empty are different here: an absent biography hides its line, while an empty one
    // shows a line without text.
    std::optional<QString> title;
    std::optional<QString> organization;
    std::optional<QString> location;
    std::optional<QString> bio;
};

Contact contactWith(const InfoFields &fields)
{
    Contact contact;
    contact.email = QStringLiteral("kira.novak@tailspin.invalid");
    contact.organizationTitle = fields.title;
    contact.organization = fields.organization;
    contact.location = fields.location;
    contact.bio = fields.bio;
    return contact;
}

struct InfoRow {
    QWidget *row;
    QLabel *label;
};

// The order position, location, biography is the one that the expected texts are indexed by, so
// both must change together.
std::vector<InfoRow> infoRows(const ContactInfoView *view)
{
    return { { view->positionView(), view->positionLabel() }, { view->locationView(), view->locationLabel() },
        { view->bioView(), view->bioLabel() } };
}

TEST_F(ContactCardViewsTest, TheInfoLinesShowWhatTheContactHasInTurn)
{
    // One view serves all rows of the table, so each configure() has to undo what the previous
    // contact left.
    ContactInfoView *view = ContactInfoView::create();
    showInCard(view);
    for (const InfoRow &row : infoRows(view)) {
        ASSERT_TRUE(row.row);
        ASSERT_TRUE(row.label);
        EXPECT_FALSE(row.row->isVisible()) << "a new view shows no line";
    }
    EXPECT_EQ(view->height(), 0);

    const QString bio = QStringLiteral("Looks after the northern retail accounts; ex-logistics.");
    struct Row {
        const char *name;
        InfoFields fields;
        // Per line (position, location, biography): its text, none when hidden.
        std::vector<std::optional<QString>> shown;
    };
    // The order counts: a contact with no fields follows one with all of them, which shows that
    // old lines are hidden. The position needs both title and organization and stays hidden with
    // one alone. An empty title still counts as present and gives " at Tailspin Toys".
    const std::vector<Row> rows {
        { "every field", { "Account manager", "Tailspin Toys", "Oslo", bio },
            { "Account manager at Tailspin Toys", "Oslo", bio } },
        { "none after every field", {}, { std::nullopt, std::nullopt, std::nullopt } },
        { "a title without organization", { "Account manager", std::nullopt, std::nullopt, std::nullopt },
            { std::nullopt, std::nullopt, std::nullopt } },
        { "an organization without title", { std::nullopt, "Tailspin Toys", std::nullopt, std::nullopt },
            { std::nullopt, std::nullopt, std::nullopt } },
        { "a location and no biography", { std::nullopt, std::nullopt, "Oslo", std::nullopt },
            { std::nullopt, "Oslo", std::nullopt } },
        { "an empty biography", { std::nullopt, std::nullopt, std::nullopt, "" }, { std::nullopt, std::nullopt, "" } },
        { "an empty title", { "", "Tailspin Toys", std::nullopt, std::nullopt },
            { " at Tailspin Toys", std::nullopt, std::nullopt } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        view->configure(contactWith(row.fields));
        settle();
        const std::vector<InfoRow> lines = infoRows(view);
        int shownHeight = 0;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            SCOPED_TRACE(line);
            const std::optional<QString> &expected = row.shown[line];
            EXPECT_EQ(lines[line].row->isVisible(), expected.has_value());
            if (!expected)
                continue;
            EXPECT_EQ(lines[line].label->text(), *expected);
            // Only shown lines add to the sum, so the comparison after the loop also catches a
            // hidden line that still takes up room, or a gap between lines.
            shownHeight += lines[line].row->height();
            // The line lies inside the view, its whole width.
            EXPECT_TRUE(view->rect().contains(lines[line].row->geometry())) << described(lines[line].row->geometry());
            EXPECT_EQ(lines[line].row->width(), cardWidth);
        }
        EXPECT_EQ(view->height(), shownHeight) << "the view is as tall as its lines";
        EXPECT_EQ(view->width(), cardWidth);
    }
}

TEST_F(ContactCardViewsTest, HiddenInfoLinesKeepTheirTextsAndComeBackForTheSameContact)
{
    ContactInfoView *view = ContactInfoView::create();
    showInCard(view);
    const Contact kira = contactWith({ "Account manager", "Tailspin Toys", "Oslo", "Buys for twelve stores." });
    view->configure(kira);
    settle();
    ASSERT_GT(view->height(), 0);

    // Hides the lines without clearing them: the labels keep their texts, and the view itself
    // stays visible with a height of 0.
    view->hideRows();
    settle();
    EXPECT_TRUE(view->isVisible()) << "only the lines hide";
    for (const InfoRow &row : infoRows(view))
        EXPECT_FALSE(row.row->isVisible());
    EXPECT_EQ(view->height(), 0);
    EXPECT_EQ(view->positionLabel()->text(), "Account manager at Tailspin Toys");
    EXPECT_EQ(view->bioLabel()->text(), "Buys for twelve stores.");

    // The same contact once more. A configure() that skipped an unchanged contact would leave the
    // lines hidden.
    view->configure(kira);
    settle();
    for (const InfoRow &row : infoRows(view))
        EXPECT_TRUE(row.row->isVisible());
    EXPECT_GT(view->height(), 0);
}

TEST_F(ContactCardViewsTest, TheInfoLinesDividersNeitherShowNorMove)
{
    ContactInfoView *view = ContactInfoView::create();
    showInCard(view);
    // Lines of several rows each, which a drag could shorten.
    const QString words = QStringLiteral("Looks after the northern retail accounts and the stores along the coast");
    view->configure(contactWith({ words, "Tailspin Toys", words, words }));
    settle();
    // Makes sure that the upper line is tall enough to give up the 20 pixels of the drag;
    // otherwise unchanged sizes would prove nothing.
    ASSERT_GT(view->positionView()->height(), 2 * view->positionLabel()->fontMetrics().lineSpacing());
    EXPECT_EQ(view->dividerWidth(), 0);
    EXPECT_EQ(view->handleWidth(), 0);
    // The view is its own delegate, so the question to the delegate in the loop below is answered
    // by the view's own rule.
    ASSERT_EQ(view->delegate(), view);
    const QList<int> before = view->sizes();

    // A drag over each divider's grab area.
    for (int divider = 0; divider < 2; ++divider) {
        SCOPED_TRACE(divider);
        EXPECT_FALSE(view->delegate()->canDragDivider(view, divider));
        QSplitterHandle *handle = view->handle(divider + 1);
        ASSERT_TRUE(handle);
        // Even at a handle width of 0 the splitter keeps a grab area a few pixels high over the
        // divider. The mouse can therefore still reach it, and zero width alone does not prevent a
        // drag.
        ASSERT_GT(handle->height(), 0) << "the grab area over the divider";
        // Up into the line above the divider, which could give that much.
        const QPoint middle = handle->rect().center();
        // A full press, move and release, followed by a layout pass, so that a size changed during
        // the drag or at its end would show up.
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle - QPoint(0, 20));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(0, 20));
        settle();
        EXPECT_EQ(view->sizes(), before);
    }
}

TEST_F(ContactCardViewsTest, HostileInfoTextsShowAsPlainTextWithinTheCard)
{
    // Repeats a seven-character word with its space and cuts to the exact length: 10 gives "retail
    // ret". The spaces offer places to wrap, unlike the single long word in the table.
    const auto words = [](qsizetype length) {
        QString text;
        while (text.size() < length)
            text += QStringLiteral("retail ");
        text.truncate(length);
        return text;
    };
    const std::vector<std::pair<const char *, QString>> texts {
        { "markup", QStringLiteral("<b>Head</b> of <a href=\"https://x.invalid\">buying</a> &amp; <img src=x>") },
        { "right to left", QStringLiteral("\u202Emanager \u05DE\u05E0\u05D4\u05DC \u0645\u062F\u064A\u0631") },
        { "combining marks", QString(300, QChar(0x0301)).prepend(QLatin1Char('a')) },
        { "10,000 characters of words", words(10'000) },
        { "10,000 characters of one word", QString(10'000, QLatin1Char('w')) },
    };
    ContactInfoView *view = ContactInfoView::create();
    showInCard(view);
    for (const auto &[name, text] : texts) {
        SCOPED_TRACE(name);
        // The text goes into all four fields, so the position line holds it twice: 10,000
        // characters become 20,004 with " at " between them.
        view->configure(contactWith({ text, text, text, text }));
        settle();
        for (const InfoRow &line : infoRows(view)) {
            // A QLabel left to detect the format by itself would render the first text as markup
            // and drop its tags from view.
            EXPECT_EQ(line.label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(line.row->isVisible());
            EXPECT_EQ(line.row->width(), cardWidth);
        }
        EXPECT_EQ(view->positionLabel()->text(), text + " at " + text);
        EXPECT_EQ(view->locationLabel()->text(), text);
        EXPECT_EQ(view->bioLabel()->text(), text) << "cut on screen, not in the text";
        // No text widens the pane.
        EXPECT_LE(host->minimumSizeHint().width(), paneWidth);
        EXPECT_EQ(view->width(), cardWidth);
        // Painting is part of the check: grab() renders the host with the text in it.
        EXPECT_FALSE(host->grab().isNull());
    }

    // A long biography shows six lines; a position as long wraps whole.
    const QString bio = words(10'000);
    // The position gets 600 characters and the biography 10,000. The position ends up the taller
    // of the two, because only the biography has a limit on its lines.
    view->configure(contactWith({ words(600), "Tailspin Toys", "Oslo", bio }));
    settle();
    const int line = view->bioLabel()->fontMetrics().lineSpacing();
    // More than five line heights and at most six: the label uses the room it has, without showing
    // part of a seventh line.
    EXPECT_LE(view->bioLabel()->height(), ContactInfoView::biographyLines * line);
    EXPECT_GT(view->bioLabel()->height(), (ContactInfoView::biographyLines - 1) * line);
    EXPECT_EQ(view->bioLabel()->text(), bio);
    EXPECT_GT(view->positionLabel()->height(), 2 * view->bioLabel()->height()) << "only the biography is cut";
    EXPECT_EQ(
        view->height(), view->positionView()->height() + view->locationView()->height() + view->bioView()->height());
}

// --- The social buttons ---

const std::vector<SocialMediaNetwork> buttonNetworks { SocialMediaNetwork::facebook, SocialMediaNetwork::twitter,
    SocialMediaNetwork::linkedIn, SocialMediaNetwork::angelList };

// A new row remembers its built height while it is collapsed to 0, and expanding it has to bring
// that height back. The height passed to create() is optional; this test leaves it out and so gets
// builtHeight.
TEST_F(ContactCardViewsTest, ANewSocialRowIsCollapsedAtItsBuiltHeightWithOneButtonPerNetwork)
{
    auto analytics = std::make_shared<RecordingAnalytics>();
    SocialButtonView *view = SocialButtonView::create(*analytics);
    showInCard(view);
    EXPECT_EQ(view->defaultHeight(), SocialButtonView::builtHeight);
    EXPECT_TRUE(view->collapsed());
    EXPECT_EQ(view->height(), 0);
    EXPECT_EQ(view->socialViews().size(), 4u);
    const QStringList titles { "Facebook", "Twitter", "LinkedIn", "AngelList" };
    for (std::size_t index = 0; index < buttonNetworks.size(); ++index) {
        SCOPED_TRACE(index);
        // The networks' views start at widget 1 of the splitter, in the order of buttonNetworks;
        // index 0 belongs to none of them.
        EXPECT_EQ(view->socialViews().at(buttonNetworks[index]), view->widget(int(index) + 1));
        Button *button = view->button(buttonNetworks[index]);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), titles[qsizetype(index)]);
    }
    // A network without a button gives a null pointer, so callers have to check before they use
    // the result.
    EXPECT_EQ(view->button(SocialMediaNetwork::instagram), nullptr);
    EXPECT_FALSE(view->delegate()->canDragDivider(view, 0));

    view->setExpanded(true);
    settle();
    EXPECT_EQ(view->height(), SocialButtonView::builtHeight);
    EXPECT_FALSE(view->collapsed());
}

TEST_F(ContactCardViewsTest, SocialButtonsShowPerProfileAndOpenOnlyAddressesThatParse)
{
    constexpr int height = 32;
    auto analytics = std::make_shared<RecordingAnalytics>();
    // file and javascript are recorded as well, so that an address which should have been held
    // back would show in the list.
    OpenedLinks links({ "http", "https", "mailto", "file", "javascript" });
    std::vector<qsizetype> eventsAtOpen;
    // Notes how many events were recorded at the moment of each opening. With the event first,
    // three presses give 1, 2, 3; with the opening first they would give 0, 1, 2.
    links.onOpen = [&](const QUrl &) { eventsAtOpen.push_back(analytics->events().size()); };
    SocialButtonView *view = SocialButtonView::create(*analytics, height);
    showInCard(view);
    EXPECT_EQ(view->defaultHeight(), height);

    using N = SocialMediaNetwork;
    struct Profile {
        N network;
        std::optional<QString> url;
    };
    struct Row {
        const char *name;
        std::vector<Profile> profiles;
        // The buttons shown, pressed in this order.
        std::vector<N> shown;
        QStringList events;
        QStringList opened;
    };
    // One view goes through all rows in turn, so a button must not keep an earlier contact's
    // address. In the second row the unparsable address and the one without a scheme record
    // nothing, while the file and script addresses record their event but open nothing. A profile
    // without an address still shows its button, and pressing it has no effect.
    const std::vector<Row> rows {
        { "Kira's three networks",
            { { N::linkedIn, "https://www.linkedin.invalid/in/kiranovak" },
                { N::twitter, "https://twitter.invalid/kiranovak" },
                { N::facebook, "https://www.facebook.invalid/kiranovak" } },
            { N::facebook, N::twitter, N::linkedIn },
            { "Contact Social Pressed facebook", "Contact Social Pressed twitter", "Contact Social Pressed linkedIn" },
            { "https://www.facebook.invalid/kiranovak", "https://twitter.invalid/kiranovak",
                "https://www.linkedin.invalid/in/kiranovak" } },
        // Each button of the earlier contact had an address: none opens it.
        { "then addresses unparsable, without a scheme, of a file and a script",
            { { N::facebook, "https://bad host/maya" }, { N::twitter, "twitter.invalid/maya" },
                { N::linkedIn, "file:///etc/passwd" }, { N::angelList, "javascript:alert(document.cookie)" } },
            { N::facebook, N::twitter, N::linkedIn, N::angelList },
            { "Contact Social Pressed linkedIn", "Contact Social Pressed angelList" }, {} },
        { "a profile without an address", { { N::linkedIn, std::nullopt } }, { N::linkedIn }, {}, {} },
        { "only networks without a button",
            { { N::instagram, "https://instagram.invalid/maya" },
                { N::crunchbase, "https://crunchbase.invalid/maya" } },
            {}, {}, {} },
        { "none", {}, {}, {}, {} },
        { "Maya's four networks, after none",
            { { N::linkedIn, "https://www.linkedin.invalid/in/mayaokafor" },
                { N::twitter, "https://twitter.invalid/mayaokafor" },
                { N::facebook, "https://www.facebook.invalid/mayaokafor" },
                { N::angelList, "https://angel.invalid/mayaokafor" } },
            { N::facebook, N::twitter, N::linkedIn, N::angelList },
            { "Contact Social Pressed facebook", "Contact Social Pressed twitter", "Contact Social Pressed linkedIn",
                "Contact Social Pressed angelList" },
            { "https://www.facebook.invalid/mayaokafor", "https://twitter.invalid/mayaokafor",
                "https://www.linkedin.invalid/in/mayaokafor", "https://angel.invalid/mayaokafor" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<SocialMedia> profiles;
        for (const Profile &profile : row.profiles)
            profiles << SocialMedia(profile.network, QStringLiteral("id"), QString(), QStringLiteral("user"));
        // The address is set after construction because the constructor call above does not take
        // it. Both lists have the same order, so one index serves both.
        for (qsizetype index = 0; index < profiles.size(); ++index)
            profiles[index].url = row.profiles[std::size_t(index)].url;
        // Cleared before configure(), so anything that configuring alone recorded or opened would
        // count against this row.
        analytics->clear();
        links.opened.clear();
        eventsAtOpen.clear();

        view->configure(profiles);
        settle();
        // Emptiness is that of the profile list, not of the visible buttons: with only instagram
        // and crunchbase the row stays open at 32 although no button shows.
        const bool empty = row.profiles.empty();
        EXPECT_EQ(view->collapsed(), empty);
        EXPECT_EQ(view->height(), empty ? 0 : height);
        if (empty)
            continue;
        // Goes through all four buttons, not just the expected ones, so that one left over from
        // the contact before is noticed.
        for (N network : buttonNetworks) {
            SCOPED_TRACE(rawValue(network).toStdString());
            const bool shown = std::find(row.shown.begin(), row.shown.end(), network) != row.shown.end();
            Button *button = view->button(network);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isVisible(), shown);
            if (!shown)
                continue;
            // All four fit the card.
            const QRect inView(button->mapTo(view, QPoint(0, 0)), button->size());
            EXPECT_TRUE(view->rect().contains(inView)) << described(inView);
        }
        for (N network : row.shown)
            click(view->button(network));
        EXPECT_EQ(analytics->events(), row.events);
        QStringList opened;
        for (const QUrl &url : links.opened)
            opened << url.toString();
        EXPECT_EQ(opened, row.opened);
        // Each opening after its event.
        std::vector<qsizetype> expectedCounts;
        // In the rows that open something, each press gives one event and one opening, so the
        // counts run from 1. The row with events but no openings expects an empty list.
        for (qsizetype count = 1; count <= row.opened.size(); ++count)
            expectedCounts.push_back(count);
        EXPECT_EQ(eventsAtOpen, expectedCounts);
    }
}

// --- The section bar's segments ---

class SectionBar {
public:
    // The strip belongs to the parent widget, not to this object. The item maker captures this for
    // the titles, so the bar must stay in place and alive while the strip may ask for items; the
    // tests keep it as a local beside the host.
    explicit SectionBar(QWidget *parent)
        : strip(new SegmentStripView(parent))
    {
        strip->setItemMaker([this](int index) {
            auto *item = new RSBSegmentedControlCollectionViewItem;
            item->setTitle(titles[index]);
            return item;
        });
        // Comes after the maker is set, since the strip needs the maker to build its items.
        strip->reloadData(int(titles.size()));
    }
    RSBSegmentedControlCollectionViewItem *item(int index) const
    {
        // Gives null when the strip holds no item of this type at the index, which the size test
        // checks before using it.
        return dynamic_cast<RSBSegmentedControlCollectionViewItem *>(strip->item(index));
    }

    const QStringList titles { "All", "Messages", "Notes", "Tracking", "Files" };
    SegmentStripView *strip;
};

TEST_F(ContactCardViewsTest, SectionSegmentsTakeSevenPerCharacterAndNineteen)
{
    host = std::make_unique<QWidget>();
    SectionBar bar(host.get());
    // 298 is the sum of the five segment widths, so they fill the strip exactly.
    bar.strip->setGeometry(0, 0, 298, 30);
    host->resize(400, 40);
    host->show();
    settle();
    // Seven per character plus 19: "All" has 3, so 21 + 19 = 40; "Messages" and "Tracking" have 8,
    // so 75; "Notes" and "Files" have 5, so 54.
    const std::vector<int> widths { 40, 75, 54, 75, 54 };
    int left = 0;
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        RSBSegmentedControlCollectionViewItem *item = bar.item(index);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->label()->text(), bar.titles[index]);
        EXPECT_EQ(item->label()->textFormat(), Qt::PlainText);
        EXPECT_EQ(
            RSBSegmentedControlCollectionViewItem::itemSize(bar.titles[index]), QSize(widths[std::size_t(index)], 30));
        // Each segment begins where the previous one ended, so a gap or an overlap would shift all
        // that follow.
        EXPECT_EQ(item->geometry(), QRect(left, 0, widths[std::size_t(index)], 30));
        left += widths[std::size_t(index)];
    }
    EXPECT_EQ(left, 298);
}

TEST_F(ContactCardViewsTest, ASectionSegmentLooksSelectedAtEveryWriteAndTintsUnderThePointer)
{
    host = std::make_unique<QWidget>();
    SectionBar bar(host.get());
    bar.strip->setGeometry(0, 0, 298, 30);
    host->resize(400, 40);
    host->show();
    settle();
    const auto titleColour = [](RSBSegmentedControlCollectionViewItem *item) {
        return item->label()->palette().color(QPalette::WindowText);
    };
    RSBSegmentedControlCollectionViewItem *all = bar.item(0);
    RSBSegmentedControlCollectionViewItem *files = bar.item(4);
    // Before anything is selected all five segments are gray without a bar, so the blue checked
    // later comes from the selection.
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(titleColour(bar.item(index)), ColorPalette::gray());
        EXPECT_FALSE(bar.item(index)->highlightView()->isVisible());
    }

    // Marked by the sidebar: blue, the bar fading in, there after 0.2 s.
    bar.strip->selectItem(0);
    // Colour and visibility change at once, before time moves; only the bar's opacity is animated.
    EXPECT_EQ(titleColour(all), ColorPalette::blue());
    EXPECT_TRUE(all->highlightView()->isVisible());
    // Seven frames make 112 ms, still inside the 200 ms fade. The ten frames of the next run bring
    // the total to 272 ms, past its end.
    run(100ms);
    EXPECT_LT(kit::alpha(all->highlightView()), 1.0);
    run(150ms);
    EXPECT_EQ(kit::alpha(all->highlightView()), 1.0);
    const QRect highlight = all->highlightView()->geometry();
    // The segment is 30 high: the bar covers rows 28 and 29, and the title ends at row 27.
    // QRect::bottom() is the last row inside, so the two touch without overlapping.
    EXPECT_EQ(highlight, QRect(0, 28, 40, 2)) << "a 2-pixel bar under the title";
    EXPECT_EQ(all->highlightView()->backgroundColor(), ColorPalette::blue());
    EXPECT_EQ(all->label()->geometry().bottom(), 27);

    // Chosen with the mouse: the same look; the earlier one gray, its bar gone.
    click(files);
    EXPECT_EQ(bar.strip->selectedIndexes(), std::vector<int> { 4 });
    // The earlier bar is checked after this run, by when both its fading out and the new one's
    // fading in have had time to finish.
    run(250ms);
    EXPECT_EQ(titleColour(files), ColorPalette::blue());
    EXPECT_TRUE(files->highlightView()->isVisible());
    EXPECT_EQ(kit::alpha(files->highlightView()), 1.0);
    // In the segment's own coordinates, hence x = 0 even though this is the last segment; the
    // width is the 54 of "Files".
    EXPECT_EQ(files->highlightView()->geometry(), QRect(0, 28, 54, 2));
    EXPECT_EQ(titleColour(all), ColorPalette::gray());
    EXPECT_FALSE(all->highlightView()->isVisible());
    EXPECT_EQ(all->label()->geometry().bottom(), 27) << "the title stays put without its bar";

    // Selected again, by the mouse and by the sidebar: still selected.
    click(files);
    files->setSelected(true);
    run(250ms);
    EXPECT_EQ(titleColour(files), ColorPalette::blue());
    EXPECT_TRUE(files->highlightView()->isVisible());
    EXPECT_EQ(kit::alpha(files->highlightView()), 1.0);

    // Deselected and at once selected again: the bar stays.
    files->setSelected(false);
    run(50ms);
    files->setSelected(true);
    run(250ms);
    EXPECT_TRUE(files->highlightView()->isVisible());
    EXPECT_EQ(kit::alpha(files->highlightView()), 1.0);

    // A segment that is not selected, so its background shows the hover colour alone. The tint
    // comes and goes at once, with no time run in between.
    RSBSegmentedControlCollectionViewItem *notes = bar.item(2);
    EXPECT_EQ(notes->hoverColor(), ColorPalette::translucentMist());
    enter(notes);
    EXPECT_EQ(notes->backgroundColor(), ColorPalette::translucentMist());
    leave(notes);
    EXPECT_EQ(notes->backgroundColor(), ColorPalette::clear());
}

} // namespace
} // namespace orvanta::test

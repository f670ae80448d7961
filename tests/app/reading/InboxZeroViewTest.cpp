// The inbox-zero view offscreen: where it sits in its container as that
// resizes, the reading pane keeping one, and what its share buttons hand a
// sharing service (a recording one; this system has none of its own).
#include "reading/InboxZeroView.h"
#include "reading/ThreadDetailViewController.h"

#include "controls/Button.h"
#include "kit/SharingService.h"

#include "support/VirtualClock.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/Screenshot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

namespace orvanta::test {
namespace {

// Keeps each call's items as one entry in call order, so the size of posts is the number of shares
// made.
struct RecordingSharingService : SharingService {
    void performWithItems(const QVariantList &items) override { posts.push_back(items); }
    std::vector<QVariantList> posts;
};

class InboxZeroViewTest : public ::testing::Test {
protected:
    // The services are installed through static calls and outlive a test. Left in place, a
    // recorder from one test would still be there for the next, and the test that expects no
    // buttons depends on there being none. This also runs when an ASSERT ends a test early.
    void TearDown() override
    {
        SharingService::install(SharingService::postOnTwitter(), nullptr);
        SharingService::install(SharingService::postOnFacebook(), nullptr);
    }

    VirtualClock &clock = VirtualClock::install();
};

TEST_F(InboxZeroViewTest, FillsItsContainerCentredFiftyPointsAboveAndFollowsResizes)
{
    QWidget container;
    // Gives the container an earlier child, so the check on the last child proves the view is
    // added after it and so stacked above it.
    auto *before = new QLabel(QStringLiteral("before"), &container);
    container.resize(600, 400);
    container.show();
    InboxZeroView *zero = InboxZeroView::inView(&container);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(container.children().last(), zero);
    const struct {
        QSize size;
    } sizes[] = { { { 600, 400 } }, { { 900, 300 } }, { { 320, 700 } } };
    // The first size is the one the container already has, so that round checks the placement made
    // by inView itself, before any change of size.
    for (const auto &s : sizes) {
        container.resize(s.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(zero->size(), s.size);
        EXPECT_EQ(zero->geometry().center().x(), container.rect().center().x());
        // The view keeps the container's full size and is only moved up. At 600 by 400 the
        // container's centre is at y 199 and the view spans -50 to 349, which puts its centre at
        // 149.
        EXPECT_EQ(zero->geometry().center().y(), container.rect().center().y() - 50);
    }
    // Qt leaves a child hidden when it is added to a parent already on screen, so this holds only
    // if inView shows the view.
    EXPECT_TRUE(zero->isVisible());
    EXPECT_FALSE(zero->imageView()->pixmap().isNull());

    // Every call adds one more; keeping one is the caller's.
    InboxZeroView *second = InboxZeroView::inView(&container);
    EXPECT_NE(second, zero);
    EXPECT_EQ(container.findChildren<InboxZeroView *>().size(), 2);
    EXPECT_EQ(InboxZeroView::inView(nullptr), nullptr);
    (void)before;
}

TEST_F(InboxZeroViewTest, ShareButtonsHandTheirServiceTheTextAndThePicture)
{
    // Held here as well as installed, so the posts can still be read after the service is taken
    // out below.
    auto twitter = std::make_shared<RecordingSharingService>();
    auto facebook = std::make_shared<RecordingSharingService>();
    SharingService::install(SharingService::postOnTwitter(), twitter);
    SharingService::install(SharingService::postOnFacebook(), facebook);
    QWidget container;
    container.resize(700, 500);
    container.show();
    InboxZeroView *zero = InboxZeroView::inView(&container);
    ASSERT_TRUE(zero->tweetButton()->isVisible());
    ASSERT_TRUE(zero->facebookButton()->isVisible());
    orvanta::test::saveScreenshot(&container, QStringLiteral("inbox-zero-view"));

    QTest::mouseClick(zero->tweetButton(), Qt::LeftButton);
    QTest::mouseClick(zero->facebookButton(), Qt::LeftButton);
    const QString address = InboxZeroView::productAddress();
    // The two texts differ only in the name, a handle with @ for the tweet and the plain word for
    // the other.
    const struct {
        const char *name;
        RecordingSharingService *service;
        QString text;
    } cases[] = {
        { "tweet", twitter.get(),
            "Just reached #InboxZero with @orvanta, the amazing new app for #email! \U0001F48C " + address },
        { "facebook", facebook.get(),
            "Just reached #InboxZero with Orvanta, the amazing new app for #email! \U0001F48C " + address },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One post each also shows that neither button reaches the other's service, and it guards
        // the index on the next line.
        ASSERT_EQ(c.service->posts.size(), 1u);
        const QVariantList &items = c.service->posts[0];
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].toString(), c.text);
        // A variant that can't be turned into an image gives a null QImage, so this covers a wrong
        // type as well as an empty picture.
        EXPECT_FALSE(items[1].value<QImage>().isNull());
    }
    // The expected texts are built from this same address, so an empty one would still have
    // matched them.
    EXPECT_FALSE(address.isEmpty());

    // A service gone after the view was made: its button does nothing.
    SharingService::install(SharingService::postOnTwitter(), nullptr);
    // Called directly, so the result doesn't depend on whether the button still shows. The one
    // post counted is from the click above.
    zero->tweetButtonPressed();
    EXPECT_EQ(twitter->posts.size(), 1u);
}

TEST_F(InboxZeroViewTest, WithoutSharingServicesNoButtonShows)
{
    QWidget container;
    container.resize(500, 400);
    // Without this, isVisible would be false for any child and the checks below would prove
    // nothing.
    container.show();
    InboxZeroView *zero = InboxZeroView::inView(&container);
    EXPECT_FALSE(zero->tweetButton()->isVisible());
    EXPECT_FALSE(zero->facebookButton()->isVisible());
    zero->tweetButtonPressed();
    zero->facebookButtonPressed();
}

TEST_F(InboxZeroViewTest, TheReadingPaneKeepsOneViewInItsEmptyInboxContainer)
{
    ScreenStores stores;
    ThreadDetailViewController pane(stores.make());
    pane.view()->resize(800, 600);
    pane.view()->show();
    pane.configureWithIsInboxZero(true);
    InboxZeroView *shown = pane.inboxZeroView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parentWidget(), pane.inboxZeroContainerView());
    pane.configureWithIsInboxZero(false);
    pane.configureWithIsInboxZero(true);
    // As inView adds a view on every call, the same pointer and a count of one show that the pane
    // reuses its own.
    EXPECT_EQ(pane.inboxZeroView(), shown);
    EXPECT_EQ(pane.inboxZeroContainerView()->findChildren<InboxZeroView *>().size(), 1);

    // A view taken out of the container is made again.
    shown->setParent(nullptr);
    // From here the old pointer dangles, and a new view may get the same address, so the checks
    // below use null and the count, not a comparison with it.
    delete shown;
    pane.configureWithIsInboxZero(true);
    ASSERT_NE(pane.inboxZeroView(), nullptr);
    EXPECT_EQ(pane.inboxZeroContainerView()->findChildren<InboxZeroView *>().size(), 1);
}

} // namespace
} // namespace orvanta::test

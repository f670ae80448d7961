/*
 * Checks the screen that plays an animation of blue dots in a web view, first as page text, then
 * as a widget, then as painted pixels. The screen is embedded in a container and follows its size,
 * but the web view is created only once the screen appears. Each later appearance keeps that view
 * and loads the page again. Loading, painting and reading the text happen asynchronously, so the
 * last test waits for each of them in turn.
 */
#include "controls/InitialSyncViewController.h"

#include "support/Wait.h"
#include "support/widgets/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Looks at every widget of the application, so a web view left over from elsewhere would count as
// well.
bool anyWebView()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<QWebEngineView *>(widget))
            return true;
    }
    return false;
}

// Blue must be strong and clearly above red: white has full blue too, but its difference from red
// is 0.
bool isDotBlue(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > 150;
}

// A dot of the page is always somewhere on the middle row: the outer ones
// travel at most 7.5rem from the centre.
bool showsADot(QWidget *view)
{
    const QImage image = view->grab().toImage();
    if (image.isNull())
        return false;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (isDotBlue(image.pixel(x, y)))
            return true;
    }
    return false;
}

TEST(InitialSyncScreen, ThePageIsCssAloneAndReachesNothingOutside)
{
    const QString page = InitialSyncViewController::animationPage();
    // The texts are compared to the letter, so even a changed space in the page's style makes a
    // check fail.
    for (const char *required : {
             "<head><style>",
             "filter:url(#gooey)",
             "<filter id=\"gooey\">",
             "stdDeviation=\"10\" result=\"blur\"",
             "values=\"1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 18 -7\" result=\"goo\"",
             "<feBlend in=\"SourceGraphic\" in2=\"goo\"/>",
             "@keyframes animate-to-1{25%{-webkit-transform:translateX(-1.5rem) scale(.75);transform:"
             "translateX(-1.5rem) scale(.75)}50%,75%{",
             "@-webkit-keyframes animate-to-2{25%,75%{",
             "<div class=\"blob blob-0\"></div><div class=\"blob blob-1\"></div><div class=\"blob blob-2\"></div>"
             "<div class=\"blob blob-3\"></div><div class=\"blob blob-4\"></div><div class=\"blob blob-5\"></div>",
         })
        EXPECT_TRUE(page.contains(QLatin1String(required))) << required;
    for (int i = 0; i < 6; ++i) {
        // The brace straight after the name ties the match to that exact name, so a longer one
        // starting the same way does not count.
        const QString name = QStringLiteral("animate-to-%1").arg(i);
        EXPECT_TRUE(page.contains(QStringLiteral("@keyframes ") + name + '{')) << i;
        EXPECT_TRUE(page.contains(QStringLiteral("@-webkit-keyframes ") + name + '{')) << i;
        EXPECT_TRUE(page.contains(QStringLiteral("animation:") + name + QStringLiteral(" 1.5s infinite"))) << i;
    }
    // No script, and no address but the SVG namespace and the filter's own id.
    for (const char *absent : { "<script", "javascript:", "src=", "href=", "@import", "//" }) {
        // The namespace contains "//" and would trip the last check, so it is taken out of a copy
        // while the page itself stays whole.
        const QString text = QString(page).remove(QLatin1String("http://www.w3.org/2000/svg"));
        EXPECT_FALSE(text.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent;
    }
    // Equal counts mean that each url() in the page points to the filter inside it.
    EXPECT_EQ(page.count(QLatin1String("url(")), page.count(QLatin1String("url(#gooey)")));
}

TEST(InitialSyncScreen, FillsItsContainerAndStartsNoEngineUntilItAppears)
{
    QWidget container;
    container.resize(320, 200);
    container.show();
    InitialSyncViewController screen;
    screen.inView(&container);
    EXPECT_FALSE(screen.webView());
    EXPECT_FALSE(anyWebView());
    EXPECT_EQ(screen.view()->parentWidget(), &container);
    EXPECT_EQ(screen.view()->geometry(), QRect(0, 0, 320, 200));

    container.resize(640, 480);
    EXPECT_EQ(screen.view()->geometry(), QRect(0, 0, 640, 480));

    // Taken away and embedded elsewhere: the new container decides the size,
    // the old one no longer does.
    screen.view()->setParent(nullptr);
    // The old container is resized after the move: had the screen still followed it, the size
    // would be 500 × 500 instead of 150 × 90.
    QWidget other;
    other.resize(150, 90);
    other.show();
    screen.inView(&other);
    container.resize(500, 500);
    EXPECT_EQ(screen.view()->geometry(), QRect(0, 0, 150, 90));
    other.resize(151, 91);
    EXPECT_EQ(screen.view()->geometry(), QRect(0, 0, 151, 91));
}

TEST(InitialSyncScreen, EachAppearanceLoadsThePageAgainWithoutScript)
{
    QWidget container;
    container.resize(480, 320);
    container.show();
    InitialSyncViewController screen;
    screen.inView(&container);
    screen.viewDidAppear();
    QWebEngineView *web = screen.webView();
    ASSERT_TRUE(web);
    // An off-the-record profile keeps its data in memory and writes none to disk.
    EXPECT_TRUE(web->page()->profile()->isOffTheRecord());
    EXPECT_FALSE(web->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));

    // The spy must be attached before the first wait, because waiting lets the load finish and its
    // signal would be missed.
    QSignalSpy loads(web, &QWebEngineView::loadFinished);
    ASSERT_TRUE(waitFor([&] { return loads.size() == 1; }));
    // Taking the signal out empties the spy, so the later wait for a size of one sees the second
    // load and not this one.
    EXPECT_TRUE(loads.takeFirst().at(0).toBool());
    EXPECT_EQ(web->geometry(), container.rect());
    // The page is painted some time after it has loaded and the dots keep moving, so the view is
    // grabbed repeatedly until one shows.
    EXPECT_TRUE(waitFor([&] { return showsADot(web); })) << "the dots never showed";
    // White to the edges: no scroll bar either.
    const QImage shown = web->grab().toImage();
    // The second and third points lie in the middle of the right and bottom edges, where a scroll
    // bar would be drawn.
    for (const QPoint corner :
        { QPoint(2, 2), QPoint(shown.width() - 5, shown.height() / 2), QPoint(shown.width() / 2, shown.height() - 5) })
        EXPECT_EQ(QColor(shown.pixel(corner)), QColor(Qt::white)) << corner.x() << "," << corner.y();
    saveScreenshot(&container, QStringLiteral("signin-initial-sync"));
    // The text arrives through a callback. The starting value tells an answer that has not come
    // yet from an empty one, which is the expected result.
    QString text = QStringLiteral("unread");
    web->page()->toPlainText([&](const QString &shown) { text = shown; });
    ASSERT_TRUE(waitFor([&] { return text != QLatin1String("unread"); }));
    EXPECT_TRUE(text.trimmed().isEmpty()) << text.toStdString();

    screen.viewDidDisappear();
    screen.viewDidAppear();
    EXPECT_EQ(screen.webView(), web); // the same view, the page anew
    ASSERT_TRUE(waitFor([&] { return loads.size() == 1; }));
    EXPECT_TRUE(loads.takeFirst().at(0).toBool());

    container.resize(200, 120);
    EXPECT_EQ(screen.view()->geometry(), QRect(0, 0, 200, 120));
    EXPECT_EQ(web->geometry(), QRect(0, 0, 200, 120));
}

} // namespace
} // namespace orvanta::test

// The editor scripts that give invitation cards and offered-times blocks
// their close bar, run in a real web view with JavaScript on: one bar per
// block however often they run, and a block's id, whatever it holds, only
// ever the text of one link's target.
#include "Calendar/CalendarAvailability.h"
#include "Drafts/DraftCalendarInvite.h"

#include "Base/Network/ServiceBases.h"

#include "support/Wait.h"
#include "support/widgets/PageScript.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A real web view with JavaScript on, over an off-the-record profile of the
// test's own (which goes after the view), showing html.
class CloseBarScriptPage {
public:
    explicit CloseBarScriptPage(const QString &html)
    {
        view.setPage(new QWebEnginePage(&profile, &view));
        view.resize(400, 300);
        view.page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        QSignalSpy loads(&view, &QWebEngineView::loadFinished);
        view.show();
        view.setHtml(html);
        loaded = waitFor([&] { return !loads.isEmpty(); }) && loads.first().first().toBool();
    }

    // The result of a script run in the page's main world.
    QVariant result(const QString &script) { return pageValue(view.page(), script, QWebEngineScript::MainWorld); }
    // Gives the element of that id another id, whatever it holds.
    void setId(const QString &id, const QString &to)
    {
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray { id, to }).toJson(QJsonDocument::Compact));
        result(QStringLiteral("var ids = %1; document.getElementById(ids[0]).id = ids[1]; 1").arg(literal));
    }

    bool loaded = false;

private:
    QWebEngineProfile profile;
    QWebEngineView view;
};

const QString hostileCloseId = QStringLiteral("x\"><img src=q onerror=\"window.hit=1\"><a href=\"evil");

TEST(CalendarInviteScript, AHostileIdAddsOneLinkAndNoOtherElement)
{
    // One card with a hostile id, one that has its bar already.
    CloseBarScriptPage page(
        QStringLiteral("<html><body><div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite\" id=\"c1\">"
                       "card</div></div><div class=\"ov-calendar-invite\" id=\"c2\"><div "
                       "class=\"ov-lp-close-buttons\"></div>kept</div></body></html>"));
    ASSERT_TRUE(page.loaded);
    page.setId("c1", hostileCloseId);
    const int before = page.result("document.getElementsByTagName('*').length").toInt();

    // Twice: the second run finds every card with its bar.
    page.result(DraftCalendarInvite::closeButtonsJSString() + "1");
    page.result(DraftCalendarInvite::closeButtonsJSString() + "1");

    // The bar, its link and the icon: three elements, in the hostile card.
    EXPECT_EQ(page.result("document.getElementsByTagName('*').length").toInt(), before + 3);
    const QStringList links = page.result("Array.prototype.map.call(document.querySelectorAll('a'), "
                                          "function (a) { return a.getAttribute('href'); })")
                                  .toStringList();
    EXPECT_EQ(links, QStringList { "close-" + hostileCloseId });
    EXPECT_EQ(page.result("document.querySelectorAll('img').length").toInt(), 1);
    EXPECT_EQ(page.result("var c = document.getElementsByClassName('ov-calendar-invite')[0]; "
                          "c.firstChild.className + ' ' + c.firstChild.getAttribute('style')")
                  .toString(),
        "ov-lp-close-buttons position:relative; right: -1px;");
    EXPECT_TRUE(page.result("document.querySelector('img').getAttribute('src')")
                    .toString()
                    .endsWith("v1/img/calendar-invite/close@3x.png"));
    EXPECT_EQ(page.result("String(window.hit)").toString(), "undefined");
    EXPECT_EQ(page.result("document.getElementById('c2').getElementsByTagName('*').length").toInt(), 1);
}

// The offered times' blocks: one bar each however often the script runs, the
// service's close icon, an empty id's link "close-" alone.
TEST(CalendarAvailabilityScript, OneBarPerBlockAndAHostileIdStaysALinkTarget)
{
    CloseBarScriptPage page(QStringLiteral(
        "<html><body><div id=\"ov-calendar-availability\"><div class=\"ov-calendar-availability\" id=\"a1\">"
        "<div>Mon, Mar 02</div></div></div><div class=\"ov-calendar-availability\" id=\"\">times</div>"
        "<div class=\"ov-calendar-availability\" id=\"a3\"><div class=\"ov-lp-close-buttons\"></div>kept</div>"
        "</body></html>"));
    ASSERT_TRUE(page.loaded);
    page.setId("a1", hostileCloseId);
    const int before = page.result("document.getElementsByTagName('*').length").toInt();

    page.result(CalendarAvailability::closeButtonsJSString() + "1");
    page.result(CalendarAvailability::closeButtonsJSString() + "1");

    // A bar, its link and the icon in each of the two blocks without one.
    EXPECT_EQ(page.result("document.getElementsByTagName('*').length").toInt(), before + 6);
    const QStringList links = page.result("Array.prototype.map.call(document.querySelectorAll('a'), "
                                          "function (a) { return a.getAttribute('href'); })")
                                  .toStringList();
    EXPECT_EQ(links, (QStringList { "close-" + hostileCloseId, "close-" }));
    EXPECT_EQ(page.result("Array.prototype.map.call(document.getElementsByClassName('ov-calendar-availability'), "
                          "function (b) { return b.getElementsByClassName('ov-lp-close-buttons').length; }).join(',')")
                  .toString(),
        "1,1,1");
    EXPECT_EQ(page.result("var b = document.getElementsByClassName('ov-calendar-availability')[0]; "
                          "b.firstChild.className + ' ' + b.firstChild.getAttribute('style')")
                  .toString(),
        "ov-lp-close-buttons position:relative; top: -20px;");
    const QString icon = serviceBaseUrl(ServiceBase::Service) + "v1/img/link-preview/close@3x.png";
    EXPECT_EQ(page.result("Array.prototype.map.call(document.querySelectorAll('img'), "
                          "function (i) { return i.getAttribute('src'); })")
                  .toStringList(),
        (QStringList { icon, icon }));
    EXPECT_EQ(page.result("String(window.hit)").toString(), "undefined");
    EXPECT_EQ(page.result("document.getElementById('a3').getElementsByTagName('*').length").toInt(), 1);
}

} // namespace

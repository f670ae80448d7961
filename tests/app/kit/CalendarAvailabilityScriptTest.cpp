// The editor script that gives offered-times blocks their close bar, run in
// a real web view with JavaScript on: one bar per block however often it
// runs, the service's close icon, and a block's id, whatever it holds, only
// ever the text of one link's target.
#include "Calendar/CalendarAvailability.h"

#include "Base/Network/ServiceBases.h"

#include "support/Wait.h"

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

QVariant availabilityScriptResult(QWebEnginePage *page, const QString &script)
{
    bool done = false;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return result;
}

TEST(CalendarAvailabilityScript, OneBarPerBlockAndAHostileIdStaysALinkTarget)
{
    const QString hostile = QStringLiteral("x\"><img src=q onerror=\"window.hit=1\"><a href=\"evil");
    QWebEngineProfile profile;
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(400, 300);
    view.page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    QSignalSpy loads(&view, &QWebEngineView::loadFinished);
    view.show();
    // Two blocks, one whose id the test makes hostile, one with an empty id,
    // and one that has its bar already.
    view.setHtml(QStringLiteral(
        "<html><body><div id=\"ov-calendar-availability\"><div class=\"ov-calendar-availability\" id=\"a1\">"
        "<div>Mon, Mar 02</div></div></div><div class=\"ov-calendar-availability\" id=\"\">times</div>"
        "<div class=\"ov-calendar-availability\" id=\"a3\"><div class=\"ov-lp-close-buttons\"></div>kept</div>"
        "</body></html>"));
    ASSERT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
    ASSERT_TRUE(loads.first().first().toBool());
    const QString idLiteral = QString::fromUtf8(QJsonDocument(QJsonArray { hostile }).toJson(QJsonDocument::Compact));
    availabilityScriptResult(view.page(), QStringLiteral("document.getElementById('a1').id = %1[0]; 1").arg(idLiteral));
    const int before = availabilityScriptResult(view.page(), "document.getElementsByTagName('*').length").toInt();

    availabilityScriptResult(view.page(), CalendarAvailability::closeButtonsJSString() + "1");
    availabilityScriptResult(view.page(), CalendarAvailability::closeButtonsJSString() + "1");

    // A bar, its link and the icon in each of the two blocks without one.
    EXPECT_EQ(availabilityScriptResult(view.page(), "document.getElementsByTagName('*').length").toInt(), before + 6);
    const QStringList links = availabilityScriptResult(view.page(),
        "Array.prototype.map.call(document.querySelectorAll('a'), function (a) { return a.getAttribute('href'); })")
                                  .toStringList();
    EXPECT_EQ(links, (QStringList { "close-" + hostile, "close-" }));
    EXPECT_EQ(availabilityScriptResult(view.page(),
                  "Array.prototype.map.call(document.getElementsByClassName('ov-calendar-availability'), "
                  "function (b) { return b.getElementsByClassName('ov-lp-close-buttons').length; }).join(',')")
                  .toString(),
        "1,1,1");
    EXPECT_EQ(availabilityScriptResult(view.page(),
                  "var b = document.getElementsByClassName('ov-calendar-availability')[0]; "
                  "b.firstChild.className + ' ' + b.firstChild.getAttribute('style')")
                  .toString(),
        "ov-lp-close-buttons position:relative; top: -20px;");
    const QStringList icons = availabilityScriptResult(view.page(),
        "Array.prototype.map.call(document.querySelectorAll('img'), function (i) { return i.getAttribute('src'); })")
                                  .toStringList();
    const QString icon = serviceBaseUrl(ServiceBase::Service) + "v1/img/link-preview/close@3x.png";
    EXPECT_EQ(icons, (QStringList { icon, icon }));
    EXPECT_EQ(availabilityScriptResult(view.page(), "String(window.hit)").toString(), "undefined");
    EXPECT_EQ(
        availabilityScriptResult(view.page(), "document.getElementById('a3').getElementsByTagName('*').length").toInt(),
        1);
}

} // namespace

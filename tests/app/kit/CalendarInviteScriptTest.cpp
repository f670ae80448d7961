// The editor script that gives invitation cards their close bar, run in a
// real web view with JavaScript on: a card's id, whatever it holds, only
// ever becomes the text of one link's target.
#include "Drafts/DraftCalendarInvite.h"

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

// The result of a script run in the page's main world.
QVariant inviteScriptResult(QWebEnginePage *page, const QString &script)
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

TEST(CalendarInviteScript, AHostileIdAddsOneLinkAndNoOtherElement)
{
    const QString hostile = QStringLiteral("x\"><img src=q onerror=\"window.hit=1\"><a href=\"evil");
    // An off-the-record profile of the test's own, which goes after the view.
    QWebEngineProfile profile;
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&profile, &view));
    view.resize(400, 300);
    view.page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    QSignalSpy loads(&view, &QWebEngineView::loadFinished);
    view.show();
    // One card with a hostile id, one that has its bar already.
    view.setHtml(
        QStringLiteral("<html><body><div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite\" id=\"c1\">"
                       "card</div></div><div class=\"ov-calendar-invite\" id=\"c2\"><div "
                       "class=\"ov-lp-close-buttons\"></div>kept</div></body></html>"));
    ASSERT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
    ASSERT_TRUE(loads.first().first().toBool());
    const QString idLiteral = QString::fromUtf8(QJsonDocument(QJsonArray { hostile }).toJson(QJsonDocument::Compact));
    inviteScriptResult(view.page(), QStringLiteral("document.getElementById('c1').id = %1[0]; 1").arg(idLiteral));
    const int before = inviteScriptResult(view.page(), "document.getElementsByTagName('*').length").toInt();

    // Twice: the second run finds every card with its bar.
    inviteScriptResult(view.page(), DraftCalendarInvite::closeButtonsJSString() + "1");
    inviteScriptResult(view.page(), DraftCalendarInvite::closeButtonsJSString() + "1");

    // The bar, its link and the icon: three elements, in the hostile card.
    EXPECT_EQ(inviteScriptResult(view.page(), "document.getElementsByTagName('*').length").toInt(), before + 3);
    const QStringList links = inviteScriptResult(view.page(),
        "Array.prototype.map.call(document.querySelectorAll('a'), function (a) { return a.getAttribute('href'); })")
                                  .toStringList();
    EXPECT_EQ(links, QStringList { "close-" + hostile });
    EXPECT_EQ(inviteScriptResult(view.page(), "document.querySelectorAll('img').length").toInt(), 1);
    EXPECT_EQ(inviteScriptResult(view.page(),
                  "var c = document.getElementsByClassName('ov-calendar-invite')[0]; "
                  "c.firstChild.className + ' ' + c.firstChild.getAttribute('style')")
                  .toString(),
        "ov-lp-close-buttons position:relative; right: -1px;");
    EXPECT_TRUE(inviteScriptResult(view.page(), "document.querySelector('img').getAttribute('src')")
                    .toString()
                    .endsWith("v1/img/calendar-invite/close@3x.png"));
    EXPECT_EQ(inviteScriptResult(view.page(), "String(window.hit)").toString(), "undefined");
    EXPECT_EQ(
        inviteScriptResult(view.page(), "document.getElementById('c2').getElementsByTagName('*').length").toInt(), 1);
}

} // namespace

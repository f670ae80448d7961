#pragma once

// The preferences' fixture with the steps the accounts pane's HTML editors
// share: an editor waited for until its page settled, its content read and
// typed into as a user types, and the bodies the service received.

#include "PreferencesFixture.h"

#include "controls/MessageWebView.h"
#include "kit/WebPageBridge.h"
#include "preferences/EmbeddedHTMLEditor.h"

#include "support/widgets/PageScript.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace orvanta::test {

class EditorFixture : public PreferencesTest {
protected:
    // Loaded, every command answered and the first content reported.
    void settle(EmbeddedHTMLEditor *editor)
    {
        ASSERT_TRUE(waitFor(
            [&] {
                run(16ms);
                MessageWebView *view = editor->webView();
                return view && view->bridge() && view->bridge()->isAttached() && view->bridge()->pendingCount() == 0
                    && view->focusProxy() && editor->bodyHtml();
            },
            5s))
            << "view " << (editor->webView() != nullptr) << " attached "
            << (editor->webView() && editor->webView()->bridge() && editor->webView()->bridge()->isAttached())
            << " pending "
            << (editor->webView() && editor->webView()->bridge() ? editor->webView()->bridge()->pendingCount() : -1)
            << " proxy " << (editor->webView() && editor->webView()->focusProxy()) << " state "
            << (editor->webView() ? QJsonDocument(editor->webView()->lastStateJson()).toJson().toStdString()
                                  : std::string());
    }
    static QString content(EmbeddedHTMLEditor *editor)
    {
        return pageValue(editor->webView()->page(), QStringLiteral("document.getElementById('ov-content').innerHTML"))
            .toString();
    }
    static bool editable(EmbeddedHTMLEditor *editor)
    {
        return pageValue(
            editor->webView()->page(), QStringLiteral("document.getElementById('ov-content').isContentEditable"))
            .toBool();
    }
    // Clicks the end of the content and types, waiting for the report; with
    // holdClock the virtual time stands still meanwhile.
    void typeInto(EmbeddedHTMLEditor *editor, const QString &text, bool holdClock = false)
    {
        MessageWebView *view = editor->webView();
        pageValue(view->page(),
            QStringLiteral("(function(){var c=document.getElementById('ov-content');c.focus();"
                           "var r=document.createRange();r.selectNodeContents(c);r.collapse(false);"
                           "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        view->setFocus();
        type(view->focusProxy(), text);
        ASSERT_TRUE(waitFor([&] {
            if (!holdClock)
                run(16ms);
            return editor->bodyHtml() && editor->bodyHtml()->contains(text);
        }));
    }
    std::vector<QJsonObject> sent(const QByteArray &method, const QString &path) const
    {
        std::vector<QJsonObject> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request.json.toObject());
        }
        return found;
    }
};

} // namespace orvanta::test

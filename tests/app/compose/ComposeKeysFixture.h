#pragma once

#include "app/compose/ComposeServiceFixture.h"

#include "compose/ComposeDraftView.h"
#include "controls/MessageWebView.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Drafts/DraftStore.h"

#include "support/Wait.h"

#include <QLineEdit>
#include <QWebEngineScript>

namespace orvanta::test {

// A composer whose toolbar actions and sends are recorded instead of run
// (they are not what these tests are about).
class RecordingKeysComposer : public ComposeDraftView {
public:
    explicit RecordingKeysComposer(const LibraryStores &stores)
        : ComposeDraftView(stores)
    {
    }

    QStringList actions;

    void confirmAndSend(bool alternative) override
    {
        actions << (alternative ? QStringLiteral("alternativeSend") : QStringLiteral("send"));
    }
    void sendLaterButtonPressed() override { actions << QStringLiteral("sendLater"); }
    void discardButtonPressed() override { actions << QStringLiteral("discard"); }
    void remindButtonPressed() override { actions << QStringLiteral("remind"); }
    void calendarButtonPressed() override { actions << QStringLiteral("calendar"); }
    void saveAsTemplateButtonPressed() override { actions << QStringLiteral("saveTemplate"); }
    void openTemplateChooser() override
    {
        actions << QStringLiteral("templates");
        if (chooserOpens)
            ComposeDraftView::openTemplateChooser();
    }
    bool chooserOpens = false;
};

// Composers over the signed-in user, the draft store uploading to the
// service double, the virtual clock.
class ComposeKeysFixture : public ComposeServiceFixture {
protected:
    void TearDown() override
    {
        delete keysComposer;
        settle();
        letPagesGo();
        ComposeServiceFixture::TearDown();
    }

    // The pages of the views gone (some let go a turn or two later) go
    // before the profile does at exit.
    static void letPagesGo()
    {
        waitFor(
            [] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return false;
            },
            std::chrono::milliseconds(300));
    }
    // A recording composer in the fixture's window, shown active.
    RecordingKeysComposer *makeKeysComposer()
    {
        keysComposer = ComposeDraftView::createAs<RecordingKeysComposer>(*stores);
        window.layout()->addWidget(keysComposer);
        composer = keysComposer;
        header = keysComposer->recipientsView();
        return keysComposer;
    }
    std::shared_ptr<Draft> loadInto(ComposeDraftView *view, const QString &body, const QString &subject,
        const QString &id = QStringLiteral("d-keys"))
    {
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = id;
        draft->subject = subject;
        draft->body = body;
        // Created at the service by its first save.
        draft->isNew = true;
        view->load(draft, false);
        EXPECT_TRUE(waitFor([&] { return view->pageReport().content.has_value(); }));
        return draft;
    }
    static QVariant evaluateIn(ComposeDraftView *view, const QString &script)
    {
        QVariant value;
        bool done = false;
        view->webView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &result) {
            value = result;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return value;
    }
    // The caret in the body, the editor focused and told so.
    static void focusBody(ComposeDraftView *view)
    {
        view->makeEditorFirstResponder();
        ASSERT_TRUE(waitFor([&] {
            const auto &state = view->webView()->lastState();
            return state && state->focused && view->webView()->isFirstResponder()
                && view->webView()->isAncestorOf(view->window()->focusWidget());
        }));
    }
    // Time passes, and what it delivered to the main thread runs.
    void pass(double seconds)
    {
        clock->advance(seconds);
        settle();
    }
    // Bus deliveries, which come on later turns of the main thread.
    void deliver()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock->advance(0.001);
        }
    }
    // The stored copy of a draft in the store file.
    static std::optional<Draft> storedDraft(const QString &id)
    {
        Draft key;
        key.id = id;
        return Cache::sharedInstance().fetchSingle<Draft>(key.singleQuery());
    }

    RecordingKeysComposer *keysComposer = nullptr;
};

} // namespace orvanta::test

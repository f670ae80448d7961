#pragma once

#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/LayoutConstant.h"
#include "kit/WebPageBridge.h"
#include "popovers/TextFormatterViewController.h"

#include "support/SignIn.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/UserInput.h"

#include "User/Session/UserStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QWebEngineScript>

#include <memory>

namespace orvanta::test {

// The editor's owner as the composer will be: it counts the reports and
// has the strip follow each selection change.
class RecordingEditingDelegate : public MessageWebViewEditingDelegate {
public:
    void webViewDidFinishLoad(MessageWebView *) override { ++loads; }
    void webViewDidBeginEditing(MessageWebView *) override { ++began; }
    void webViewDidChange(MessageWebView *) override { ++changes; }
    void webViewDidChangeSelection(MessageWebView *view) override
    {
        ++selections;
        if (auto *strip = dynamic_cast<TextFormatterViewController *>(view->formatter()))
            strip->updateSelections();
    }
    void webViewDidEndEditing(MessageWebView *) override { ++ended; }

    int loads = 0;
    int began = 0;
    int changes = 0;
    int selections = 0;
    int ended = 0;
};

inline constexpr const char *editorUser = R"({"id": "u1", "email": "dana@example.org",
    "preferences": {"composeFontFamily": "'Times New Roman', Times, Baskerville, Georgia, serif"}})";

// A window with an editor in it, made as the composer makes it: padding 5,
// formatting on, the strip attached, loaded.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        signIn(editorUser);
        UserStore::setOnboarding(std::nullopt);
        window.resize(700, 420);
        container = new QWidget(&window);
        container->setGeometry(0, 0, 700, 420);
        showActive(&window);
    }
    void TearDown() override
    {
        delete view.data();
        signIn(nullptr);
    }

    // The editor's document: an editable "ov-content" holding body.
    static QString document(const QString &body)
    {
        return QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" contenteditable=\"true\">%1</div>"
                              "</body></html>")
            .arg(body);
    }

    MessageWebView *makeEditor(const QString &html, bool formatting = true, bool strip = true)
    {
        MessageWebView::Options options;
        options.html = html;
        options.width = 700;
        options.container = container;
        options.padding = MessageWebView::defaultPadding;
        options.javascriptEnabled = true;
        options.textFormattingEnabled = formatting;
        options.editingDelegate = &delegate;
        view = new MessageWebView(options);
        if (formatting && strip)
            formatter = new TextFormatterViewController(UserStore::sharedInstance(), view);
        if (formatting) {
            EXPECT_TRUE(waitFor([&] { return delegate.loads > 0; }));
        }
        return view;
    }

    // A script's value in the application world, where our own scripts run.
    QVariant evaluate(const QString &script) { return pageValue(view->page(), script); }
    QString contentHtml()
    {
        return evaluate(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    }
    // Selects the text of the first element matching selector (the content
    // itself by default) and waits until the strip has shown that state.
    void selectContents(const QString &selector = QStringLiteral("#ov-content"))
    {
        const int before = delegate.selections;
        evaluate(QStringLiteral("(function(){var e=document.querySelector('%1');var r=document.createRange();"
                                "r.selectNodeContents(e);var s=window.getSelection();s.removeAllRanges();"
                                "s.addRange(r);return 1;})()")
                     .arg(selector));
        EXPECT_TRUE(waitFor([&] { return delegate.selections > before; }));
        settle();
    }
    // The caret into the first text of the element matching selector.
    void caretInto(const QString &selector)
    {
        const int before = delegate.selections;
        evaluate(QStringLiteral("(function(){var e=document.querySelector('%1');var t=e.firstChild||e;"
                                "var r=document.createRange();r.setStart(t,1);r.collapse(true);"
                                "var s=window.getSelection();s.removeAllRanges();s.addRange(r);return 1;})()")
                     .arg(selector));
        EXPECT_TRUE(waitFor([&] { return delegate.selections > before; }));
        settle();
    }
    // Runs the clock, frame by frame, until the strip's animations have ended.
    void finishAnimations()
    {
        for (int frame = 0;
             frame < 200 && (view->topConstraint()->isAnimating() || formatter->heightConstraint()->isAnimating());
             ++frame) {
            QCoreApplication::processEvents();
            clock.advance(0.016);
        }
        EXPECT_FALSE(view->topConstraint()->isAnimating());
        EXPECT_FALSE(formatter->heightConstraint()->isAnimating());
    }
    // Waits until every command sent has been answered.
    void settle()
    {
        EXPECT_TRUE(waitFor([&] { return !view || !view->bridge() || view->bridge()->pendingCount() == 0; }));
    }
    QVariant command(const QString &name, const QJsonObject &arguments = {})
    {
        std::optional<TextFormattingState> state;
        bool done = false;
        view->sendCommand(name, arguments, [&](const std::optional<TextFormattingState> &answer) {
            state = answer;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return state ? QVariant(state->fontName) : QVariant();
    }

    // The colour a button's image is painted in: that of its most opaque pixel.
    static QColor tintOf(QAbstractButton *button) { return tintOf(button->icon().pixmap(20, 20).toImage()); }
    static QColor tintOf(const QImage &image)
    {
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        best.setAlpha(255);
        return best;
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QWidget *container = nullptr;
    RecordingEditingDelegate delegate;
    QPointer<MessageWebView> view;
    QPointer<TextFormatterViewController> formatter;
};

} // namespace orvanta::test

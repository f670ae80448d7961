#pragma once

#include "app/compose/ComposeServiceFixture.h"

#include "compose/ComposeDraftView.h"
#include "controls/MessageWebView.h"

#include "Drafts/DraftStore.h"
#include "Mail/Records/AttachmentFiles.h"
#include "localservice/LocalServiceState.h"

#include "support/Wait.h"

#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWebEngineScript>

namespace orvanta::test {

// A composer over a draft the service double holds too (so that its uploads
// are accepted), signed in as u1, the files to give it in a folder of their
// own.
class ComposeFilesFixture : public ComposeServiceFixture {
protected:
    void SetUp() override
    {
        ComposeServiceFixture::SetUp();
        ASSERT_TRUE(files.isValid());
    }
    void seedService(localservice::UserRecords &user) override
    {
        user.drafts[filesDraftId] = QJsonObject { { "id", filesDraftId }, { "attachments", QJsonArray() } };
    }
    void TearDown() override
    {
        delete composer;
        composer = nullptr;
        ComposeServiceFixture::TearDown();
    }

    // A loaded composer in the active window, its page's first report in.
    std::shared_ptr<Draft> loadFilesDraft(
        const QString &body = QStringLiteral("<div>Hello</div><div id=\"osignature\">Dana</div>"))
    {
        makeComposer();
        showActive(&window);
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = filesDraftId;
        draft->body = body;
        composer->load(draft, false);
        EXPECT_TRUE(waitFor([&] { return composer->pageReport().content.has_value(); }));
        settle();
        return draft;
    }
    // A new composer over the draft, the keyboard focus in its header: the
    // editor never typed into.
    void reloadWithFocusInHeader(
        const QString &body = QStringLiteral("<div>Hello</div><div id=\"osignature\">Dana</div>"))
    {
        delete composer;
        composer = nullptr;
        loadFilesDraft(body);
        header->toTokenField()->setFocus();
        settle();
        ASSERT_FALSE(composer->webView()->isFirstResponder());
    }
    QVariant inPage(const QString &script) { return evaluateInEditor(script); }
    QString contentHtml()
    {
        return inPage(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    }
    // The caret at the end of the content's first block, the editor focused.
    void focusEditor()
    {
        composer->makeEditorFirstResponder();
        ASSERT_TRUE(waitFor([&] {
            const auto &state = composer->webView()->lastState();
            return state && state->focused;
        }));
        ASSERT_TRUE(waitFor([&] { return composer->webView()->isFirstResponder(); }));
    }
    // A fresh line at the content's start holding text, the caret at its end.
    void lineWithCaret(const QString &html)
    {
        inPage(QStringLiteral("(function(){var c=document.getElementById('ov-content');"
                              "var d=document.createElement('div');d.innerHTML=%1;"
                              "c.insertBefore(d,c.firstChild);var n=d;while(n.lastChild)n=n.lastChild;"
                              "var r=document.createRange();r.setStart(n,n.nodeType===3?n.length:0);"
                              "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()")
                   .arg(jsString(html)));
    }
    static QString jsString(const QString &text)
    {
        QString quoted = text;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    // A file in the test's folder.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    static QByteArray pngBytes(Qt::GlobalColor colour = Qt::red)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    // A drop of these URLs on the editor, as the window system delivers it.
    bool drop(const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        return composer->webView()->performDragOperation(&event);
    }
    // The service's copy of the draft's files, by name.
    QStringList serviceFiles()
    {
        std::lock_guard lock(serviceState->mutex);
        QStringList names;
        const QJsonObject draft = serviceState->users[QStringLiteral("u1")].drafts[filesDraftId];
        for (const QJsonValue &file : draft.value(QLatin1String("attachments")).toArray())
            names << file.toObject().value(QLatin1String("filename")).toString();
        return names;
    }
    QString draftFolder() const { return attachmentsDirectory(std::nullopt, filesDraftId); }
    void pass(double seconds)
    {
        clock->advance(seconds);
        settle();
    }

    const QString filesDraftId = QStringLiteral("d-files");
    QTemporaryDir files;
};

} // namespace orvanta::test

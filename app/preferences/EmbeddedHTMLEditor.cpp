/*
 * Runs one web view at a time inside a host's container and passes its reports on to the host.
 * setUp() wraps the host's HTML into a page, creates the view and makes this object its editing
 * delegate. The page's reports then arrive in the webView methods, which ignore a view that is not
 * the current one. Load and change reports refresh m_reportedHtml, the text that bodyHtml()
 * returns and the changed callback receives. tearDown() detaches the view and forgets that text;
 * setUp() and the destructor both go through it.
 */
#include "preferences/EmbeddedHTMLEditor.h"

#include "kit/OpenURL.h"
#include "popovers/TextFormatterViewController.h"

#include "SupportingFiles/SystemLog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QUrl>

namespace orvanta {

// No view is made yet: until setUp() runs, webView() is null and bodyHtml() has no value.
EmbeddedHTMLEditor::EmbeddedHTMLEditor(UserStore &users, QWidget *container, Options options, QObject *parent)
    : QObject(parent)
    , m_users(users)
    , m_container(container)
    , m_options(std::move(options))
{
}

EmbeddedHTMLEditor::~EmbeddedHTMLEditor()
{
    tearDown();
}

QString EmbeddedHTMLEditor::document(const QString &html)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><div id=\"ov-content\">")
        + html + QStringLiteral("</div></body></html>");
}

void EmbeddedHTMLEditor::setUp(const QString &html)
{
    tearDown();
    // The container is held weakly. If the host's widget is gone, the old view has been removed
    // and no new one is made.
    if (!m_container)
        return;
    m_reportedHtml.reset();
    MessageWebView::Options options;
    options.html = document(html);
    options.baseFolder = m_baseFolder;
    options.flatFolder = true;
    options.width = m_container->width();
    options.scrollingEnabled = true;
    options.container = m_container;
    options.padding = MessageWebView::defaultPadding;
    options.javascriptEnabled = true;
    options.textFormattingEnabled = true;
    options.editingDelegate = this;
    auto *view = new MessageWebView(options);
    m_webView = view;
    new TextFormatterViewController(m_users, view);
    if (MessageWebViewFormatter *formatter = view->formatter()) {
        formatter->showFormattingButton(false);
        formatter->showFormattingOptions(false);
    }
    if (m_options.dropHook)
        view->setDragOperation(m_options.dropHook);
    if (m_options.pasteHandler) {
        // The view is deleted later than tearDown(), so its handler could still be asked after
        // this object is gone; the weak pointer then makes the answer false.
        QPointer<EmbeddedHTMLEditor> self(this);
        view->setPasteHandler([self] { return self && self->m_options.editable && self->m_options.pasteHandler(); });
    } else if (m_options.swallowsImagePaste) {
        // True means the paste is taken, and since nothing is inserted the image is dropped. A
        // clipboard with both text and an image counts as an image, so its text is not pasted
        // either.
        view->setPasteHandler([] {
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            return data && data->hasImage();
        });
    }
    view->show();
}

void EmbeddedHTMLEditor::tearDown()
{
    // m_webView is cleared first, so isCurrent() already refuses reports that arrive during the
    // steps below. deleteLater() instead of delete lets this run from inside one of the view's own
    // callbacks, for example when the host calls setUp() from changed.
    MessageWebView *view = m_webView.data();
    m_webView.clear();
    m_reportedHtml.reset();
    if (!view)
        return;
    view->setEditingDelegate(nullptr);
    view->hide();
    view->setParent(nullptr);
    view->cleanup();
    view->deleteLater();
}

std::optional<QString> EmbeddedHTMLEditor::bodyHtml() const
{
    return m_webView ? m_reportedHtml : std::nullopt;
}

void EmbeddedHTMLEditor::takeContent(const MessageWebView *view)
{
    // A missing "composer" or "content" yields a value that is not a string, and the text kept
    // from an earlier report stays. A string with no characters does replace it, so a cleared
    // editor is noticed.
    const QJsonValue content
        = view->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("content"));
    if (content.isString())
        m_reportedHtml = content.toString();
}

bool EmbeddedHTMLEditor::webViewShouldBeginEditing(MessageWebView *view)
{
    return isCurrent(view) && m_options.editable;
}

void EmbeddedHTMLEditor::webViewDidFinishLoad(MessageWebView *view)
{
    if (isCurrent(view))
        takeContent(view);
    if (isCurrent(view) && m_options.editable) {
        view->sendCommand(QStringLiteral("setContentEditable"), QJsonObject { { QStringLiteral("value"), "true" } });
        // The engine rings an editable block in its focus colour; the field's frame already shows it.
        view->sendCommand(QStringLiteral("addStyleSheet"),
            QJsonObject {
                { QStringLiteral("rules"), QJsonArray { QStringLiteral(":focus {outline: none !important;}") } } });
    }
}

void EmbeddedHTMLEditor::webViewDidBeginEditing(MessageWebView *view)
{
    if (!isCurrent(view) || !m_options.editable)
        return;
    if (MessageWebViewFormatter *formatter = view->formatter()) {
        formatter->showFormattingButton(true);
        formatter->showFormattingOptions(false);
    }
}

void EmbeddedHTMLEditor::webViewDidChange(MessageWebView *view)
{
    if (!isCurrent(view))
        return;
    // Taken before the editable test, so bodyHtml() stays current even when the host is not told.
    takeContent(view);
    if (!m_options.editable || !m_options.changed)
        return;
    // bodyHtml() returns a copy, so the text outlives a callback that calls setUp() or tearDown()
    // and thereby resets m_reportedHtml.
    if (const std::optional<QString> html = bodyHtml())
        m_options.changed(*html);
}

void EmbeddedHTMLEditor::webViewDidChangeSelection(MessageWebView *view)
{
    if (!isCurrent(view))
        return;
    if (MessageWebViewFormatter *formatter = view->formatter(); formatter && view->lastState())
        formatter->updateSelections(*view->lastState());
}

void EmbeddedHTMLEditor::webViewDidEndEditing(MessageWebView *view)
{
    if (!isCurrent(view))
        return;
    if (MessageWebViewFormatter *formatter = view->formatter()) {
        formatter->showFormattingButton(false);
        formatter->showFormattingOptions(false);
    }
}

void EmbeddedHTMLEditor::webViewDidClickLink(MessageWebView *view, const QUrl &url)
{
    if (!isCurrent(view))
        return;
    // A host's opener replaces the default entirely. A false result is only logged, without the
    // URL.
    const bool opened = m_options.opener ? m_options.opener(url) : openURLWithBackgroundOption(url);
    if (!opened)
        qCInfo(systemLog()).noquote() << "account editor: a link not of the web or mail was not opened";
}

} // namespace orvanta

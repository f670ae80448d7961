#pragma once

#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QUrl;

namespace orvanta {

class UserStore;

// The editing web view the accounts pane's HTML fields share, owned by its
// host: made in the host's container with the default padding and the
// formatting strip, its document the host's HTML in the block "ov-content".
// The HTML is hostile: it shows only in the locked-down body page, whose own
// scripts never run and which serves only the files directly in the host's
// base folder; the page follows no link itself, clicked ones (and
// "_blank" ones) go to the opener. The view comes up read-only and is made
// editable once loaded when the host allows it; a read-only one never begins
// editing. Begin editing shows the strip's button with the options hidden,
// end editing hides both. Main thread.
class EmbeddedHTMLEditor : public QObject, private MessageWebViewEditingDelegate {
public:
    struct Options {
        bool editable = true;
        // An image on the clipboard pastes nothing; any other paste is the
        // page's.
        bool swallowsImagePaste = false;
        // Asked first at the paste keys while editable: true when it took the
        // paste, false to leave it to the page. Wins over swallowsImagePaste.
        MessageWebView::PasteHandler pasteHandler;
        // Empty: drops are the page's.
        MessageWebView::DragOperation dropHook;
        // The content block's HTML after each change the page reports, while
        // editable.
        std::function<void(const QString &html)> changed;
        // Empty: openURLWithBackgroundOption (http, https and mailto only).
        std::function<bool(const QUrl &url)> opener;
    };

    EmbeddedHTMLEditor(UserStore &users, QWidget *container, Options options, QObject *parent = nullptr);
    ~EmbeddedHTMLEditor() override;

    // A new view with the HTML; one shown before is torn down first.
    void setUp(const QString &html);
    // Out of the container, cleaned up and let go: a late report reaches
    // nobody. Harmless without a view.
    void tearDown();

    MessageWebView *webView() const { return m_webView; }
    QWidget *container() const { return m_container; }
    bool isEditable() const { return m_options.editable; }
    // For the next setUp.
    void setEditable(bool editable) { m_options.editable = editable; }
    // For the next setUp: the folder whose files, directly in it and none
    // below, the document's relative references name; empty for none.
    void setBaseFolder(const QString &folder) { m_baseFolder = folder; }
    const QString &baseFolder() const { return m_baseFolder; }
    // The content block's inner HTML as the page last reported it (load and
    // each input); none before the first report or without a view.
    std::optional<QString> bodyHtml() const;

    static QString document(const QString &html);

private:
    bool webViewShouldBeginEditing(MessageWebView *view) override;
    void webViewDidFinishLoad(MessageWebView *view) override;
    void webViewDidBeginEditing(MessageWebView *view) override;
    void webViewDidChange(MessageWebView *view) override;
    void webViewDidChangeSelection(MessageWebView *view) override;
    void webViewDidEndEditing(MessageWebView *view) override;
    void webViewDidClickLink(MessageWebView *view, const QUrl &url) override;
    bool isCurrent(const MessageWebView *view) const { return view && view == m_webView.data(); }
    // Keeps the content a report carried; command answers carry none.
    void takeContent(const MessageWebView *view);

    UserStore &m_users;
    QPointer<QWidget> m_container;
    Options m_options;
    QString m_baseFolder;
    QPointer<MessageWebView> m_webView;
    std::optional<QString> m_reportedHtml;
};

} // namespace orvanta

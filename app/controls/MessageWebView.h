#pragma once

#include <QString>
#include <QWebEngineView>

#include <functional>

class QMenu;
class QWebEngineContextMenuRequest;

namespace orvanta {

class MessageBodyPage;

// The HTML view of a message body. Made with its document, the folder its
// relative references name and the container it places itself in (inset by
// padding, following the container's size); it registers the folder and
// document with the bodies' profile under a token of its own and loads the
// document from the "ov-message" scheme on a MessageBodyPage. Read-only
// here: the editors' parts come with the composer.
class MessageWebView : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr int defaultFontSize = 14;
    static constexpr double defaultPadding = 5.0;

    MessageWebView(const QString &html, const QString &baseFolder, double width, bool scrollingEnabled,
        QWidget *container, double padding = 0, bool javascriptEnabled = false, bool textFormattingEnabled = false);
    ~MessageWebView() override;

    MessageBodyPage *bodyPage() const { return m_page; }
    const QString &token() const { return m_token; }
    bool scrollingEnabled() const { return m_scrollingEnabled; }

    // Called with the standard menu of a right click, before it is shown;
    // the owner takes out and redirects what it wants.
    using ContextMenuBuilder = std::function<void(QMenu *menu, const QWebEngineContextMenuRequest &request)>;
    void setContextMenuBuilder(ContextMenuBuilder builder) { m_menuBuilder = std::move(builder); }
    // The menu a right click shows now, built (not shown); for tests and the
    // context menu event.
    QMenu *buildContextMenu();

    // Stops loading and gives up the token; the page stays until the view goes.
    void cleanup();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_token;
    MessageBodyPage *m_page;
    bool m_scrollingEnabled;
    ContextMenuBuilder m_menuBuilder;
};

} // namespace orvanta

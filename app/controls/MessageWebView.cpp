#include "controls/MessageWebView.h"

#include "controls/ViewFades.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineSettings>

namespace orvanta {

MessageWebView::MessageWebView(const QString &html, const QString &baseFolder, double width, bool scrollingEnabled,
    QWidget *container, double padding, bool javascriptEnabled, bool /*textFormattingEnabled*/)
    : QWebEngineView(container)
    , m_token(MessageBodyProfile::registerFolder(baseFolder, html.toUtf8()))
    , m_page(new MessageBodyPage(m_token, javascriptEnabled, this))
    , m_scrollingEnabled(scrollingEnabled)
{
    setPage(m_page);
    QWebEngineSettings *settings = m_page->settings();
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, defaultFontSize);
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    settings->setFontFamily(QWebEngineSettings::StandardFont, family);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
    settings->setFontFamily(QWebEngineSettings::SerifFont, family);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    resize(int(width), 0);
    if (container) {
        constrainInContainer(this, container, int(padding));
        show();
    }
    m_page->loadDocument();
}

MessageWebView::~MessageWebView()
{
    MessageBodyProfile::unregisterToken(m_token);
    // The page before the view it draws in.
    delete m_page;
}

QMenu *MessageWebView::buildContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (const QWebEngineContextMenuRequest *request = lastContextMenuRequest(); request && m_menuBuilder)
        m_menuBuilder(menu, *request);
    return menu;
}

void MessageWebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MessageWebView::cleanup()
{
    m_page->triggerAction(QWebEnginePage::Stop);
    MessageBodyProfile::unregisterToken(m_token);
}

} // namespace orvanta

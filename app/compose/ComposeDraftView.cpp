#include "compose/ComposeDraftView.h"

#include "compose/ComposeDraftWindowController.h"
#include "controls/ColorPalette.h"

#include "Drafts/Draft.h"
#include "SupportingFiles/HtmlTextHelpers.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvanta {

ComposeDraftView *ComposeDraftView::create()
{
    // The header's lists come from the composer's storyboards.
    registerComposeControllers();
    return new ComposeDraftView;
}

ComposeDraftView::ComposeDraftView()
    : m_recipientsView(DraftRecipientsView::create(this))
    , m_webViewContainer(new QWidget(this))
    , m_body(new QPlainTextEdit(m_webViewContainer))
{
    setObjectName(QStringLiteral("composeDraftView"));
    setBackgroundColor(ColorPalette::messageWhite());
    setCornerRadius(4);
    m_webViewContainer->setObjectName(QStringLiteral("webViewContainer"));
    m_body->setReadOnly(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setFocusPolicy(Qt::ClickFocus);
    auto *container = new QVBoxLayout(m_webViewContainer);
    container->setContentsMargins(16, 6, 16, 12);
    container->addWidget(m_body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_recipientsView);
    layout->addWidget(m_webViewContainer, 1);
}

void ComposeDraftView::load(const std::shared_ptr<Draft> &draft, bool newWindow, bool showHistory)
{
    m_draft = draft;
    m_newWindow = newWindow;
    if (!draft) {
        m_body->clear();
        return;
    }
    m_recipientsView->configure(*draft, this);
    QString text = plainText(draft->body);
    if (showHistory && draft->history)
        text += QStringLiteral("\n\n") + plainText(*draft->history);
    m_body->setPlainText(text);
}

void ComposeDraftView::clearUndoHistory()
{
    m_body->document()->clearUndoRedoStacks();
}

void ComposeDraftView::fromEmailSelected(const QString &) { }

void ComposeDraftView::recipientsOrSubjectChanged() { }

} // namespace orvanta

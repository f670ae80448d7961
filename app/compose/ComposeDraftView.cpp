#include "compose/ComposeDraftView.h"

#include "controls/ColorPalette.h"

#include "Drafts/Draft.h"
#include "SupportingFiles/HtmlTextHelpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QLabel *composeDraftLine(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

ComposeDraftView *ComposeDraftView::create()
{
    return new ComposeDraftView;
}

ComposeDraftView::ComposeDraftView()
    : m_to(composeDraftLine(this))
    , m_subject(composeDraftLine(this))
    , m_body(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("composeDraftView"));
    setBackgroundColor(ColorPalette::messageWhite());
    setCornerRadius(4);
    QFont bold = m_subject->font();
    bold.setBold(true);
    m_subject->setFont(bold);
    m_body->setReadOnly(true);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    layout->addWidget(m_to);
    layout->addWidget(m_subject);
    layout->addWidget(m_body, 1);
}

void ComposeDraftView::load(const std::shared_ptr<Draft> &draft, bool newWindow, bool showHistory)
{
    m_draft = draft;
    m_newWindow = newWindow;
    if (!draft) {
        m_to->clear();
        m_subject->clear();
        m_body->clear();
        return;
    }
    m_to->setText(QStringLiteral("To: ") + draft->to.join(QStringLiteral(", ")));
    m_subject->setText(draft->subject.simplified());
    QString text = plainText(draft->body);
    if (showHistory && draft->history)
        text += QStringLiteral("\n\n") + plainText(*draft->history);
    m_body->setPlainText(text);
}

void ComposeDraftView::clearUndoHistory()
{
    m_body->document()->clearUndoRedoStacks();
}

} // namespace orvanta

#include "rows/ThreadTableCellView.h"

#include "Drafts/Draft.h"
#include "controls/DesignableView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// More than any row can show: a hostile subject of any length is cut before
// it is measured.
constexpr qsizetype shownSubjectLength = 1000;

QString oneLine(const QString &text)
{
    QString line = text.left(shownSubjectLength);
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line.simplified();
}

} // namespace

ThreadTableCellView::ThreadTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_backgroundView(new DesignableView(this))
    , m_subjectLabel(new QLabel(m_backgroundView))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backgroundView);
    auto *inner = new QVBoxLayout(m_backgroundView);
    inner->setContentsMargins(16, 8, 16, 8);
    m_subjectLabel->setTextFormat(Qt::PlainText);
    m_subjectLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    inner->addWidget(m_subjectLabel);
    inner->addStretch();
}

void ThreadTableCellView::configure(
    const ThreadsDataSourceItem &item, bool allowSwipeActions, const ThreadsDataSourceMode &mode)
{
    m_item = item;
    m_thread = item.threadValue();
    m_allowSwipeActions = allowSwipeActions;
    m_mode = mode;
    if (m_thread)
        m_subject = oneLine(m_thread->subject);
    else if (item.draftValue())
        m_subject = oneLine(item.draftValue()->subject);
    else
        m_subject.clear();
    elide();
}

void ThreadTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    elide();
}

void ThreadTableCellView::elide()
{
    const int width = std::max(0, m_subjectLabel->contentsRect().width());
    m_subjectLabel->setText(m_subjectLabel->fontMetrics().elidedText(m_subject, Qt::ElideRight, width));
}

} // namespace orvanta

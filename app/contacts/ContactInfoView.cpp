#include "contacts/ContactInfoView.h"

#include "Contacts/Contact.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

// A row: one plain, wrapped label at its top left.
QWidget *makeInfoRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *label = new QLabel(row);
    // Names and biographies come from the service: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long word must not widen the pane: the label takes the width it gets.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    layout->addWidget(label);
    return row;
}

// Past its last line the label cuts its text off.
void limitInfoLines(QLabel *label, int lines)
{
    if (label)
        label->setMaximumHeight(lines * label->fontMetrics().lineSpacing());
}

QLabel *firstInfoLabel(QWidget *row)
{
    for (QObject *child : row->children()) {
        if (auto *label = qobject_cast<QLabel *>(child))
            return label;
    }
    return nullptr;
}

int infoRowHeight(const QWidget *row, int width)
{
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::clamp(height, row->minimumHeight(), row->maximumHeight());
}

} // namespace

ContactInfoView::ContactInfoView(QWidget *parent)
    : SplitView(Qt::Vertical, parent)
{
}

ContactInfoView *ContactInfoView::create(QWidget *parent)
{
    auto *view = new ContactInfoView(parent);
    view->setDividerWidth(0);
    for (int row = 0; row < 3; ++row)
        view->addWidget(makeInfoRow(view));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    view->setSizePolicy(policy);
    view->awakeFromNib();
    return view;
}

void ContactInfoView::awakeFromNib()
{
    setDelegate(this);
    for (int index = 0; index < count() && index < 3; ++index) {
        QWidget *row = widget(index);
        QLabel *label = firstInfoLabel(row);
        switch (index) {
        case 0:
            m_positionView = row;
            m_positionLabel = label;
            break;
        case 1:
            m_locationView = row;
            m_locationLabel = label;
            break;
        default:
            m_bioView = row;
            m_bioLabel = label;
            break;
        }
    }
    hideRows();
}

void ContactInfoView::configure(const Contact &contact)
{
    hideRows();
    if (contact.organizationTitle && contact.organization && m_positionView) {
        m_positionView->setHidden(false);
        if (m_positionLabel)
            m_positionLabel->setText(*contact.organizationTitle + QStringLiteral(" at ") + *contact.organization);
    }
    if (contact.location && m_locationView) {
        m_locationView->setHidden(false);
        if (m_locationLabel)
            m_locationLabel->setText(*contact.location);
    }
    if (contact.bio && m_bioView) {
        m_bioView->setHidden(false);
        // The font may have changed since the last time.
        limitInfoLines(m_bioLabel, biographyLines);
        if (m_bioLabel)
            m_bioLabel->setText(*contact.bio);
    }
    layOutRows();
    updateGeometry();
}

void ContactInfoView::hideRows()
{
    for (int index = 0; index < count(); ++index)
        widget(index)->setHidden(true);
    layOutRows();
    updateGeometry();
}

int ContactInfoView::heightForWidth(int width) const
{
    int height = 0;
    for (int index = 0; index < count(); ++index) {
        if (const QWidget *row = widget(index); !row->isHidden())
            height += infoRowHeight(row, width);
    }
    return height;
}

QSize ContactInfoView::sizeHint() const
{
    // The width is the card's to give; the height follows it.
    return QSize(0, heightForWidth(width() > 0 ? width() : 256));
}

QSize ContactInfoView::minimumSizeHint() const
{
    return QSize(0, 0);
}

void ContactInfoView::resizeEvent(QResizeEvent *event)
{
    SplitView::resizeEvent(event);
    layOutRows();
}

void ContactInfoView::layOutRows()
{
    // The splitter shares its height by the rows' hints, which a wrapped
    // label gives for a width of its own choosing.
    QList<int> extents;
    for (int index = 0; index < count(); ++index) {
        const QWidget *row = widget(index);
        extents << (row->isHidden() ? 0 : infoRowHeight(row, width()));
    }
    setSizes(extents);
}

} // namespace orvanta

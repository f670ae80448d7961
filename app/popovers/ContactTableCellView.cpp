#include "popovers/ContactTableCellView.h"

#include "Contacts/SuggestedContact.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Names and addresses come from mail and contacts: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

ContactTableCellView::ContactTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_avatarImageView(new ImageView(this))
    , m_nameLabel(plainLabel(this))
    , m_emailLabel(plainLabel(this))
    , m_noNameLabel(plainLabel(this))
{
    m_avatarImageView->setFixedSize(avatarSize, avatarSize);
    m_avatarImageView->setIsCircle(true);

    QFont nameFont = m_nameLabel->font();
    nameFont.setBold(true);
    m_nameLabel->setFont(nameFont);
    QFont smallFont = m_emailLabel->font();
    smallFont.setPointSizeF(smallFont.pointSizeF() * 0.9);
    m_emailLabel->setFont(smallFont);
    QPalette palette = m_emailLabel->palette();
    palette.setColor(QPalette::WindowText, ColorPalette::gray());
    m_emailLabel->setPalette(palette);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addStretch();
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_emailLabel);
    texts->addWidget(m_noNameLabel);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(m_avatarImageView, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    m_noNameLabel->hide();
}

void ContactTableCellView::configure(const SuggestedContact &suggestedContact)
{
    // A reused cell never keeps another contact's picture.
    if (suggestedContact.photoUrl != m_avatarImageView->imageUrl())
        m_avatarImageView->setImage(QPixmap());
    if (suggestedContact.photoUrl)
        m_avatarImageView->setImageUrl(suggestedContact.photoUrl);
    const bool named = !suggestedContact.fullName.isEmpty();
    m_nameLabel->setVisible(named);
    m_emailLabel->setVisible(named);
    m_noNameLabel->setVisible(!named);
    if (named) {
        m_nameLabel->setText(suggestedContact.fullName);
        m_emailLabel->setText(suggestedContact.email);
    } else {
        m_noNameLabel->setText(suggestedContact.email);
    }
}

} // namespace orvanta

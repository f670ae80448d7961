#include "popovers/ContactTableCellView.h"

#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "popovers/ContactItem.h"

#include "Contacts/ContactGroup.h"
#include "Contacts/ContactStore.h"
#include "Contacts/SuggestedContact.h"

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
    // A 10,000-character name must not widen the row past the list.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    m_avatarImageView->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
    m_avatarImageView->setImage(QPixmap());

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

ContactTableCellView::ContactTableCellView(ContactStore &contactStore, QWidget *parent)
    : ContactTableCellView(parent)
{
    m_contactStore = &contactStore;
}

void ContactTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    m_noNameLabel->hide();
    m_nameLabel->hide();
    m_emailLabel->hide();
}

void ContactTableCellView::configure(const ContactItem &item)
{
    if (const SuggestedContact *contact = item.suggestedContact())
        configure(*contact);
    else if (const ContactGroup *group = item.group())
        configure(*group);
}

void ContactTableCellView::configure(const SuggestedContact &suggestedContact)
{
    // Back to the placeholder unless the same picture stays: a reused row
    // never shows another person's or a group's picture.
    if (!suggestedContact.photoUrl || suggestedContact.photoUrl != m_avatarImageView->imageUrl())
        m_avatarImageView->setImage(QPixmap());
    m_avatarImageView->setImageUrl(suggestedContact.photoUrl);
    if (suggestedContact.fullName.isEmpty()) {
        m_noNameLabel->setText(suggestedContact.email);
        m_noNameLabel->show();
        m_nameLabel->hide();
        m_emailLabel->hide();
        return;
    }
    m_nameLabel->setText(suggestedContact.fullName);
    m_emailLabel->setText(suggestedContact.email);
    m_nameLabel->show();
    m_emailLabel->show();
    // Configured twice without a reuse, the address line would show as well.
    m_noNameLabel->hide();
}

void ContactTableCellView::configure(const ContactGroup &group)
{
    m_avatarImageView->setImageUrl(std::nullopt);
    m_avatarImageView->setImage(kit::namedImage(QStringLiteral("contactGroupBlue16")));
    m_nameLabel->show();
    m_nameLabel->setText(group.name);
    // As for a named contact: a cell configured again without a reuse would
    // keep an earlier contact's address under the group.
    m_noNameLabel->hide();
    if (!m_contactStore) {
        m_emailLabel->clear();
        m_emailLabel->hide();
        return;
    }
    m_emailLabel->show();
    m_emailLabel->setText(QString::number(m_contactStore->fetch(group).size()) + QStringLiteral(" contacts"));
}

} // namespace orvanta

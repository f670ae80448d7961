#include "controls/TrackingRowView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/ContactStore.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "state/AppGlobals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

TrackingRowView::TrackingRowView(ContactStore &contacts, const QString &placeholderImage, QWidget *parent)
    : KitCellView(parent)
    , m_contacts(contacts)
    , m_avatar(new ImageView(this))
    , m_upper(new ElidedLabel(this))
    , m_lower(new ElidedLabel(this))
    , m_timestamp(new QLabel(this))
{
    m_avatar->setFixedSize(avatarSize, avatarSize);
    m_avatar->setIsCircle(true);
    m_avatar->setPlaceholderImage(kit::namedImage(placeholderImage));

    QFont bold = m_upper->font();
    bold.setBold(true);
    m_upper->setFont(bold);
    m_timestamp->setTextFormat(Qt::PlainText);
    QPalette gray = m_timestamp->palette();
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestamp->setPalette(gray);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addStretch();
    texts->addWidget(m_upper);
    texts->addWidget(m_lower);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_timestamp, 0, Qt::AlignVCenter);
}

void TrackingRowView::lookUpReader(const QString &recipient, std::function<void(const Contact &)> found)
{
    QPointer<TrackingRowView> self(this);
    ContactStore *contacts = &m_contacts;
    background([self, contacts, recipient, found = std::move(found), generation = m_generation] {
        const Contact contact = contacts->computed(recipient, false, false);
        app::main([self, contact, found, generation] {
            if (self && self->m_generation == generation)
                found(contact);
        });
    });
}

} // namespace orvanta

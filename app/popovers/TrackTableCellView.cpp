#include "popovers/TrackTableCellView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/ContactStore.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"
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

namespace {

// What the reader did, in the named form.
QString namedSentence(const TrackAction &action)
{
    if (action.type == TrackType::Attachment)
        return QStringLiteral("downloaded ") + action.filename.value_or(QString());
    if (action.type == TrackType::Link)
        return QStringLiteral("clicked ") + action.url.value_or(QString());
    return QStringLiteral("read your message");
}

} // namespace

TrackTableCellView::TrackTableCellView(ContactStore &contacts, QWidget *parent)
    : KitCellView(parent)
    , m_contacts(contacts)
    , m_avatarImageView(new ImageView(this))
    , m_recipientLabel(new ElidedLabel(this))
    , m_itemLabel(new ElidedLabel(this))
    , m_timestampLabel(new QLabel(this))
{
    m_avatarImageView->setFixedSize(avatarSize, avatarSize);
    m_avatarImageView->setIsCircle(true);
    m_avatarImageView->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));

    QFont bold = m_recipientLabel->font();
    bold.setBold(true);
    m_recipientLabel->setFont(bold);
    m_timestampLabel->setTextFormat(Qt::PlainText);
    QPalette gray = m_timestampLabel->palette();
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestampLabel->setPalette(gray);
    m_itemLabel->setPalette(gray);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addStretch();
    texts->addWidget(m_recipientLabel);
    texts->addWidget(m_itemLabel);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(m_avatarImageView, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_timestampLabel, 0, Qt::AlignVCenter);
}

void TrackTableCellView::configure(const TrackAction &action)
{
    ++m_generation;
    m_contact.reset();
    QString item = QStringLiteral("Your message");
    QString verb = QStringLiteral("was read");
    if (action.type == TrackType::Attachment) {
        item = action.filename.value_or(QString());
        verb = QStringLiteral("was downloaded");
    } else if (action.type == TrackType::Link) {
        item = action.url.value_or(QString());
        verb = QStringLiteral("was clicked");
    }
    m_recipientLabel->setFullText(item);
    m_itemLabel->setFullText(verb);
    m_timestampLabel->setText(timeAgoString(action.date));
}

void TrackTableCellView::configure(const QString &recipient, const TrackAction &action)
{
    const quint64 generation = ++m_generation;
    m_contact.reset();
    m_recipientLabel->setFullText(extractEmailString(recipient, true));
    m_itemLabel->setFullText(namedSentence(action));
    m_timestampLabel->setText(timeAgoString(action.date));
    QPointer<TrackTableCellView> self(this);
    ContactStore *contacts = &m_contacts;
    background([self, contacts, recipient, action, generation] {
        const Contact contact = contacts->computed(recipient, false, false);
        app::main([self, contact, recipient, action, generation] {
            if (self && self->m_generation == generation)
                self->apply(contact, recipient, action);
        });
    });
}

void TrackTableCellView::apply(const Contact &contact, const QString &recipient, const TrackAction &action)
{
    m_contact = contact;
    m_avatarImageView->setImageUrl(contact.photoUrl);
    m_itemLabel->setFullText(namedSentence(action));
    const bool named = contact.fullName && !contact.fullName->isEmpty();
    m_recipientLabel->setFullText(named ? *contact.fullName : extractEmailString(recipient, true));
    m_timestampLabel->setText(timeAgoString(action.date));
}

} // namespace orvanta

#include "controls/NotificationTableCellView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/ContactStore.h"
#include "SupportingFiles/DisplayDates.h"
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

const QString &someone()
{
    static const QString text = QStringLiteral("someone");
    return text;
}

// Colours the first occurrence of part in the label's text; nothing when
// part is empty or absent.
void colourFirst(ElidedLabel *label, const QString &part)
{
    const qsizetype at = part.isEmpty() ? -1 : label->fullText().indexOf(part);
    if (at < 0)
        label->clearHighlight();
    else
        label->setHighlight(int(at), int(part.size()), ColorPalette::blue());
}

QString shownFileName(const Activity &activity)
{
    return activity.filename ? displayedFileName(*activity.filename) : QString();
}

} // namespace

NotificationTableCellView::NotificationTableCellView(ContactStore &contacts, QWidget *parent)
    : KitCellView(parent)
    , m_contacts(contacts)
    , m_avatarImageView(new ImageView(this))
    , m_nameLabel(new ElidedLabel(this))
    , m_notificationLabel(new ElidedLabel(this))
    , m_timestampLabel(new QLabel(this))
{
    m_avatarImageView->setFixedSize(avatarSize, avatarSize);
    m_avatarImageView->setIsCircle(true);
    m_avatarImageView->setPlaceholderImage(kit::namedImage(QStringLiteral("Avatar-30")));

    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_timestampLabel->setTextFormat(Qt::PlainText);
    QPalette gray = m_timestampLabel->palette();
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestampLabel->setPalette(gray);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addStretch();
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_notificationLabel);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(m_avatarImageView, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_timestampLabel, 0, Qt::AlignVCenter);
}

void NotificationTableCellView::configure(const Activity &activity, bool timeAgo)
{
    m_cancelable.dispose();
    // Without a reader the row tells of the item, as for an unnamed one:
    // keeping the last texts would show another activity on a reused row.
    if (!activity.recipient || *activity.recipient == someone()) {
        configureAnonymous(activity, timeAgo);
        return;
    }
    const quint64 generation = ++m_generation;
    const QString recipient = *activity.recipient;
    m_activity = activity;
    m_timeAgo = timeAgo;
    m_contact.reset();
    // The recipient and the sentence as given, until the contact is known.
    m_avatarImageView->setImage(QPixmap());
    apply(Contact(), recipient, activity, timeAgo);
    QPointer<NotificationTableCellView> self(this);
    ContactStore *contacts = &m_contacts;
    background([self, contacts, recipient, activity, timeAgo, generation] {
        const Contact contact = contacts->computed(recipient, false, false);
        app::main([self, contact, recipient, activity, timeAgo, generation] {
            if (self && self->m_generation == generation) {
                self->m_contact = contact;
                self->apply(contact, recipient, activity, timeAgo);
            }
        });
    });
}

void NotificationTableCellView::configureAnonymous(const Activity &activity, bool timeAgo)
{
    ++m_generation;
    m_activity = activity;
    m_timeAgo = timeAgo;
    m_contact.reset();
    m_avatarImageView->setImageUrl(std::nullopt);
    m_avatarImageView->setImage(QPixmap());

    QString first;
    QString second;
    switch (activity.type) {
    case ActivityType::read:
        first = QStringLiteral("Your message ") + activity.subject.value_or(QString());
        second = QStringLiteral("was read");
        break;
    case ActivityType::attachment:
        first = activity.filename ? shownFileName(activity) : QStringLiteral("Your file");
        second = QStringLiteral("was opened");
        break;
    case ActivityType::link:
        first = activity.url.value_or(QStringLiteral("Your link"));
        second = QStringLiteral("was clicked");
        break;
    case ActivityType::unknown:
        break;
    }
    m_nameLabel->setFullText(first);
    if (first.startsWith(QStringLiteral("Your message")))
        colourFirst(m_nameLabel, activity.subject.value_or(QString()));
    else
        m_nameLabel->clearHighlight();
    m_notificationLabel->setFullText(second);
    m_notificationLabel->clearHighlight();
    setTimestamp(activity, timeAgo);
}

void NotificationTableCellView::apply(
    const Contact &contact, const QString &recipient, const Activity &activity, bool timeAgo)
{
    m_avatarImageView->setImageUrl(contact.photoUrl);
    const bool named = contact.fullName && !contact.fullName->isEmpty();
    m_nameLabel->setFullText(named ? *contact.fullName : recipient);
    m_nameLabel->clearHighlight();
    setTimestamp(activity, timeAgo);

    QString verb = QStringLiteral("read");
    QString object = QStringLiteral("your message");
    if (activity.type == ActivityType::link && activity.url) {
        verb = QStringLiteral("clicked");
        object = *activity.url;
    } else if (activity.type == ActivityType::attachment && activity.filename) {
        verb = QStringLiteral("downloaded");
        object = shownFileName(activity);
    } else if (activity.type == ActivityType::read && activity.subject) {
        object = *activity.subject;
    }
    m_notificationLabel->setFullText(verb + QLatin1Char(' ') + object);
    if (object == QStringLiteral("your message"))
        m_notificationLabel->clearHighlight();
    else
        colourFirst(m_notificationLabel, object);
}

void NotificationTableCellView::setTimestamp(const Activity &activity, bool timeAgo)
{
    m_timestampLabel->setText(timeAgo ? timeAgoString(activity.date) : toTimeStampString(activity.date));
    m_timestampLabel->setToolTip(toFullTimeStampString(activity.date));
}

void NotificationTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    m_avatarImageView->setImageUrl(std::nullopt);
}

} // namespace orvanta

#include "controls/NotificationTableCellView.h"

#include "SupportingFiles/DisplayDates.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"

#include <QLabel>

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
    : TrackingRowView(contacts, QStringLiteral("Avatar-30"), parent)
{
}

void NotificationTableCellView::configure(const Activity &activity, bool timeAgo)
{
    // Without a reader the row tells of the item, as for an unnamed one:
    // keeping the last texts would show another activity on a reused row.
    if (!activity.recipient || *activity.recipient == someone()) {
        configureAnonymous(activity, timeAgo);
        return;
    }
    beginConfiguration();
    const QString recipient = *activity.recipient;
    m_activity = activity;
    m_timeAgo = timeAgo;
    m_contact.reset();
    // The recipient and the sentence as given, until the contact is known.
    avatarImageView()->setImage(QPixmap());
    // The time is the activity's: set once, not again when the contact comes.
    setTimestamp(activity, timeAgo);
    apply(Contact(), recipient, activity);
    lookUpReader(recipient, [this, recipient, activity](const Contact &contact) {
        m_contact = contact;
        apply(contact, recipient, activity);
    });
}

void NotificationTableCellView::configureAnonymous(const Activity &activity, bool timeAgo)
{
    beginConfiguration();
    m_activity = activity;
    m_timeAgo = timeAgo;
    m_contact.reset();
    avatarImageView()->setImageUrl(std::nullopt);
    avatarImageView()->setImage(QPixmap());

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
    nameLabel()->setFullText(first);
    if (first.startsWith(QStringLiteral("Your message")))
        colourFirst(nameLabel(), activity.subject.value_or(QString()));
    else
        nameLabel()->clearHighlight();
    notificationLabel()->setFullText(second);
    notificationLabel()->clearHighlight();
    setTimestamp(activity, timeAgo);
}

void NotificationTableCellView::apply(const Contact &contact, const QString &recipient, const Activity &activity)
{
    avatarImageView()->setImageUrl(contact.photoUrl);
    const bool named = contact.fullName && !contact.fullName->isEmpty();
    nameLabel()->setFullText(named ? *contact.fullName : recipient);
    nameLabel()->clearHighlight();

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
    notificationLabel()->setFullText(verb + QLatin1Char(' ') + object);
    if (object == QStringLiteral("your message"))
        notificationLabel()->clearHighlight();
    else
        colourFirst(notificationLabel(), object);
}

void NotificationTableCellView::setTimestamp(const Activity &activity, bool timeAgo)
{
    timestampLabel()->setText(timeAgo ? timeAgoString(activity.date) : toTimeStampString(activity.date));
    timestampLabel()->setToolTip(toFullTimeStampString(activity.date));
    placeChildren();
}

void NotificationTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    avatarImageView()->setImageUrl(std::nullopt);
}

} // namespace orvanta

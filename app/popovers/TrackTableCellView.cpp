#include "popovers/TrackTableCellView.h"

#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"

#include <QLabel>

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
    : TrackingRowView(contacts, QStringLiteral("UserAvatar"), parent)
{
    QPalette gray = itemLabel()->palette();
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    itemLabel()->setPalette(gray);
}

void TrackTableCellView::configure(const TrackAction &action)
{
    beginConfiguration();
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
    recipientLabel()->setFullText(item);
    itemLabel()->setFullText(verb);
    timestampLabel()->setText(timeAgoString(action.date));
}

void TrackTableCellView::configure(const QString &recipient, const TrackAction &action)
{
    beginConfiguration();
    m_contact.reset();
    recipientLabel()->setFullText(extractEmailString(recipient, true));
    itemLabel()->setFullText(namedSentence(action));
    timestampLabel()->setText(timeAgoString(action.date));
    lookUpReader(recipient, [this, recipient, action](const Contact &contact) { apply(contact, recipient, action); });
}

void TrackTableCellView::apply(const Contact &contact, const QString &recipient, const TrackAction &action)
{
    m_contact = contact;
    avatarImageView()->setImageUrl(contact.photoUrl);
    itemLabel()->setFullText(namedSentence(action));
    const bool named = contact.fullName && !contact.fullName->isEmpty();
    recipientLabel()->setFullText(named ? *contact.fullName : extractEmailString(recipient, true));
    timestampLabel()->setText(timeAgoString(action.date));
}

} // namespace orvanta

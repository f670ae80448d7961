#pragma once

#include "Activity/Activity.h"
#include "Contacts/Contact.h"
#include "controls/TrackingRowView.h"

#include <optional>

namespace orvanta {

// The row of one tracking event ("notificationCell"), shown by the activity
// feed and by a contact's resources. The anonymous form (the reader is
// "someone", or not given) names the item: "Your message <subject>" / "was
// read", the link / "was clicked", the file / "was opened". The named form
// names the reader, looked up as a contact off the main thread: the name and
// picture, and "read <subject>", "clicked <link>" or "downloaded <file>".
// The subject, link or file is coloured inside its plain text; nothing from
// mail is read as markup. Main thread only.
//
// A reused row is configured again without clearing: the named form first
// shows the recipient text and the sentence, so the row never shows another
// activity meanwhile, and a lookup that returns after a later configuration
// is dropped.
class NotificationTableCellView : public TrackingRowView {
public:
    explicit NotificationTableCellView(ContactStore &contacts, QWidget *parent = nullptr);

    ElidedLabel *nameLabel() const { return upperLabel(); }
    ElidedLabel *notificationLabel() const { return lowerLabel(); }

    // timeAgo: the time as a relative age, else as a short time stamp.
    void configure(const Activity &activity, bool timeAgo = true);
    void configureAnonymous(const Activity &activity, bool timeAgo = true);
    void prepareForReuse() override;

    // What the row was last configured with.
    const std::optional<Activity> &activity() const { return m_activity; }
    bool timeAgo() const { return m_timeAgo; }
    // The contact the named form shows; none in the anonymous form and until
    // the lookup has returned.
    const std::optional<Contact> &contact() const { return m_contact; }

private:
    void apply(const Contact &contact, const QString &recipient, const Activity &activity);
    void setTimestamp(const Activity &activity, bool timeAgo);

    std::optional<Activity> m_activity;
    std::optional<Contact> m_contact;
    bool m_timeAgo = true;
};

} // namespace orvanta

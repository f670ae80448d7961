#pragma once

#include "controls/TrackingRowView.h"

#include "Contacts/Contact.h"
#include "Track/Track.h"

#include <QString>

#include <optional>

namespace orvanta {

// One row of the tracking pop-over: one action on the user's last tracked
// message, told with its age. The anonymous form names the item ("Your
// message", the link or the file) and what happened to it; the named form
// names the reader, looked up as a contact off the main thread, and what the
// reader did. Every text is plain.
//
// A reused row is configured again without clearing: each configuration
// writes the texts, and a named one first shows the reader's bare address so
// the row never shows another action's reader. A lookup that returns after a
// later configuration of the row is dropped.
class TrackTableCellView : public TrackingRowView {
public:
    explicit TrackTableCellView(ContactStore &contacts, QWidget *parent = nullptr);

    ElidedLabel *recipientLabel() const { return upperLabel(); }
    ElidedLabel *itemLabel() const { return lowerLabel(); }

    // The anonymous form, at once; the row then shows no contact.
    void configure(const TrackAction &action);
    // The named form: the reader's bare address at once, then the contact's
    // name and picture once the lookup returns.
    void configure(const QString &recipient, const TrackAction &action);

    // The contact the row shows; none in the anonymous form and until the
    // named form's lookup has returned.
    const std::optional<Contact> &contact() const { return m_contact; }

private:
    void apply(const Contact &contact, const QString &recipient, const TrackAction &action);

    std::optional<Contact> m_contact;
};

} // namespace orvanta

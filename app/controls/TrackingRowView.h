#pragma once

#include "kit/KitTableView.h"

#include <QString>

#include <functional>

class QLabel;

namespace orvanta {

class ContactStore;
class ElidedLabel;
class ImageView;
struct Contact;

// What the rows telling of one tracking event share (the activity row and
// the tracking pop-over's row): a round picture at the left, a bold line over
// a plain one, the time at the right, and the reader looked up as a contact
// off the main thread. A lookup that returns after a later configuration of
// the row, or after the row went, is dropped. Main thread only.
class TrackingRowView : public KitCellView {
public:
    ImageView *avatarImageView() const { return m_avatar; }
    QLabel *timestampLabel() const { return m_timestamp; }

    static constexpr int avatarSize = 30;

protected:
    TrackingRowView(ContactStore &contacts, const QString &placeholderImage, QWidget *parent);

    ElidedLabel *upperLabel() const { return m_upper; }
    ElidedLabel *lowerLabel() const { return m_lower; }

    // A new configuration: the lookups of those before are dropped.
    void beginConfiguration() { ++m_generation; }
    // Looks the reader up for the configuration begun last; found gets the
    // contact on the main thread unless the row is configured again first.
    void lookUpReader(const QString &recipient, std::function<void(const Contact &)> found);

    // Places the parts from the row's size; at once after the time's text
    // changes, rather than when the posted layout request comes.
    void placeChildren();

    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int sideMargin = 12;
    static constexpr int spacing = 10;
    static constexpr int lineSpacing = 1;

    ContactStore &m_contacts;
    ImageView *m_avatar;
    ElidedLabel *m_upper;
    ElidedLabel *m_lower;
    QLabel *m_timestamp;
    // Counts configurations, so that a lookup of an earlier one is dropped.
    quint64 m_generation = 0;
};

} // namespace orvanta

#include "controls/TrackingRowView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Contacts/ContactStore.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "state/AppGlobals.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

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
}

void TrackingRowView::placeChildren()
{
    // Placed by hand from the row's size, as the nested box layouts did but
    // in one pass: those ran again at every configure, the time's width
    // changing with its text. The picture and the time centred, the two
    // lines centred between them.
    const int rowWidth = width();
    const int rowHeight = height();
    const QSize timeHint = m_timestamp->sizeHint();
    const int timeWidth = std::max(0, std::min(timeHint.width(), rowWidth - 2 * sideMargin - avatarSize - 2 * spacing));
    const int timeHeight = std::min(timeHint.height(), rowHeight);
    m_avatar->setGeometry(sideMargin, (rowHeight - avatarSize) / 2, avatarSize, avatarSize);
    const int textsLeft = sideMargin + avatarSize + spacing;
    const int textsRight = rowWidth - sideMargin - timeWidth - spacing;
    m_timestamp->setGeometry(textsRight + spacing, (rowHeight - timeHeight) / 2, timeWidth, timeHeight);
    const int upperHeight = m_upper->sizeHint().height();
    const int lowerHeight = m_lower->sizeHint().height();
    const int top = std::max(0, (rowHeight - upperHeight - lineSpacing - lowerHeight) / 2);
    const int textsWidth = std::max(0, textsRight - textsLeft);
    m_upper->setGeometry(textsLeft, top, textsWidth, upperHeight);
    m_lower->setGeometry(textsLeft, top + upperHeight + lineSpacing, textsWidth, lowerHeight);
}

void TrackingRowView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    placeChildren();
}

bool TrackingRowView::event(QEvent *event)
{
    const bool handled = KitCellView::event(event);
    // A child's new size hint: the time's text or a font changed.
    // A hidden row is told nothing of its children's hints, so it is placed
    // again when shown.
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest || type == QEvent::FontChange || type == QEvent::Show)
        placeChildren();
    return handled;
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

/*
 * Turns a menu entry's kind, and for a group entry its shared group, into what the menu shows and
 * what the state bus carries. Title, colour, glyph and identifier are worked out on each call, so
 * they follow changes to the group. The functions selection and fromSelection are inverses for the
 * three kinds, and a new kind has to be added to both as well as to the other switches.
 */
#include "controls/ContactsMenuItem.h"

#include "Contacts/ContactGroup.h"
#include "controls/ColorPalette.h"

#include <QPainter>

namespace orvanta {

namespace {

// Our own 16-point glyphs in the accent colour: one person, or two.
QPixmap personGlyph(bool group)
{
    // 32 pixels at a ratio of 2 give a drawing area of 16 by 16 units. The single person at x = 8
    // has a head from 5 to 11 and a body from 3 to 13 across.
    QPixmap picture(32, 32);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorPalette::blue());
    const auto person = [&painter](double x, double scale) {
        painter.drawEllipse(QPointF(x, 5.0 * scale), 3.0 * scale, 3.0 * scale);
        painter.drawRoundedRect(QRectF(x - 5.0 * scale, 9.0 * scale, 10.0 * scale, 6.0 * scale), 3, 3);
    };
    // The fainter, smaller person is drawn first so that the front one covers part of it: their
    // bodies span 6.5 to 15.5 and 1 to 11.
    if (group) {
        painter.setOpacity(0.6);
        person(11, 0.9);
        painter.setOpacity(1);
        person(6, 1);
    } else {
        person(8, 1);
    }
    return picture;
}

} // namespace

QString ContactsMenuItem::title() const
{
    switch (m_kind) {
    case Kind::group:
        return m_group ? m_group->name : QString();
    case Kind::all:
        return QStringLiteral("All Contacts");
    case Kind::groups:
        return QStringLiteral("Groups");
    }
    return {};
}

std::optional<QString> ContactsMenuItem::iconName() const
{
    switch (m_kind) {
    case Kind::all:
        return QStringLiteral("contactsBlue16");
    case Kind::groups:
        return QStringLiteral("contactGroupBlue16");
    case Kind::group:
        break;
    }
    return std::nullopt;
}

QPixmap ContactsMenuItem::icon() const
{
    if (m_kind == Kind::group)
        return {};
    return personGlyph(m_kind == Kind::groups);
}

QColor ContactsMenuItem::textColor() const
{
    return m_kind == Kind::group ? ColorPalette::translucentOffWhite() : QColor(Qt::white);
}

QString ContactsMenuItem::identifier() const
{
    switch (m_kind) {
    case Kind::group:
        // The prefix keeps group ids apart from the fixed identifiers: a group with the id "all"
        // becomes "group-all", not "item-all". Entries with a null group all give "group-" and so
        // compare equal.
        return QStringLiteral("group-") + (m_group ? m_group->id : QString());
    case Kind::all:
        return QStringLiteral("item-all");
    case Kind::groups:
        return QStringLiteral("groups");
    }
    return {};
}

StateStoreAction::ContactMenuItemSelected ContactsMenuItem::selection() const
{
    using Listing = StateStoreAction::ContactMenuItemSelected::Listing;
    switch (m_kind) {
    case Kind::group:
        // The group is shared with the action, not copied.
        return { Listing::group, m_group };
    case Kind::all:
        return { Listing::all, nullptr };
    case Kind::groups:
        return { Listing::groups, nullptr };
    }
    return { Listing::all, nullptr };
}

ContactsMenuItem ContactsMenuItem::fromSelection(const StateStoreAction::ContactMenuItemSelected &selected)
{
    using Listing = StateStoreAction::ContactMenuItemSelected::Listing;
    switch (selected.listing) {
    case Listing::group:
        return group(selected.group);
    case Listing::groups:
        return groups();
    case Listing::all:
        break;
    }
    return all();
}

} // namespace orvanta

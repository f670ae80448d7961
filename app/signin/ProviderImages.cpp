/*
 * Paints the provider badges and glyphs at run time from a colour and a short text; only the
 * logotype is read from an application resource. Both painters allocate the pixmap in device
 * pixels and then set its ratio, so the drawing code works in logical units and stays sharp on
 * dense screens.
 */
#include "signin/ProviderImages.h"

#include "controls/HexColor.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace orvanta::signin {

namespace {

QColor colorOf(MailProviderType provider)
{
    switch (provider) {
    case MailProviderType::gmail:
        return colorWithRgba(QStringLiteral("#ea4335"));
    case MailProviderType::outlook:
        return colorWithRgba(QStringLiteral("#0a6ed1"));
    case MailProviderType::icloud:
        return colorWithRgba(QStringLiteral("#3a95f0"));
    case MailProviderType::yahoo:
        return colorWithRgba(QStringLiteral("#6001d2"));
    case MailProviderType::office365:
        return colorWithRgba(QStringLiteral("#d4491a"));
    case MailProviderType::fastMail:
        return colorWithRgba(QStringLiteral("#1f5fa8"));
    // Plain IMAP has no colour of its own and takes the grey after the switch. Leaving out a
    // default label lets the compiler warn when a new provider is not handled.
    case MailProviderType::imap:
        break;
    }
    return colorWithRgba(QStringLiteral("#6b7785"));
}

qreal ratio()
{
    // The application reports the highest ratio among its screens; without an application object
    // the ratio is 1.
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// A rounded tile of the colour with the name in white, centred.
QPixmap badge(const QString &name, const QColor &color, QSize size)
{
    // A 160 by 56 badge at ratio 2 gets 320 by 112 pixels. The fill below is needed because a new
    // pixmap's contents are undefined.
    QPixmap image(size * ratio());
    image.setDevicePixelRatio(ratio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 12, 12);
    painter.fillPath(tile, color);
    QFont font = painter.font();
    font.setBold(true);
    // Integer arithmetic: a height of 56 gives 112 / 5, so 22 pixels.
    font.setPixelSize(size.height() * 2 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, name);
    return image;
}

} // namespace

QPixmap imageNamed(const QString &name)
{
    if (name == QLatin1String("iCloudLogo"))
        return badge(QStringLiteral("iCloud"), colorOf(MailProviderType::icloud), QSize(160, 56));
    if (name == QLatin1String("YahooLogo"))
        return badge(QStringLiteral("Yahoo"), colorOf(MailProviderType::yahoo), QSize(160, 56));
    if (name == QLatin1String("FastMailLogo-180"))
        return badge(QStringLiteral("FastMail"), colorOf(MailProviderType::fastMail), QSize(180, 56));
    if (name == QLatin1String("OrvantaLogotype"))
        return QPixmap(QStringLiteral(":/app/logo.png")).scaledToWidth(180, Qt::SmoothTransformation);
    return {};
}

QPixmap providerGlyph(MailProviderType provider, int size)
{
    QPixmap image(QSize(size, size) * ratio());
    image.setDevicePixelRatio(ratio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colorOf(provider));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0, 0, size, size));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString name = displayName(provider);
    // Two providers have fixed texts instead of the first letter of their display name.
    const QString initial = provider == MailProviderType::office365 ? QStringLiteral("O365")
        : provider == MailProviderType::imap                        ? QStringLiteral("@")
                                                                    : name.left(1);
    // Only "O365" is longer than two characters. At size 48 its text drops from 24 to 12 pixels so
    // that it fits the disc.
    if (initial.size() > 2) {
        font.setPixelSize(size / 4);
        painter.setFont(font);
    }
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initial);
    return image;
}

} // namespace orvanta::signin

/*
 * Turns a badge label and its visibility into launcher signals on D-Bus. The setters store a
 * changed value and call send(), which builds the properties from both stored values.
 */
#include "kit/DockTile.h"

#include "SupportingFiles/SystemLog.h"

#include <QDBusMessage>

namespace orvanta {

DockTile &DockTile::sharedInstance()
{
    static auto *const tile = new DockTile(QDBusConnection::sessionBus());
    return *tile;
}

DockTile::DockTile(const QDBusConnection &bus)
    : m_bus(bus)
{
}

void DockTile::setBadgeLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    send();
}

void DockTile::setShowsApplicationBadge(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    send();
}

QVariantMap DockTile::launcherProperties(const QString &label, bool shown)
{
    bool number = false;
    // Fails for digits beyond 64 bits, so such a label counts as text.
    const qint64 count = label.toLongLong(&number);
    // Digits only: no sign, no blanks.
    number = number && count >= 0 && !label.isEmpty()
        && std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Shown, "12" gives count 12, visible and not urgent; "•" gives count 0, not visible and
    // urgent. All three keys are sent each time, so no earlier value lingers.
    return QVariantMap { { QStringLiteral("count"), number ? count : qint64(0) },
        { QStringLiteral("count-visible"), shown && number },
        { QStringLiteral("urgent"), shown && !number && !label.isEmpty() } };
}

void DockTile::send()
{
    QDBusMessage signal
        = QDBusMessage::createSignal(QString(objectPath), QString(interfaceName), QStringLiteral("Update"));
    signal << QString(applicationUri) << launcherProperties(m_label, m_shown);
    if (m_bus.isConnected() && m_bus.send(signal)) {
        // A successful send allows the next failure to be logged again.
        m_reported = false;
        return;
    }
    if (!m_reported)
        qCInfo(systemLog()) << "No session bus: the launcher badge is not shown";
    m_reported = true;
}

} // namespace orvanta

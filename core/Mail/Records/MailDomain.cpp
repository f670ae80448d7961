#include "Mail/Records/MailDomain.h"

#include <QSettings>

namespace orvanta {

QString mailDomain()
{
    QString value = qEnvironmentVariable("ORVANTA_MAIL_DOMAIN");
    if (value.isEmpty()) {
        const QSettings settings; // one per use: QSettings is not thread-safe
        value = settings.value(QStringLiteral("Network/mailDomain")).toString();
    }
    if (value.isEmpty())
        value = QStringLiteral("orvanta.invalid");
    return value;
}

QString sentDraftMessageId(const QString &draftId)
{
    return QLatin1Char('<') + draftId + QLatin1Char('@') + mailDomain() + QLatin1Char('>');
}

std::optional<QString> draftIdFromSentMessageId(const QString &messageId)
{
    const QString suffix = QLatin1Char('@') + mailDomain() + QLatin1Char('>');
    if (!messageId.startsWith(QLatin1Char('<')) || !messageId.endsWith(suffix))
        return std::nullopt;
    const QString draftId = messageId.mid(1, messageId.size() - 1 - suffix.size());
    if (draftId.isEmpty())
        return std::nullopt;
    return draftId;
}

} // namespace orvanta

#include "User/SignatureFolders.h"

#include "Configuration/CoreManager.h"
#include "SupportingFiles/PlainIdentifier.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId)
{
    return signaturesDirectory(CoreManager::sharedConfiguration()->signaturesDirectory(), accountId);
}

std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId)
{
    if (!accountId)
        return folder;
    if (!isPlainIdentifier(*accountId)) {
        qCWarning(systemLog) << "Signatures: refused the account id" << *accountId << "as a folder name";
        return std::nullopt;
    }
    // The configuration may name its folder with or without the final "/".
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return folder + separator + *accountId + QLatin1Char('/');
}

} // namespace orvanta

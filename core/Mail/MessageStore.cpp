#include "Mail/MessageStore.h"

#include "Base/Network/Session.h"
#include "Mail/MailProvider.h"
#include "User/Account.h"
#include "User/User.h"

#include "SupportingFiles/SystemLog.h"
#include "User/SignatureFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace orvanta {

std::optional<QString> MessageStore::signaturesDirectory(const std::optional<QString> &accountId) const
{
    return orvanta::signaturesDirectory(accountId);
}

std::optional<QString> MessageStore::signaturesDirectory(const QString &folder, const std::optional<QString> &accountId)
{
    return orvanta::signaturesDirectory(folder, accountId);
}

namespace {

// One component of a path: nothing that names another folder.
bool isSingleFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// "photo.png" -> "photo-2.png"; "id" -> "id-2".
QString numberedName(const QString &name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('-') + QString::number(number);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

} // namespace

std::optional<QString> MessageStore::attachmentPath(const QUrl &url, const QString &name) const
{
    if (!url.isLocalFile() || !isSingleFileName(name)) {
        qCWarning(systemLog) << "Failed to save attachment: refused the file name" << name;
        return std::nullopt;
    }
    const QFileInfo target(url.toLocalFile());
    const QDir folder = target.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        qCWarning(systemLog) << "Failed to create directory" << folder.absolutePath();
        return std::nullopt;
    }
    QString path = target.absoluteFilePath();
    for (int number = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = folder.filePath(numberedName(name, number));
    return path;
}

std::optional<QUrl> MessageStore::saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const
{
    const std::optional<QString> path = attachmentPath(url, name);
    if (!path)
        return std::nullopt;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qCWarning(systemLog) << "Failed to save attachment" << *path << file.errorString();
        return std::nullopt;
    }
    return QUrl::fromLocalFile(*path);
}

void MessageStore::single()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user) {
        m_isRunning.store(false);
        return;
    }
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        if (account->type() == AccountType::alias)
            continue;
        if (const std::shared_ptr<MailProvider> mailProvider = provider(account->id()))
            mailProvider->run();
    }
}

QMap<QString, std::shared_ptr<MailProvider>> MessageStore::providers() const
{
    std::lock_guard lock(m_mutex);
    return m_providers;
}

std::shared_ptr<MailProvider> MessageStore::provider(const std::optional<QString> &accountId)
{
    if (!accountId)
        return nullptr;
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Account> account = user ? user->accountForId(*accountId) : nullptr;
    if (!account)
        return nullptr;
    ProviderFactory factory;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_providers.constFind(*accountId); found != m_providers.constEnd())
            return *found;
        factory = m_factory;
    }
    // Made outside the lock: a provider may ask the store about others.
    std::shared_ptr<MailProvider> made = factory ? factory(account) : nullptr;
    if (!made)
        return nullptr;
    std::lock_guard lock(m_mutex);
    return *m_providers.insert(*accountId, m_providers.value(*accountId, made));
}

void MessageStore::removeAllProviders()
{
    std::lock_guard lock(m_mutex);
    m_providers.clear();
}

void MessageStore::setProviderFactory(ProviderFactory factory)
{
    std::lock_guard lock(m_mutex);
    m_factory = std::move(factory);
}

} // namespace orvanta

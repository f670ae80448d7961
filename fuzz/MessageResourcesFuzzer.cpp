// Any JSON object as a Gmail and as an Office 365 message resource, built into
// a message with a fixed service summary. The body that comes out, parsed
// again, must hold nothing the allow-list filter would take out, the history
// must keep its marker, every attachment must name its message, and the
// attachment bytes an Office 365 resource carries must land inside the
// messages folder; crashes, sanitizer reports and hangs are the other
// failures.
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using namespace orvanta;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Folders in a private temporary folder; nothing reaches the user's own.
class FuzzConfiguration final : public CoreConfiguration {
public:
    explicit FuzzConfiguration(QString root)
        : m_root(std::move(root))
    {
    }
    QString messagesDirectory() const override { return m_root + QStringLiteral("/messages"); }
    QString signaturesDirectory() const override { return m_root + QStringLiteral("/signatures"); }
    QString downloadsDirectory() const override { return m_root + QStringLiteral("/downloads"); }
    bool isSandbox() const override { return false; }
    DeviceType deviceType() const override { return DeviceType::Desktop; }
    QString deviceId() const override { return QStringLiteral("fuzz"); }
    std::shared_ptr<IMAPSessionManager> imapSessionManager() const override { return nullptr; }
    std::unique_ptr<QSettings> userDefaults() const override
    {
        return std::make_unique<QSettings>(m_root + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    }
    void trackSignUp(bool, const std::optional<QString> &) override { }
    void trackLogin(bool) override { }
    void trackInvite() override { }
    void track(AnalyticsEvent, const std::optional<QVariantMap> &) override { }
    void sync(bool) override { }

private:
    const QString m_root;
};

const QString &root()
{
    static const QString path = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.system.warning=false"));
        static QTemporaryDir folder;
        check(folder.isValid());
        // The store's generation is current, so configuring removes nothing.
        const auto configuration = std::make_shared<FuzzConfiguration>(folder.path());
        configuration->userDefaults()->setValue(CoreManager::buildVersionKey(), CoreManager::schemaGeneration);
        CoreManager::configure(configuration);
        return folder.path();
    }();
    return path;
}

void checkMessage(const Message &message)
{
    if (message.body) {
        HtmlDocument body(*message.body);
        check(!HtmlSanitizer::sanitize(body));
    }
    check(!message.history || message.history->startsWith(Message::historyMarker()));
    for (const auto &attachment : message.attachments)
        check(attachment && attachment->messageId == message.id);
}

// Everything written lies inside the messages folder; emptied for the next
// input.
void checkAndClearFiles()
{
    const QString messages = QDir(root()).filePath(QStringLiteral("messages"));
    QDirIterator it(
        root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        check(path == messages || path.startsWith(messages + QLatin1Char('/'))
            || path == QDir(root()).filePath(QStringLiteral("settings.ini")));
    }
    QDir(messages).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)root();
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    static const ThreadMessage meta(QJsonObject { { QStringLiteral("id"), QStringLiteral("m1") } },
        QStringLiteral("box1"), QStringLiteral("t1"), std::nullopt);
    checkMessage(Message::fromGmailResponse(document.object(), meta));
    checkMessage(Message::fromOffice365Response(document.object(), meta));
    checkAndClearFiles();
    return 0;
}

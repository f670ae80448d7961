/*
 * Holds one IMAP login, built from separate values or from JSON, and turns it back into JSON,
 * compares it and prints it for debugging.
 */
#include "IMAP/IMAP.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

IMAP::IMAP(QString username_, QString password_, bool ssl_, QString host_, qint64 port_,
    std::optional<IMAPFolders> folders, bool insecureSsl_)
    : username(std::move(username_))
    , password(std::move(password_))
    , ssl(ssl_)
    , host(std::move(host_))
    , port(port_)
    , insecureSsl(insecureSsl_)
    , m_folders(std::move(folders))
{
}

// A missing or mistyped key never fails, it falls back: {"port": "993"} gives port 0, as the text
// is not a number. idle is the one flag that falls back to true.
IMAP::IMAP(const QJsonObject &json)
    : username(jsonString(json, u"username").value_or(QString()))
    , password(jsonString(json, u"password").value_or(QString()))
    , ssl(jsonBool(json, u"ssl").value_or(false))
    , host(jsonString(json, u"host").value_or(QString()))
    , port(jsonInteger(json, u"port").value_or(0))
    , idle(jsonBool(json, u"idle").value_or(true))
    , insecureSsl(jsonBool(json, u"insecureSsl").value_or(false))
{
    // An empty object still counts: {"folders": {}} yields folders with their default names, while
    // a missing key leaves none.
    if (const std::optional<QJsonObject> folders = jsonObject(json, u"folders"))
        m_folders.emplace(*folders);
}

QJsonObject IMAP::json() const
{
    QJsonObject result {
        { QStringLiteral("username"), username },
        { QStringLiteral("password"), password },
        { QStringLiteral("ssl"), ssl },
        { QStringLiteral("host"), host },
        { QStringLiteral("port"), port },
        { QStringLiteral("idle"), idle },
        { QStringLiteral("insecureSsl"), insecureSsl },
    };
    // Leaving the key out keeps "no folders" distinct from "default folders" when the JSON is read
    // again.
    if (m_folders)
        result.insert(QStringLiteral("folders"), m_folders->json());
    return result;
}

bool operator==(const IMAP &a, const IMAP &b)
{
    // The password takes part, so settings that differ only by a new password are unequal.
    return a.username == b.username && a.password == b.password && a.ssl == b.ssl && a.host == b.host
        && a.port == b.port;
}

QDebug operator<<(QDebug debug, const IMAP &imap)
{
    // Restores the caller's spacing on return, since nospace() below changes the stream itself.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "IMAP(" << imap.username << " at " << imap.host << ':' << imap.port
                    << (imap.ssl ? ", TLS" : ", plain") << ')';
    return debug;
}

} // namespace orvanta

/*
 * Carries outgoing server settings from the caller into the JSON sent to the service, unchecked
 * and unchanged, and prints them for debugging without the password.
 */
#include "IMAP/SMTP.h"

namespace orvanta {

SMTP::SMTP(
    QString username_, QString password_, bool ssl_, bool starttls_, QString host_, qint64 port_, bool insecureSsl_)
    : username(std::move(username_))
    , password(std::move(password_))
    , host(std::move(host_))
    , ssl(ssl_)
    , starttls(starttls_)
    , port(port_)
    , insecureSsl(insecureSsl_)
{
}

// The password is included in clear, so the result needs the same care as the object itself.
QJsonObject SMTP::json() const
{
    return QJsonObject {
        { QStringLiteral("username"), username },
        { QStringLiteral("password"), password },
        { QStringLiteral("starttls"), starttls },
        { QStringLiteral("ssl"), ssl },
        { QStringLiteral("host"), host },
        { QStringLiteral("port"), port },
        { QStringLiteral("insecureSsl"), insecureSsl },
    };
}

QDebug operator<<(QDebug debug, const SMTP &smtp)
{
    const QDebugStateSaver saver(debug);
    // ssl is tested first: with both flags true the text says TLS, although json() still reports
    // both. "plain" appears only when both are false.
    debug.nospace() << "SMTP(" << smtp.username << " at " << smtp.host << ':' << smtp.port
                    << (smtp.ssl               ? ", TLS"
                               : smtp.starttls ? ", STARTTLS"
                                               : ", plain")
                    << ')';
    return debug;
}

} // namespace orvanta

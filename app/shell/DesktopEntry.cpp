/*
 * Builds the desktop entry from a template in the program's resources and puts it in the user's
 * data folder. text() replaces each Exec line with the quoted executable, and install() compares
 * the result with the file on disk and writes only when they differ.
 */
#include "shell/DesktopEntry.h"

#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvanta {

namespace {

// An Exec argument quoted as desktop entries want it: inside double quotes,
// with backslash before ", `, $ and \, and the backslashes doubled again for
// the file's string escaping.
QString quotedArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool needsQuotes = false;
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Only the prefix is added here; the character itself follows at the end of the loop. So
        // a$b ends up in the file as "a\\$b", and a lone backslash as four of them.
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");
        // A percent sign starts a field code in Exec lines, so a literal one is doubled.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace

QString DesktopEntry::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/orvanta.desktop");
}

QString DesktopEntry::text(const QString &executable)
{
    QFile resource(QStringLiteral(":/desktop/orvanta.desktop"));
    if (!resource.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromUtf8(resource.readAll()).split(u'\n');
    for (QString &line : lines) {
        // The field code stays outside the quotes, where it is still expanded: /opt/my app/orvanta
        // gives Exec="/opt/my app/orvanta" %u.
        if (line.startsWith(QLatin1String("Exec=")))
            line = QStringLiteral("Exec=") + quotedArgument(executable) + QStringLiteral(" %u");
    }
    return lines.join(u'\n');
}

bool DesktopEntry::install(const QString &executable)
{
    const QString wanted = text(executable);
    // Empty when the template could not be opened; an entry already on disk is then left alone.
    if (wanted.isEmpty())
        return false;
    QFile existing(path());
    if (existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()) == wanted)
        return true;
    existing.close();
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QSaveFile file(path());
    // QSaveFile replaces the target only in commit(), so a failed write leaves the earlier entry
    // whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(wanted.toUtf8()) < 0 || !file.commit()) {
        qCWarning(systemLog()) << "Cannot write the desktop entry" << path() << file.errorString();
        return false;
    }
    return true;
}

} // namespace orvanta

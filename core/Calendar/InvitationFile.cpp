#include "Calendar/InvitationFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace orvanta {

namespace {

// The first line whose lowercase form begins with prefix.
const QString *invitationLineStartingWith(const QStringList &lines, QLatin1StringView prefix)
{
    for (const QString &line : lines) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return &line;
    }
    return nullptr;
}

// Where a content line's name ends: at its first ';' or ':'.
qsizetype invitationNameEnd(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u';' || line[i] == u':')
            return i;
    }
    return line.size();
}

// The value of a content line: what follows the first ':' outside the
// parameters' quoted texts; none without one.
std::optional<QString> invitationLineValue(const QString &line)
{
    bool quoted = false;
    for (qsizetype i = invitationNameEnd(line); i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted)
            return line.mid(i + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<InvitationFile> InvitationFile::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() > maxBytes)
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return InvitationFile(text);
}

std::optional<InvitationFile> InvitationFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return read(file);
}

std::optional<InvitationFile> InvitationFile::read(QIODevice &file)
{
    if (file.size() > maxBytes)
        return std::nullopt;
    // One byte past the limit tells a file that grew since it was looked at.
    return fromBytes(file.read(maxBytes + 1));
}

InvitationFile::InvitationFile(const QString &text)
{
    QString line;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        const bool crlf = c == u'\r' && i + 1 < size && text[i + 1] == u'\n';
        if (c != u'\n' && !crlf) {
            line.append(c);
            continue;
        }
        const qsizetype next = i + (crlf ? 2 : 1);
        if (next < size && (text[next] == u' ' || text[next] == u'\t')) {
            // A folded line goes on after the break and its one blank.
            i = next;
            continue;
        }
        m_lines.append(line);
        line.clear();
        i = next - 1;
    }
    if (!line.isEmpty() || m_lines.isEmpty())
        m_lines.append(line);
}

bool InvitationFile::isReply() const
{
    const QString *method = invitationLineStartingWith(m_lines, QLatin1StringView("method"));
    return method && method->contains(QLatin1StringView("reply"), Qt::CaseInsensitive);
}

bool InvitationFile::organizerIs(const QString &email) const
{
    const QString *organizer = invitationLineStartingWith(m_lines, QLatin1StringView("organizer"));
    return organizer && organizer->toLower().contains(email.toLower());
}

std::optional<QString> InvitationFile::uid() const
{
    for (auto line = m_lines.crbegin(); line != m_lines.crend(); ++line) {
        if (QStringView(*line).left(invitationNameEnd(*line)).compare(QLatin1StringView("UID"), Qt::CaseInsensitive)
            != 0)
            continue;
        std::optional<QString> value = invitationLineValue(*line);
        if (!value)
            continue;
        if (value->isEmpty() || value->size() > maxUidLength)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace orvanta

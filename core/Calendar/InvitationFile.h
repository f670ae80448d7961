#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace orvanta {

// A received invitation's calendar file, read by line rules rather than by a
// calendar parser: only the method, the organizer and the UID matter here.
//
// Folded lines (a line break followed by a space or a tab) are joined first;
// lines end at CRLF or at a bare LF. The tests below look at whole lines, so
// text inside a property's value (a DESCRIPTION saying "UID:") never counts.
class InvitationFile {
public:
    // Larger files are not read.
    static constexpr qint64 maxBytes = 1024 * 1024;
    // A longer UID counts as none: it becomes part of a record's key.
    static constexpr int maxUidLength = 1000;

    // The text of the bytes, unfolded and split; none when they are over
    // maxBytes or not valid UTF-8.
    static std::optional<InvitationFile> fromBytes(const QByteArray &bytes);
    // The file at path as fromBytes() reads it; none when it is missing,
    // unreadable or not a regular file.
    static std::optional<InvitationFile> read(const QString &path);
    // The same of a file opened for reading.
    static std::optional<InvitationFile> read(QIODevice &file);

    explicit InvitationFile(const QString &text);

    const QStringList &lines() const { return m_lines; }

    // The first line beginning with "method" (in any case) says "reply": the
    // file answers its organizer.
    bool isReply() const;
    // The first line beginning with "organizer" holds the address, letter
    // case aside. False without such a line.
    bool organizerIs(const QString &email) const;
    // The value of the last line whose property name is UID; none when there
    // is no such line, or its value is empty or longer than maxUidLength.
    std::optional<QString> uid() const;

private:
    QStringList m_lines;
};

} // namespace orvanta

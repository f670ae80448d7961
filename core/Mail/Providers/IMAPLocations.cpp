/*
 * Translates between the service's summaries and the session's calls: places and UIDs on the way
 * out, server flags on the way back. The functions keep no state and change none of their
 * arguments.
 */
#include "Mail/Providers/IMAPLocations.h"

#include "SupportingFiles/StringEncodingHelpers.h"

#include <QHash>

#include <algorithm>

#include <limits>
#include <utility>

namespace orvanta {

QString imapServerFolder(const QString &folder)
{
    return utf7ImapFormattedString(folder).value_or(folder);
}

QList<IMAPLocationRequest> imapLocationRequests(const ThreadMessage &message)
{
    QList<IMAPLocationRequest> requests;
    for (const ThreadIMAP &location : message.imap) {
        if (!location.folder || !location.uid)
            continue;
        requests.append(IMAPLocationRequest { imapServerFolder(*location.folder), *location.uid, message });
    }
    return requests;
}

// The range is checked before the cast, which would otherwise wrap: 4294967295 passes, while
// 4294967296 would become 0 and is refused, as is -1.
std::optional<quint32> imapUid(std::optional<qint64> uid)
{
    if (!uid || *uid < 0 || *uid > qint64(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(*uid);
}

// The id is a part id, which another message of the thread can use too, so the remaining fields
// have to agree as well.
bool isSameAttachment(const ThreadMessageAttachment &listed, const Attachment &attachment)
{
    return listed.id == attachment.id && listed.filename == attachment.name && listed.length == attachment.fileSize
        && listed.mime == attachment.fileType;
}

std::vector<Thread> imapFlagCorrections(const std::vector<Thread> &threads, const QList<IMAPLocationRequest> &replies)
{
    // The server's flags by message id, the first reply for a message deciding.
    QList<QString> order;
    QHash<QString, std::pair<bool, bool>> server;
    for (const IMAPLocationRequest &reply : replies) {
        if (server.contains(reply.message.id))
            continue;
        // Kept beside the hash because QHash iterates in no defined order.
        order.append(reply.message.id);
        server.insert(reply.message.id, { reply.message.read, reply.message.starred });
    }

    // One slot for each thread, by index, which keeps the result in the order of threads.
    std::vector<std::optional<Thread>> changed(threads.size());
    for (const QString &messageId : order) {
        const auto [read, starred] = server.value(messageId);
        for (std::size_t i = 0; i < threads.size(); ++i) {
            const QList<ThreadMessage> &indexed = threads[i].messages;
            const auto found = std::find_if(indexed.cbegin(), indexed.cend(),
                [&](const ThreadMessage &message) { return message.id == messageId; });
            if (found == indexed.cend() || (found->read == read && found->starred == starred))
                continue;
            // Copied at the first difference and reused for later ones: if messages a and b of a
            // thread both differ, one corrected thread carries both changes. The position found in
            // the original fits the copy, since no message is added or removed.
            Thread &corrected = changed[i] ? *changed[i] : changed[i].emplace(threads[i]);
            ThreadMessage &message = corrected.messages[found - indexed.cbegin()];
            message.read = read;
            message.starred = starred;
        }
    }
    std::vector<Thread> corrections;
    for (std::optional<Thread> &thread : changed) {
        if (thread)
            corrections.push_back(std::move(*thread));
    }
    return corrections;
}

} // namespace orvanta

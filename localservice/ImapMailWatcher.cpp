/*
 * Copies new mail from an IMAP server into the shared LocalServiceState as a chain of asynchronous
 * steps. beginPass() walks m_folders by m_current; for one folder selected() lists the new UIDs,
 * fetchNew() and, for what it misses, fetchAlone() fill m_pending, and takeNext() empties it
 * through render() and record(), which calls takeNext() again. A folder with nothing left moves
 * m_current on to the next, until endPass() or, after a failure, failPass() closes the pass. A
 * step starts one kit operation and goes on in its completion, which is posted to this object's
 * thread, so the members need no lock, while the state's user records are touched under its mutex.
 */
#include "localservice/ImapMailWatcher.h"

#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace orvanta::localservice {

namespace {

using imapkit::MessagesRequestKind;

// The body text is not asked for here; render() gets it later, one message at a time.
constexpr MessagesRequestKind fullKind
    = MessagesRequestKind::Flags | MessagesRequestKind::Structure | MessagesRequestKind::FullHeaders;
// For a message whose structure the kit cannot take (nested too deep, say).
constexpr MessagesRequestKind headerKind = MessagesRequestKind::Flags | MessagesRequestKind::FullHeaders;

// Failures of the way to the server, not of one message: the pass stops
// and the next one tries again.
bool reachFailure(const imapkit::Error &error)
{
    // True makes the fetches end the pass through failPass(); false lets them fall back to smaller
    // requests, so a Parse or Server failure costs one message its details and not the folder its
    // pass. Were Connection to give false, the new messages of an unreachable server would end as
    // "(unreadable message)" threads and their UIDs would count as taken.
    switch (error.category()) {
    case imapkit::ErrorCategory::Connection:
    case imapkit::ErrorCategory::TLS:
    case imapkit::ErrorCategory::Authentication:
    case imapkit::ErrorCategory::Cancelled:
        return true;
    case imapkit::ErrorCategory::Parse:
    case imapkit::ErrorCategory::Server:
        break;
    }
    // Slow, not broken: the same message would be slow again.
    return false;
}

// Text a row shows: control characters as spaces, runs of white space as
// one, at most limit characters (the cut marked), never half a pair.
QString shown(const QString &text, qsizetype limit)
{
    // Control characters become spaces before simplified() runs, so that it also folds them into
    // the runs of white space it shortens and trims from both ends.
    QString cleaned = text;
    for (QChar &c : cleaned) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    cleaned = cleaned.simplified();
    // The mark counts towards the limit: with a limit of 120, a text of 130 characters is cut to
    // 119 and the ellipsis makes 120. If the 119th is the first half of a surrogate pair it goes
    // too, which leaves 118 and the mark.
    if (cleaned.size() > limit) {
        cleaned.truncate(limit - 1);
        if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate())
            cleaned.chop(1);
        cleaned += QChar(0x2026);
    }
    return cleaned;
}

QString shown(const std::string &text, qsizetype limit)
{
    // Invalid UTF-8 becomes replacement characters.
    return shown(QString::fromUtf8(text.data(), qsizetype(text.size())), limit);
}

// The limit counts the addresses kept, not those read: one that cleans to an empty text is left
// out and takes no place. Once 100 are in the array, the rest of the list is dropped without a
// mark.
QJsonArray addresses(const std::vector<imapkit::Address> &list)
{
    QJsonArray result;
    for (const imapkit::Address &address : list) {
        if (result.size() == ImapMailWatcher::recipientLimit)
            break;
        const QString text = shown(address.nonEncodedRFC822String(), ImapMailWatcher::addressLimit);
        if (!text.isEmpty())
            result.append(text);
    }
    return result;
}

QString wireTime(const QDateTime &date)
{
    // The Z in the format is literal text and converts nothing, so the time must be made UTC
    // first: 14:30 at two hours ahead of UTC is written as 12:30:00.000Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace

std::vector<ImapMailWatcher::Folder> ImapMailWatcher::demoFolders()
{
    // Sent mail shares the box "archive" with the Archive folder; the flag sets it apart, and
    // record() copies it into each message as "sent".
    return { { QStringLiteral("INBOX"), QStringLiteral("inbox"), false },
        { QStringLiteral("Archive"), QStringLiteral("archive"), false },
        { QStringLiteral("Sent"), QStringLiteral("archive"), true },
        { QStringLiteral("Trash"), QStringLiteral("trash"), false },
        { QStringLiteral("Junk"), QStringLiteral("spam"), false } };
}

// The first account of type "imap" wins when there are several. An unknown user and a user without
// such an account both give nullopt.
std::optional<QString> ImapMailWatcher::imapAccount(LocalServiceState &state, const QString &userId)
{
    std::lock_guard lock(state.mutex);
    const auto found = state.users.find(userId);
    if (found == state.users.end())
        return std::nullopt;
    for (const QJsonValue &value : found->second.user.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        if (account.value(QLatin1String("type")).toString() == QLatin1String("imap"))
            return account.value(QLatin1String("id")).toString();
    }
    return std::nullopt;
}

ImapMailWatcher::ImapMailWatcher(std::shared_ptr<LocalServiceState> state, QString userId, QString accountId,
    imapkit::SessionConfiguration configuration, std::vector<Folder> folders, QObject *parent)
    : QObject(parent)
    , m_state(std::move(state))
    , m_userId(std::move(userId))
    , m_accountId(std::move(accountId))
{
    // Where the state's threads leave each folder: its highest UID under the
    // UIDVALIDITY they name.
    std::map<QString, Watched> known;
    // The name is copied before the folder is moved from. The map keeps the first of two folders
    // with one name, and it sets the order of a pass: the demo folders are visited as Archive,
    // INBOX, Junk, Sent, Trash, whatever order the list has.
    for (Folder &folder : folders) {
        const QString name = folder.name;
        known.emplace(name, Watched { std::move(folder) });
    }
    {
        std::lock_guard lock(m_state->mutex);
        const auto user = m_state->users.find(m_userId);
        if (user != m_state->users.end()) {
            for (const auto &[id, thread] : user->second.threads) {
                if (thread.value(QLatin1String("account")).toString() != m_accountId)
                    continue;
                for (const QJsonValue &message : thread.value(QLatin1String("messages")).toArray()) {
                    for (const QJsonValue &value : message.toObject().value(QLatin1String("imap")).toArray()) {
                        const QJsonObject location = value.toObject();
                        const auto watched = known.find(location.value(QLatin1String("folder")).toString());
                        // Locations in folders that are not watched say nothing about where to go
                        // on. A watched folder that no thread names keeps 0 for both numbers, so
                        // its first pass takes all the messages it holds.
                        if (watched == known.end())
                            continue;
                        const auto validity = std::uint32_t(location.value(QLatin1String("uidValidity")).toInteger());
                        const auto uid = std::uint32_t(location.value(QLatin1String("uid")).toInteger());
                        if (watched->second.uidValidity != validity) {
                            watched->second.uidValidity = validity;
                            watched->second.lastUid = 0;
                        }
                        // The threads need not come in UID order, so the highest counts: locations
                        // with UIDs 7, 12 and 9 under one UIDVALIDITY leave 12, and the first pass
                        // asks from 13 on.
                        watched->second.lastUid = std::max(watched->second.lastUid, uid);
                    }
                }
            }
        }
    }
    for (auto &[name, watched] : known)
        m_folders.push_back(std::move(watched));

    // The kit calls this executor with each completion; the queued call runs it later from the
    // event loop of this object's thread. The completions can therefore use m_current, m_folders
    // and m_pending without a lock, and the watcher's thread must run an event loop for a pass to
    // get on.
    configuration.callbackExecutor = [this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    };
    m_session = std::make_unique<imapkit::Session>(std::move(configuration));
    connect(&m_timer, &QTimer::timeout, this, &ImapMailWatcher::poll);
}

ImapMailWatcher::~ImapMailWatcher()
{
    m_timer.stop();
    // Waits for the kit's threads; what they still hand back is dropped with
    // this object's posted events.
    m_session.reset();
}

void ImapMailWatcher::start(std::chrono::milliseconds interval)
{
    // The timer first fires after a whole interval, hence the direct poll() for the pass at once.
    m_timer.start(interval);
    poll();
}

void ImapMailWatcher::poll()
{
    // Calls during a pass share one flag, so five ticks in a slow pass lead to one more pass, not
    // five. Two passes at a time would both move m_current and m_pending.
    if (m_running) {
        m_again = true;
        return;
    }
    beginPass();
}

void ImapMailWatcher::beginPass()
{
    m_running = true;
    m_current = 0;
    selectNext();
}

void ImapMailWatcher::selectNext()
{
    // The only way to a successful end: each folder that is done or missing adds one to m_current
    // and comes back here. An empty folder list ends its pass at once.
    if (m_current >= m_folders.size()) {
        endPass();
        return;
    }
    const QString name = m_folders[m_current].folder.name;
    m_session->selectOperation(name.toStdString())
        ->start([this, name](const imapkit::Result<imapkit::FolderInfo> &result) {
            if (result.ok()) {
                selected(result.value());
            } else if (result.error().code == imapkit::ErrorCode::FolderNotFound) {
                ++m_current; // the user may have none
                selectNext();
            } else {
                failPass(QStringLiteral("cannot select %1").arg(name), result.error());
            }
        });
}

void ImapMailWatcher::selected(const imapkit::FolderInfo &info)
{
    Watched &watched = m_folders[m_current];
    // UIDs mean something only under the UIDVALIDITY they were given with, so a changed one voids
    // lastUid and the folder is read from UID 1 again. A stored 0 is a folder seen for the first
    // time, not a change.
    if (watched.uidValidity != 0 && watched.uidValidity != info.uidValidity) {
        say(QStringLiteral("the UIDVALIDITY of %1 changed from %2 to %3: its messages are taken anew")
                .arg(watched.folder.name)
                .arg(watched.uidValidity)
                .arg(info.uidValidity));
        watched.lastUid = 0;
    }
    watched.uidValidity = info.uidValidity;
    // Skips the listing when nothing can be new: with lastUid 41, a uidNext of 42 means no message
    // came, while 43 means UID 42 may be there. A uidNext of 0 counts as not told, so the listing
    // runs. At the highest 32-bit UID, lastUid + 1 below would wrap to 0 and ask for the whole
    // folder.
    if (info.messageCount == 0 || (info.uidNext != 0 && info.uidNext <= watched.lastUid + 1)
        || watched.lastUid == std::numeric_limits<std::uint32_t>::max()) {
        ++m_current;
        selectNext();
        return;
    }
    // The UIDs first: a fetch of whole messages may fail for one of them,
    // and one left out would be missed for good.
    const QString name = watched.folder.name;
    m_session
        ->fetchMessagesOperation(name.toStdString(), MessagesRequestKind::Uid,
            imapkit::IndexSet::range(watched.lastUid + 1, std::numeric_limits<std::uint32_t>::max()))
        ->start([this, name](const imapkit::Result<std::vector<imapkit::Message>> &result) {
            if (!result.ok()) {
                failPass(QStringLiteral("cannot list the new messages of %1").arg(name), result.error());
                return;
            }
            std::vector<std::uint32_t> uids;
            for (const imapkit::Message &message : result.value()) {
                // A server may answer an open-ended range with its last message even if that is
                // older than the range, and a UID already taken would get a second thread.
                if (message.uid > m_folders[m_current].lastUid)
                    uids.push_back(message.uid);
            }
            // record() sets lastUid to each UID in turn, so they must rise: taken as 12, 11 they
            // would leave 11, and the next pass would take 12 again. A UID listed twice would
            // become two threads.
            std::sort(uids.begin(), uids.end());
            uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
            fetchNew(std::move(uids));
        });
}

void ImapMailWatcher::fetchNew(std::vector<std::uint32_t> uids)
{
    if (uids.empty()) {
        ++m_current;
        selectNext();
        return;
    }
    imapkit::IndexSet set;
    for (const std::uint32_t uid : uids)
        set.addIndex(uid);
    const QString name = m_folders[m_current].folder.name;
    m_session->fetchMessagesOperation(name.toStdString(), fullKind, set)
        ->start([this, name, uids](const imapkit::Result<std::vector<imapkit::Message>> &result) {
            if (!result.ok() && reachFailure(result.error())) {
                failPass(QStringLiteral("cannot fetch the new messages of %1").arg(name), result.error());
                return;
            }
            // After a failure that is not one of reach the map stays empty, and each UID goes on
            // to fetchAlone().
            std::map<std::uint32_t, imapkit::Message> fetched;
            if (result.ok()) {
                for (const imapkit::Message &message : result.value())
                    fetched.emplace(message.uid, message);
            }
            m_pending.clear();
            std::vector<std::uint32_t> alone;
            // Going by the UIDs asked for, not by the answer, keeps the order and shows what is
            // missing: asked for 8, 9 and 10 and given 8 and 10, m_pending holds 8 and 10 and 9 is
            // fetched alone.
            for (const std::uint32_t uid : uids) {
                const auto found = fetched.find(uid);
                if (found != fetched.end())
                    m_pending.emplace_back(uid, found->second);
                else
                    alone.push_back(uid);
            }
            if (alone.empty()) {
                takeNext();
                return;
            }
            if (!result.ok())
                say(QStringLiteral("the new messages of %1 could not be fetched together (%2): one at a time")
                        .arg(name, QString::fromStdString(result.error().description)));
            fetchAlone(std::move(alone));
        });
}

void ImapMailWatcher::fetchAlone(std::vector<std::uint32_t> uids, bool whole)
{
    if (uids.empty()) {
        // Messages fetched alone were appended behind those of the joint fetch, as in 8, 10, 9;
        // takeNext() needs them in rising order again.
        std::sort(m_pending.begin(), m_pending.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        takeNext();
        return;
    }
    const std::uint32_t uid = uids.front();
    const QString name = m_folders[m_current].folder.name;
    // The whole message, then its header alone, then only its UID.
    m_session->fetchMessagesOperation(name.toStdString(), whole ? fullKind : headerKind, imapkit::IndexSet(uid))
        ->start([this, uid, name, uids, whole](const imapkit::Result<std::vector<imapkit::Message>> &result) {
            if (!result.ok() && reachFailure(result.error())) {
                failPass(QStringLiteral("cannot fetch UID %1 of %2").arg(uid).arg(name), result.error());
                return;
            }
            // An empty answer counts like a failed one and leads to the next smaller request.
            if (result.ok() && !result.value().empty()) {
                m_pending.emplace_back(uid, result.value().front());
            } else if (whole) {
                fetchAlone(uids, false);
                return;
            } else {
                say(QStringLiteral("UID %1 of %2 cannot be read (%3): its thread shows that")
                        .arg(uid)
                        .arg(name,
                            result.ok() ? QStringLiteral("the server sent nothing of it")
                                        : QString::fromStdString(result.error().description)));
                m_pending.emplace_back(uid, std::nullopt);
            }
            // Goes on without the first UID and with whole back at its default, so one message
            // that needed the header request does not lower the next one to it.
            fetchAlone(std::vector<std::uint32_t>(uids.begin() + 1, uids.end()));
        });
}

void ImapMailWatcher::takeNext()
{
    if (m_pending.empty()) {
        ++m_current;
        selectNext();
        return;
    }
    // A copy, because record() erases the front entry while the message is still in use. The entry
    // stays in m_pending until then, and each takeNext() must be followed by one record() for the
    // queue to move.
    const auto [uid, message] = m_pending.front();
    if (!message || !message->mainPart) {
        // Without a main part there is no text to render, as for a message that could not be read
        // at all, so it is recorded with an empty snippet.
        record(message, uid, {});
        return;
    }
    render(*message);
}

void ImapMailWatcher::render(const imapkit::Message &message)
{
    const QString name = m_folders[m_current].folder.name;
    // The completion runs after this method and its caller have returned, so it holds its own copy
    // of the message and not the reference.
    m_session->plainTextBodyRenderingOperation(message, name.toStdString())
        ->start([this, message](const imapkit::Result<std::string> &result) {
            // A body that cannot be read leaves the row without a snippet.
            record(message, message.uid, result.ok() ? shown(result.value(), snippetLimit) : QString());
        });
}

void ImapMailWatcher::record(std::optional<imapkit::Message> message, std::uint32_t uid, const QString &snippet)
{
    Watched &watched = m_folders[m_current];
    const QString threadId = LocalServiceState::newId();
    const std::optional<imapkit::MessageHeader> header
        = message ? message->header : std::optional<imapkit::MessageHeader>();

    // This subject stays only when there is no header at all; a header without a subject gives an
    // empty one.
    QString subject = QStringLiteral("(unreadable message)");
    QString from;
    QJsonArray to;
    QJsonArray cc;
    QJsonArray bcc;
    std::optional<QString> rfcId;
    if (header) {
        subject = header->subject ? shown(*header->subject, subjectLimit) : QString();
        if (header->from)
            from = shown(header->from->nonEncodedRFC822String(), addressLimit);
        to = addresses(header->to);
        cc = addresses(header->cc);
        bcc = addresses(header->bcc);
        if (header->messageID && !header->messageID->empty())
            rfcId = QStringLiteral("<%1>").arg(shown(*header->messageID, addressLimit));
    }
    QJsonArray attachments;
    if (message) {
        for (const imapkit::Part &part : message->attachments()) {
            // The part ID becomes the attachment's "id", so a part without one is left out.
            if (part.partID.empty())
                continue;
            attachments.append(QJsonObject { { QStringLiteral("id"), QString::fromStdString(part.partID) },
                { QStringLiteral("filename"), shown(part.filename.value_or(std::string()), addressLimit) },
                { QStringLiteral("mime"), shown(part.mimeType, addressLimit) },
                { QStringLiteral("length"), qint64(part.size) } });
        }
    }
    // An unreadable message has no flags to test and is stored as unread and not starred.
    const auto flagged = [&](imapkit::MessageFlag flag) {
        return message && (std::uint32_t(message->flags) & std::uint32_t(flag)) != 0;
    };

    // Stays 0 when the user is gone, which below means that nothing was stored and nothing is
    // announced.
    qint64 historyId = 0;
    {
        std::lock_guard lock(m_state->mutex);
        const auto user = m_state->users.find(m_userId);
        if (user == m_state->users.end()) {
            say(QStringLiteral("UID %1 of %2 has no user to go to").arg(uid).arg(watched.folder.name));
        } else {
            // The time it came is the server's: a message's own Date may say anything.
            const QString when = wireTime(m_state->now());
            // The "imap" entry is what the constructor reads to find where each folder was left.
            // Without it, a watcher made later on the same state would take these messages again.
            QJsonObject record { { QStringLiteral("id"), threadId + QStringLiteral("-1") },
                { QStringLiteral("subject"), subject }, { QStringLiteral("from"), from }, { QStringLiteral("to"), to },
                { QStringLiteral("cc"), cc }, { QStringLiteral("bcc"), bcc }, { QStringLiteral("snippet"), snippet },
                { QStringLiteral("internal"), when }, { QStringLiteral("sent"), watched.folder.sent },
                { QStringLiteral("read"), flagged(imapkit::MessageFlag::Seen) },
                { QStringLiteral("starred"), flagged(imapkit::MessageFlag::Flagged) },
                { QStringLiteral("status"), QStringLiteral("resolved") },
                { QStringLiteral("attachments"), attachments },
                { QStringLiteral("imap"),
                    QJsonArray { QJsonObject { { QStringLiteral("folder"), watched.folder.name },
                        { QStringLiteral("uid"), qint64(uid) },
                        { QStringLiteral("uidValidity"), qint64(watched.uidValidity) } } } } };
            if (rfcId)
                record.insert(QStringLiteral("rfcId"), *rfcId);
            const QJsonObject thread { { QStringLiteral("id"), threadId }, { QStringLiteral("account"), m_accountId },
                { QStringLiteral("subject"), subject }, { QStringLiteral("box"), watched.folder.box },
                { QStringLiteral("messages"), QJsonArray { record } },
                { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("internal"), when },
                { QStringLiteral("sort"), when } };
            user->second.threads[threadId] = thread;
            historyId = m_state->appendHistory(m_userId,
                QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
                    { QStringLiteral("new"), QJsonArray { threadId } },
                    { QStringLiteral("threads"), QJsonArray { thread } } });
        }
    }
    // Moves on even when there was no user to store it for, so later passes do not fetch this UID
    // again.
    watched.lastUid = uid;
    m_pending.erase(m_pending.begin());
    // Announced after the block above has released the mutex and the history record is in place,
    // so a client that asks for the history on "HistoryUpdated" finds the new thread there.
    if (historyId != 0) {
        ++m_added;
        say(QStringLiteral("new mail in %1 (UID %2): thread %3").arg(watched.folder.name).arg(uid).arg(threadId));
        m_state->announce(m_userId,
            realtimeFrame(QStringLiteral("HistoryUpdated"),
                QJsonObject { { QStringLiteral("id"), QString::number(historyId) } }));
        // The title falls back from the sender's display name to the whole sender text, then to a
        // fixed one.
        QString title = header && header->from ? shown(header->from->displayName, addressLimit) : QString();
        if (title.isEmpty())
            title = from.isEmpty() ? QStringLiteral("New message") : from;
        m_state->announce(m_userId,
            realtimeFrame(QStringLiteral("Notification"),
                QJsonObject { { QStringLiteral("type"), QStringLiteral("mail") }, { QStringLiteral("title"), title },
                    { QStringLiteral("body"), snippet.isEmpty() ? subject : subject + u'\n' + snippet },
                    { QStringLiteral("thread"), threadId } }));
    }
    takeNext();
}

void ImapMailWatcher::endPass()
{
    m_running = false;
    // Forgetting the failure after a good pass lets the same one be logged again if it comes back.
    m_lastFailure.clear();
    ++m_passes;
    if (m_again) {
        // Cleared before the new pass begins, so that a poll() during that pass can ask for
        // another.
        m_again = false;
        beginPass();
    }
}

void ImapMailWatcher::failPass(const QString &what, const imapkit::Error &error)
{
    const QString line = QStringLiteral("%1: %2 (code %3); trying again at the next pass")
                             .arg(what, QString::fromStdString(error.description))
                             .arg(error.numericCode());
    // A server that stays away is said once.
    if (line != m_lastFailure)
        say(line);
    m_lastFailure = line;
    // Messages fetched but not yet recorded are dropped without loss: lastUid has not passed them,
    // so the next pass lists them again. A failed pass counts in m_passes like a good one, and a
    // poll() that came during it still gets its own pass at once.
    m_pending.clear();
    m_running = false;
    ++m_passes;
    if (m_again) {
        m_again = false;
        beginPass();
    }
}

void ImapMailWatcher::say(const QString &line) const
{
    const QString text = QStringLiteral("IMAP mail: ") + line;
    if (log)
        log(text);
    else
        std::fprintf(stderr, "orvanta-local-service: %s\n", qPrintable(text));
}

} // namespace orvanta::localservice

#pragma once

#include "localservice/LocalServiceState.h"

#include "imapkit/Error.h"
#include "imapkit/FolderInfo.h"
#include "imapkit/Message.h"
#include "imapkit/SessionConfiguration.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace imapkit {
class Session;
} // namespace imapkit

namespace orvanta::localservice {

// Watches the folders of a user's IMAP-style account on its server and gives
// every message that comes after the ones the state's threads name a thread of
// its own, as the seed builds them: a history record with the new thread,
// announced ("HistoryUpdated"), then a "Notification" frame of it.
//
// A pass selects each folder and fetches the UIDs past the last one taken;
// poll() runs one (a pass already running runs once more after it), and
// start(interval) runs one at every tick of a timer. Received mail is hostile:
// what cannot be read of a message is left out of its thread (a message whose
// header cannot be read gets one with no sender and "(unreadable message)"),
// its text is cleaned of control characters and cut to a length a row shows.
// A message is taken once; a pass that cannot reach the server logs why and
// the next one tries again from where it was.
//
// Lives on the thread that made it; the kit's completions come back to it.
class ImapMailWatcher : public QObject {
public:
    struct Folder {
        QString name; // on the server, "INBOX"
        QString box; // the thread's box, "inbox"
        bool sent = false; // the user's own mail
    };
    // The folders the demo's IMAP-style mail is placed in, with their boxes.
    static std::vector<Folder> demoFolders();

    // The user's account whose mail the server holds; the configuration says
    // how to reach it (its executor is set here).
    ImapMailWatcher(std::shared_ptr<LocalServiceState> state, QString userId, QString accountId,
        imapkit::SessionConfiguration configuration, std::vector<Folder> folders = demoFolders(),
        QObject *parent = nullptr);
    ~ImapMailWatcher() override;

    // The account of the user whose IMAP settings name this port; none when
    // the user has none.
    static std::optional<QString> imapAccount(LocalServiceState &state, const QString &userId);

    // One pass now.
    void poll();
    // A pass at every interval, the first at once.
    void start(std::chrono::milliseconds interval);

    // Passes ended so far, and threads added.
    int passes() const { return m_passes; }
    int added() const { return m_added; }

    // Where the log lines go; stderr unless replaced. Never a password or a
    // message's text.
    std::function<void(const QString &line)> log;

    // The longest subject, address and snippet a thread keeps, in characters.
    static constexpr qsizetype subjectLimit = 1000;
    static constexpr qsizetype addressLimit = 400;
    static constexpr qsizetype snippetLimit = 120;
    // The most addresses a recipient list keeps.
    static constexpr qsizetype recipientLimit = 100;

private:
    struct Watched {
        Folder folder;
        std::uint32_t uidValidity = 0; // 0: not known yet
        std::uint32_t lastUid = 0; // the last UID taken
    };

    void beginPass();
    void selectNext();
    void selected(const imapkit::FolderInfo &info);
    void fetchNew(std::vector<std::uint32_t> uids);
    // One at a time; whole: with its structure.
    void fetchAlone(std::vector<std::uint32_t> uids, bool whole = true);
    void takeNext();
    void render(const imapkit::Message &message);
    void record(std::optional<imapkit::Message> message, std::uint32_t uid, const QString &snippet);
    void endPass();
    void failPass(const QString &what, const imapkit::Error &error);
    void say(const QString &line) const;

    std::shared_ptr<LocalServiceState> m_state;
    const QString m_userId;
    const QString m_accountId;
    std::vector<Watched> m_folders;
    std::unique_ptr<imapkit::Session> m_session;
    QTimer m_timer;
    bool m_running = false;
    bool m_again = false;
    std::size_t m_current = 0; // the folder of the running pass
    // What the pass takes of the current folder, in UID order: a message
    // fetched, or only its UID when it could not be read.
    std::vector<std::pair<std::uint32_t, std::optional<imapkit::Message>>> m_pending;
    QString m_lastFailure; // logged once until a pass succeeds
    int m_passes = 0;
    int m_added = 0;
};

} // namespace orvanta::localservice

#pragma once

#include "Mail/Providers/IMAPSession.h"
#include "Mail/Records/Thread.h"

#include "support/ServiceDouble.h"

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace orvanta {
class IMAPAccountProvider;
class ThreadStore;
} // namespace orvanta

namespace orvanta::test {

class ScriptedIMAPSession;
class TestCoreConfiguration;

// What the IMAP provider makes of threads in a mailbox both the scripted
// session and the private Dovecot hold: INBOX with the fixtures (UID 1 "Plain
// text" ... 5 "Latin-1 body"), UID 2 seen and UID 4 seen and flagged;
// "Entwürfe" holding a copy of UID 5 as its UID 1; no folder "Nowhere" and no
// UID 999 in INBOX. Each case is one stored thread of the IMAP mailbox
// "box1"; all of them go through one pass of the provider.
struct IMAPProviderCase {
    const char *name;
    QString thread;
    // The thread's message summaries (JSON array).
    const char *messages;
    // What is stored after the pass: "deleted", or each summary in order as
    // "id" or "id=subject" when its message was read, then " read" and
    // " starred" as the summary has them, joined by "; ".
    QString stored;
};
const std::vector<IMAPProviderCase> &imapProviderCases();

// Gives a scripted session the mailbox above. Unless atOnce, checks take
// time and a message's later places answer sooner than its earlier ones, so
// the order of answers is not the order listed.
void scriptIMAPProviderMailbox(ScriptedIMAPSession &session, bool atOnce = false);

// A signed-in user with the IMAP mailbox "box1", the cases' threads and the
// given ones in the store file, a thread store of its own, the service double
// taking repairs, and the provider of "box1" over the session the pool hands
// out.
class IMAPProviderRun {
public:
    IMAPProviderRun(TestCoreConfiguration &configuration, std::shared_ptr<IMAPSession> session,
        const std::vector<Thread> &more = {});
    ~IMAPProviderRun();

    // One pass to its end: single(), then waiting (calling poll while
    // waiting, to move time on) until the provider stops running. False
    // when it did not stop.
    bool pass(const std::function<void()> &poll = {});
    // Each case's thread as stored now, in IMAPProviderCase::stored's form.
    QMap<QString, QString> stored() const;
    // The threads the service was asked to repair, in order.
    QStringList repairs() const;
    // Waits until at least count repairs arrived (they go out after the pass
    // ends) and gives their threads sorted; fewer when they did not come.
    QStringList sortedRepairs(int count) const;

    const std::shared_ptr<IMAPAccountProvider> &provider() const { return m_provider; }

private:
    ServiceDouble m_service;
    std::shared_ptr<ThreadStore> m_threads;
    std::shared_ptr<IMAPAccountProvider> m_provider;
};

} // namespace orvanta::test

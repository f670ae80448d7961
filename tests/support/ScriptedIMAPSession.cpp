/*
 * Plays back scripted answers to IMAP fetches and logs what the caller did with them. The answer
 * and fail methods store a script under its place; a fetch looks it up, and play() turns it into a
 * stream whose steps run on the MailSync queue. Scripts must be set before the fetch is called,
 * since the lookup happens then and not on subscription. One mutex guards the scripts and another
 * the log, and the two are not held together.
 */
#include "support/ScriptedIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Scheduler.h"

#include <atomic>

namespace orvanta::test {

void ScriptedIMAPSession::answerFlags(
    const QString &folder, quint32 uid, std::optional<std::pair<bool, bool>> readStarred, Duration delay)
{
    std::lock_guard lock(m_mutex);
    // Absent flags still make one value, an empty one, so the stream delivers it and completes;
    // failFlags stores no value at all. Scripting the same place again replaces the earlier
    // answer, whichever method set it.
    m_flags.insert(place(folder, uid), { { readStarred }, std::nullopt, delay });
}

void ScriptedIMAPSession::failFlags(const QString &folder, quint32 uid, const Error &error, Duration delay)
{
    std::lock_guard lock(m_mutex);
    m_flags.insert(place(folder, uid), { {}, error, delay });
}

void ScriptedIMAPSession::answerMessage(
    const QString &folder, quint32 uid, std::shared_ptr<IMAPMessage> message, Duration delay)
{
    std::lock_guard lock(m_mutex);
    // A null message is likewise delivered as a value, not treated as a missing script.
    m_messages.insert(place(folder, uid), { { std::move(message) }, std::nullopt, delay });
}

void ScriptedIMAPSession::failMessage(const QString &folder, quint32 uid, const Error &error, Duration delay)
{
    std::lock_guard lock(m_mutex);
    m_messages.insert(place(folder, uid), { {}, error, delay });
}

void ScriptedIMAPSession::answerDownload(const QString &folder, quint32 uid, const QString &partId,
    QList<APIDownload> events, std::optional<Error> error, Duration delay)
{
    std::lock_guard lock(m_mutex);
    // The part id extends the place, so part 2 of UID 7 in INBOX is stored under "INBOX#7#2".
    m_downloads.insert(place(folder, uid) + QLatin1Char('#') + partId, { std::move(events), std::move(error), delay });
}

QStringList ScriptedIMAPSession::calls() const
{
    std::lock_guard lock(m_log->mutex);
    return m_log->calls;
}

QStringList ScriptedIMAPSession::cancellations() const
{
    std::lock_guard lock(m_log->mutex);
    return m_log->cancellations;
}

// Logs the call at once, even if nobody subscribes, and returns a stream that replays the answer
// for each subscription. The answer is captured by value, so scripting the place again does not
// change a stream already returned.
template<class T> Observable<T> ScriptedIMAPSession::play(const QString &call, std::optional<Answer<T>> answer) const
{
    {
        std::lock_guard lock(m_log->mutex);
        m_log->calls.append(call);
    }
    // The stream holds the log itself, not the session, so a disposal after the session is gone
    // can still be recorded.
    const std::shared_ptr<Log> log = m_log;
    return Observable<T>::create([log, call, answer](const Observer<T> &observer) -> Disposable {
        // Shared by the final step and the disposal, to tell a finished stream from a cancelled
        // one.
        const auto ended = std::make_shared<std::atomic<bool>>(false);
        const CompositeDisposable timers;
        // Without a script no step is scheduled, so the stream stays silent until it is disposed.
        if (answer) {
            const Scheduler queue = Scheduler::serial(Queue::MailSync);
            // Without a delay on the queue at once, in order; else each step
            // after the delay on the time source.
            Duration at = Duration::zero();
            // Delays add up because all steps are scheduled at subscription. With a delay of 10 ms
            // and two values, the values come at 10 and 20 ms and the end at 30 ms.
            const auto step = [&](std::function<void()> action) {
                at += answer->delay;
                if (answer->delay == Duration::zero())
                    queue.schedule(std::move(action));
                else
                    timers.add(queue.scheduleAfter(at, std::move(action)));
            };
            for (const T &value : answer->values)
                step([observer, value] { observer.onNext(value); });
            step([observer, ended, error = answer->error] {
                // Set before the observer is told, so that a disposal made in response to the end
                // is not logged as a cancellation.
                ended->store(true);
                if (error)
                    observer.onError(*error);
                else
                    observer.onCompleted();
            });
        }
        return Disposable::create([log, call, ended, timers] {
            // Pending delayed steps are dropped first, whether or not the disposal counts as a
            // cancellation.
            timers.dispose();
            if (ended->load())
                return;
            std::lock_guard lock(log->mutex);
            log->cancellations.append(QStringLiteral("cancel ") + call);
        });
    });
}

Observable<std::optional<IMAPLocationRequest>> ScriptedIMAPSession::fetchFlags(
    const QString &folder, quint32 uid, const ThreadMessage &message)
{
    // Stays empty when the place has no script, which play() treats as never answering. The script
    // is copied out so that the lock is released before play() runs.
    std::optional<Answer<std::optional<std::pair<bool, bool>>>> answer;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_flags.constFind(place(folder, uid)); found != m_flags.cend())
            answer = *found;
    }
    return play(QStringLiteral("fetchFlags %1 %2").arg(folder).arg(uid), answer)
        .map([folder, uid, message](const std::optional<std::pair<bool, bool>> &flags) {
            // Empty flags become an empty result. Otherwise the caller's message comes back with
            // only its read and starred marks replaced, along with the folder and UID asked for.
            if (!flags)
                return std::optional<IMAPLocationRequest>();
            ThreadMessage copy = message;
            copy.read = flags->first;
            copy.starred = flags->second;
            return std::optional<IMAPLocationRequest>(IMAPLocationRequest { folder, uid, copy });
        });
}

Observable<std::shared_ptr<IMAPMessage>> ScriptedIMAPSession::fetchMessage(
    const QString &folder, quint32 uid, const ThreadMessage &)
{
    std::optional<Answer<std::shared_ptr<IMAPMessage>>> answer;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_messages.constFind(place(folder, uid)); found != m_messages.cend())
            answer = *found;
    }
    return play(QStringLiteral("fetchMessage %1 %2").arg(folder).arg(uid), answer);
}

Observable<APIDownload> ScriptedIMAPSession::fetchAttachment(
    const QString &folder, quint32 uid, const ThreadMessage &, const ThreadMessageAttachment &attachment)
{
    std::optional<Answer<APIDownload>> answer;
    {
        std::lock_guard lock(m_mutex);
        // Must be built the same way as in answerDownload, or the script is not found.
        const QString key = place(folder, uid) + QLatin1Char('#') + attachment.id;
        if (const auto found = m_downloads.constFind(key); found != m_downloads.cend())
            answer = *found;
    }
    return play(QStringLiteral("fetchAttachment %1 %2 %3").arg(folder).arg(uid).arg(attachment.id), answer);
}

Observable<APIDownload> ScriptedIMAPSession::fetchPart(
    const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment)
{
    std::optional<Answer<APIDownload>> answer;
    {
        std::lock_guard lock(m_mutex);
        // The same key as in fetchAttachment, so one script serves both methods. The encoding
        // plays no part in the lookup and shows only in the logged call.
        const QString key = place(folder, uid) + QLatin1Char('#') + attachment.id;
        if (const auto found = m_downloads.constFind(key); found != m_downloads.cend())
            answer = *found;
    }
    return play(QStringLiteral("fetchPart %1 %2 %3 %4").arg(folder).arg(uid).arg(encoding, attachment.id), answer);
}

} // namespace orvanta::test

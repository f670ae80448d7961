#pragma once

#include "Base/Runtime/Sync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailSearchAction.h"
#include "Observables/PublishSubject.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace orvanta {

class MessageStore;
class RealTime;
class ThreadStore;

// One running search of a thread list. Every non-empty text written to
// query() searches the local store at once (the matches, with lastQuery
// written back, are published by the thread store as a batch, unless the
// text changed meanwhile) and, 0.5 s after the typing stops, the service:
// a realtime search while the realtime socket is connected (the threads come
// later as searchResult events under the tag it returned), a plain search
// otherwise (published here as one batch, in the service's order). A
// debounce that fires while the text is empty starts no service search.
//
// Realtime results are taken only for a tag this search started for the
// current text; a stored thread only learns the query (published here when
// it is resolved), a new one is stored as received with it, and the message
// store's pass runs to fetch their content. Results pushed before the reply
// that brings their tag are held (at most maxHeldResults) until that reply.
//
// Work runs on the MailSearch queue; plain results and tags are taken where
// the thread store delivers them (the Sync queue). query, mailbox and the
// tags are guarded by one lock, so the owner may write them from its thread.
// Failures end one search silently. A search's subscription is held only
// while it runs: cancel() ends the running ones. Make it with create().
class MailSearch : public Sync<MailSearchAction>, public std::enable_shared_from_this<MailSearch> {
public:
    static constexpr std::size_t maxHeldResults = 500;

    struct Dependencies {
        std::shared_ptr<ThreadStore> threads;
        RealTime *realtime = nullptr;
        MessageStore *messageStore = nullptr;

        // The process-wide thread store, realtime client and message store.
        static Dependencies standard();
    };

    static std::shared_ptr<MailSearch> create(Dependencies dependencies = Dependencies::standard());

    QString query() const;
    // Starts the searches of a non-empty text; the empty text starts none and
    // clears nothing.
    void setQuery(const QString &query);
    std::optional<MailBox> mailbox() const;
    // Limits the searches to the box's account; written before query.
    void setMailbox(std::optional<MailBox> mailbox);
    // Every realtime tag started, with the text it was started for.
    QMap<QString, QString> tags() const;
    // How many searches (local or service) are running, their subscriptions
    // held for cancel().
    std::size_t runningSearchCount() const;

    void cancel() override;

    // Public for makeSync(); use create().
    explicit MailSearch(Dependencies dependencies);

private:
    // Subscribes through subscribe, which is handed the call that reports
    // the end (error or completion), and holds the subscription until then.
    void hold(const std::function<Disposable(std::function<void()> ended)> &subscribe);
    void release(quint64 key);
    void start();
    void serviceSearch();
    void recordTag(const QString &tag, const QString &query);
    void endRealTimeReply();
    void handleResult(const QJsonObject &payload);
    void handleTaggedResult(const QJsonObject &thread, const QString &tag);

    Dependencies m_dependencies;
    PublishSubject<QString> m_networkSearchStream;
    mutable std::mutex m_mutex;
    QString m_query;
    std::optional<MailBox> m_mailbox;
    QMap<QString, QString> m_tags;
    // Realtime searches whose tag has not come yet, and the results that
    // arrived meanwhile under tags not yet known.
    int m_outstandingReplies = 0;
    std::vector<std::pair<QString, QJsonObject>> m_held;
    // The running searches by key; a key in m_endedEarly ended before its
    // subscription was held.
    quint64 m_nextKey = 0;
    std::map<quint64, Disposable> m_running;
    std::set<quint64> m_endedEarly;
};

} // namespace orvanta

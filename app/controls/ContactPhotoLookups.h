#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

class ContactStore;

// Looks up the photo addresses of senders' computed contacts off the main
// thread for the rows of a list. What the rows ask for in one turn of the
// main thread goes to the pool as one task and comes back as one answer:
// scrolling configures a screenful of rows at once, and a pool round trip
// per row was most of a row's configure. An asker that asks again before its
// request left replaces it, so only the item it shows last is looked up.
// Main thread only.
class ContactPhotoLookups {
public:
    using Pool = void (*)(std::function<void()>);
    using Answer = std::function<void(const std::optional<QString> &photo)>;

    // Lookups run on the pool given (the lookup may write the computed contact).
    explicit ContactPhotoLookups(Pool pool);
    ContactPhotoLookups(const ContactPhotoLookups &) = delete;
    ContactPhotoLookups &operator=(const ContactPhotoLookups &) = delete;

    // Answered on the main thread, later, while the asker exists. False when
    // it replaced the asker's request not yet sent: that one is never
    // answered. The store outlives the lookup.
    bool ask(const QObject *asker, ContactStore &store, const QString &email, Answer answer);

private:
    struct Request {
        QPointer<const QObject> asker;
        ContactStore *store = nullptr;
        QString email;
        Answer answer;
    };
    void send();

    Pool m_pool;
    std::vector<Request> m_waiting;
    // Each asker's place in m_waiting.
    QHash<const QObject *, size_t> m_places;
};

} // namespace orvanta

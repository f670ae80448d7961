#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace orvanta {

// What a resource sync engine found, published for its resource store. The
// engine never writes its records itself.
//
// | case                 | payload   | published                                           |
// |----------------------|-----------|-----------------------------------------------------|
// | full                 | team      | before a fresh full pass starts from the newest end  |
// | new_                 | record    | each new record of an incremental pass; get and save |
// | newBatch             | records   | each page of a full pass                             |
// | deleted              | id        | a deletion confirmed by the service or its history   |
// | incrementalSync      |           | when a pass is requested and one is chosen           |
// | completedIncremental |           | an incremental pass has brought everything           |
// | completedFull        |           | a full pass has walked the whole collection          |
template<class T> class APISyncAction {
public:
    enum class Case { full, new_, newBatch, deleted, incrementalSync, completedIncremental, completedFull };

    static APISyncAction full(std::optional<QString> team) { return APISyncAction(Case::full, std::move(team)); }
    static APISyncAction new_(T record) { return APISyncAction(Case::new_, std::move(record)); }
    static APISyncAction newBatch(QList<T> records) { return APISyncAction(Case::newBatch, std::move(records)); }
    static APISyncAction deleted(QString id) { return APISyncAction(Case::deleted, std::move(id)); }
    static APISyncAction incrementalSync() { return APISyncAction(Case::incrementalSync, std::monostate()); }
    static APISyncAction completedIncremental() { return APISyncAction(Case::completedIncremental, std::monostate()); }
    static APISyncAction completedFull() { return APISyncAction(Case::completedFull, std::monostate()); }

    Case kind() const { return m_case; }
    // The payload of the case; asking another case for it is a programming error.
    const std::optional<QString> &team() const { return std::get<std::optional<QString>>(m_payload); }
    const T &record() const { return std::get<T>(m_payload); }
    const QList<T> &records() const { return std::get<QList<T>>(m_payload); }
    const QString &id() const { return std::get<QString>(m_payload); }

private:
    using Payload = std::variant<std::monostate, std::optional<QString>, T, QList<T>, QString>;
    APISyncAction(Case kind, Payload payload)
        : m_case(kind)
        , m_payload(std::move(payload))
    {
    }

    Case m_case;
    Payload m_payload;
};

// The version an engine reports; request paths take theirs as a number.
enum class APISyncVersion { one, two };

} // namespace orvanta

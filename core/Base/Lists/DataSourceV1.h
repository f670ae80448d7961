#pragma once

#include "Base/Dispatch/Dispatch.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Publisher.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// The older, simpler list model: a plain array its holder edits directly, read
// as a forward collection, and a publisher whose events always reach the
// subscribers later, on the main thread.
//
// emit(event), from any thread, returns at once and never delivers inside the
// call; each call posts its own task to the main thread, so events from one
// thread arrive in the order emitted, to the subscribers of the moment the
// task runs. A pending task holds the object, so an object whose last outside
// reference goes is released only after its events are delivered; forever()
// is disposed first on release.
//
// data() has no lock: a holder that shares the object between threads
// serialises its own access. Every read of the collection goes through data(),
// so a subclass that overrides it changes what the collection shows.
template<class Item, class Event>
class DataSourceV1 : public Publisher<Event>, public std::enable_shared_from_this<DataSourceV1<Item, Event>> {
public:
    static std::shared_ptr<DataSourceV1> create() { return std::shared_ptr<DataSourceV1>(new DataSourceV1()); }

    ~DataSourceV1() override { m_forever.dispose(); }

    void emit(const Event &event) override
    {
        auto cell = std::make_shared<Event>(event);
        orvanta::main([self = this->shared_from_this(), cell = std::move(cell)] { self->deliver(*cell); });
    }

    virtual const std::vector<Item> &data() const { return m_data; }
    virtual void setData(std::vector<Item> data) { m_data = std::move(data); }

    const CompositeDisposable &forever() const { return m_forever; }

    qint64 startIndex() const { return 0; }
    qint64 endIndex() const { return qint64(data().size()); }
    qint64 count() const { return endIndex(); }
    bool isEmpty() const { return endIndex() == 0; }
    qint64 indexAfter(qint64 position) const { return position + 1; }
    // A position outside 0 to endIndex() - 1 stops the program.
    const Item &operator[](qint64 position) const
    {
        const std::vector<Item> &items = data();
        if (position < 0 || position >= qint64(items.size()))
            qFatal("DataSourceV1: position %lld outside the %lld items", static_cast<long long>(position),
                static_cast<long long>(items.size()));
        return items[std::size_t(position)];
    }

    // Reads data() afresh at every step: items appended meanwhile are visited,
    // and an iterator at the end yields again once data() grows. Keeps the
    // object alive.
    class Iterator {
    public:
        std::optional<Item> next()
        {
            if (m_counter >= qint64(m_list->data().size()))
                return std::nullopt;
            return (*m_list)[m_counter++];
        }

    private:
        friend class DataSourceV1;
        explicit Iterator(std::shared_ptr<const DataSourceV1> list)
            : m_list(std::move(list))
        {
        }
        std::shared_ptr<const DataSourceV1> m_list;
        qint64 m_counter = 0;
    };
    Iterator makeIterator() const { return Iterator(this->shared_from_this()); }

protected:
    DataSourceV1() = default;

private:
    void deliver(const Event &event) { Publisher<Event>::emit(event); }

    std::vector<Item> m_data;
    CompositeDisposable m_forever;
};

} // namespace orvanta

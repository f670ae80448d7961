#pragma once

#include "Base/Lists/DataSourceDelegate.h"
#include "Base/Lists/KeyedRows.h"
#include "Base/Lists/ListOwnership.h"
#include "Observables/CompositeDisposable.h"

#include <QString>

#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// An item a DataSource can hold: `==` says whether a new value may take the
// stored one's place without moving, `<` orders the rows, and identifier() is
// the row's key (two items with one key are one row).
template<class T>
concept DataSourceItem = std::copyable<T> && requires(const T &a, const T &b)
{
    {
        a == b
        } -> std::convertible_to<bool>;
    {
        a < b
        } -> std::convertible_to<bool>;
    {
        a.identifier()
        } -> std::convertible_to<QString>;
};

// The keyed, ordered list model every list screen binds to: rows in ascending
// order, found by identifier, at most one placeholder row (empty()), a mode,
// and one weakly held delegate told of every changed row.
//
// Change reports, made synchronously after the change and before the next,
// each to the delegate as it is at that moment (a vanished delegate skips the
// report; the change stands):
// - update(item): the placeholder's removal first when it is taken out; then
//   inserted [pos] for a new row, updated [old] for a row replaced in place
//   (an == value, or one that sorts to its old place), or removed [old] then
//   inserted [pos] for a row that moves.
// - remove(identifier): removed [old], then the placeholder re-evaluated
//   (unless the placeholder itself was removed).
// - clear(): removed [0 ... n-1] in one report; nothing when already empty.
// - update(items, append = true): one inserted report (rows appended at the
//   end), one updated report (known rows replaced where they stand), both made
//   even when empty; then the placeholder re-evaluated. append = false: each
//   item as update(item).
// - setEmpty(placeholder): the placeholder re-evaluated: shown when the list
//   is empty, taken out when none is set.
//
// Threads: the list belongs to the thread that made it (the main thread for
// every list the application shows), takes no lock and dispatches nothing;
// every entry point checks the thread, and a change made from inside a report
// stops the program.
//
// Lifetime: held by std::shared_ptr; an iterator keeps its list alive. On
// release forever() is disposed before anything else. A concrete list files
// its store subscriptions there capturing the list weakly; a capture is strong
// only where the work must hold the list (the concrete list's contract says
// where).
//
// Creation: a concrete list's create() makes the object and then runs its
// creation steps, calling its own set(mode) with the initial mode last, so the
// first load starts with the delegate in place.
template<DataSourceItem Item, class Mode>
class DataSource : public std::enable_shared_from_this<DataSource<Item, Mode>> {
public:
    static std::shared_ptr<DataSource> create(Mode mode, std::weak_ptr<DataSourceDelegate> delegate = {})
    {
        std::shared_ptr<DataSource> list(new DataSource(std::move(mode), std::move(delegate)));
        list->set(list->mode());
        return list;
    }

    virtual ~DataSource() { m_forever.dispose(); }
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    Mode mode() const
    {
        m_owner.checkThread();
        return m_mode;
    }
    // Stores the mode and clears the list; concrete lists reload instead.
    virtual void set(const Mode &mode)
    {
        m_owner.checkChange();
        m_mode = mode;
        clear();
    }

    std::shared_ptr<DataSourceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<DataSourceDelegate> delegate)
    {
        m_owner.checkThread();
        m_delegate = std::move(delegate);
    }

    // The subscriptions that end with the list.
    const CompositeDisposable &forever() const { return m_forever; }

    // The placeholder shown while the list has nothing else, and the key under
    // which it was last put in (which may outlive the row).
    const std::optional<Item> &empty() const
    {
        m_owner.checkThread();
        return m_empty;
    }
    void setEmpty(std::optional<Item> placeholder)
    {
        m_owner.checkChange();
        m_empty = std::move(placeholder);
        updateEmptyState(false);
    }
    const std::optional<QString> &emptyIdentifier() const
    {
        m_owner.checkThread();
        return m_emptyIdentifier;
    }

    // Collection access, positions 0 to endIndex() - 1. A position outside
    // them stops the program.
    qint64 startIndex() const { return 0; }
    qint64 endIndex() const
    {
        m_owner.checkThread();
        return m_rows.size();
    }
    qint64 count() const { return endIndex(); }
    bool isEmpty() const { return endIndex() == 0; }
    qint64 indexAfter(qint64 position) const { return position + 1; }
    // Valid until the next change of the list.
    const Item &operator[](qint64 position) const
    {
        m_owner.checkThread();
        m_owner.checkPosition(position, m_rows.size());
        return m_rows.at(position);
    }
    // The row of identifier, or none.
    std::optional<qint64> position(const QString &identifier) const
    {
        m_owner.checkThread();
        return m_rows.position(identifier);
    }

    // Reads the list as it is at each step: rows appended meanwhile are
    // visited, a list that shrank to the counter ends it, and an iterator at
    // the end yields again if the list grows. Keeps the list alive.
    class Iterator {
    public:
        std::optional<Item> next()
        {
            if (m_counter >= m_list->endIndex())
                return std::nullopt;
            return (*m_list)[m_counter++];
        }

    private:
        friend class DataSource;
        explicit Iterator(std::shared_ptr<const DataSource> list)
            : m_list(std::move(list))
        {
        }
        std::shared_ptr<const DataSource> m_list;
        qint64 m_counter = 0;
    };
    Iterator makeIterator() const { return Iterator(this->shared_from_this()); }

    // For range-for and the standard algorithms: a position into the live list.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item *;
        using reference = const Item &;

        const_iterator() = default;
        reference operator*() const { return (*m_list)[m_position]; }
        pointer operator->() const { return &(*m_list)[m_position]; }
        const_iterator &operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_position;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_position == other.m_position; }

    private:
        friend class DataSource;
        const_iterator(const DataSource *list, qint64 position)
            : m_list(list)
            , m_position(position)
        {
        }
        const DataSource *m_list = nullptr;
        qint64 m_position = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, endIndex()); }

protected:
    // The first step of creation; create() (or a concrete list's) then runs
    // set(mode) once the object is whole.
    DataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, const char *listName = "DataSource")
        : m_owner(listName)
        , m_mode(std::move(mode))
        , m_delegate(std::move(delegate))
    {
    }

    void update(const Item &item)
    {
        m_owner.checkChange();
        const QString id = item.identifier();
        if (m_emptyIdentifier && *m_emptyIdentifier != id) {
            const QString placeholder = *m_emptyIdentifier;
            remove(placeholder);
            m_emptyIdentifier.reset();
        }

        typename KeyedRows<Item>::Entry *const entry = m_rows.find(id);
        std::optional<qint64> old;
        if (entry) {
            old = m_rows.positionOf(entry);
            if (m_rows.at(*old) == item) {
                m_rows.replace(*old, item);
                report(&DataSourceDelegate::dataSourceWithUpdated, *old);
                return;
            }
            // Out of the rows until placed again; a report made meanwhile
            // finds no position for it.
            m_rows.takeOut(entry, *old);
        }
        const auto place = [&](qint64 position) {
            if (entry)
                m_rows.putBack(position, entry, item);
            else
                m_rows.insert(position, id, item);
        };
        if (m_rows.size() == 0) {
            if (old)
                report(&DataSourceDelegate::dataSourceWithRemoved, *old);
            place(0);
            report(&DataSourceDelegate::dataSourceWithInserted, 0);
            return;
        }
        const qint64 pos = m_rows.lowerBound([&item](const Item &row) { return row < item; });
        if (old && pos != *old)
            report(&DataSourceDelegate::dataSourceWithRemoved, *old);
        place(pos);
        if (old && pos == *old)
            report(&DataSourceDelegate::dataSourceWithUpdated, *old);
        else
            report(&DataSourceDelegate::dataSourceWithInserted, pos);
    }

    void update(const std::vector<Item> &items, bool append)
    {
        m_owner.checkChange();
        if (!append) {
            for (const Item &item : items)
                update(item);
            return;
        }
        std::vector<qint64> inserted;
        std::vector<qint64> updated;
        for (const Item &item : items) {
            const QString id = item.identifier();
            if (const auto *known = m_rows.find(id)) {
                const qint64 position = m_rows.positionOf(known);
                m_rows.replace(position, item);
                updated.push_back(position);
            } else {
                inserted.push_back(m_rows.size());
                m_rows.insert(m_rows.size(), id, item);
            }
        }
        report(&DataSourceDelegate::dataSourceWithInserted, std::move(inserted));
        report(&DataSourceDelegate::dataSourceWithUpdated, std::move(updated));
        updateEmptyState(false);
    }

    void remove(const QString &identifier)
    {
        m_owner.checkChange();
        const std::optional<qint64> old = m_rows.remove(identifier);
        if (!old)
            return;
        report(&DataSourceDelegate::dataSourceWithRemoved, *old);
        if (!m_emptyIdentifier || *m_emptyIdentifier != identifier)
            updateEmptyState(false);
    }

    // Leaves the placeholder and its recorded key as they are.
    void clear()
    {
        m_owner.checkChange();
        const qint64 count = m_rows.size();
        if (count == 0)
            return;
        std::vector<qint64> positions(static_cast<std::size_t>(count));
        for (qint64 position = 0; position < count; ++position)
            positions[static_cast<std::size_t>(position)] = position;
        m_rows.clear();
        report(&DataSourceDelegate::dataSourceWithRemoved, std::move(positions));
    }

private:
    void updateEmptyState(bool takeOutOnly)
    {
        if (takeOutOnly || !m_empty) {
            if (m_emptyIdentifier) {
                const QString placeholder = *m_emptyIdentifier;
                remove(placeholder);
                if (takeOutOnly)
                    m_emptyIdentifier.reset();
            }
            return;
        }
        const qint64 count = m_rows.size();
        const QString wanted = m_empty->identifier();
        if (!m_emptyIdentifier) {
            if (count >= 1)
                return;
        } else {
            const QString shown = *m_emptyIdentifier;
            if (count >= 2 || (count == 1 && wanted == shown))
                return;
            if (count == 1) {
                // The one row is taken for the former placeholder and replaced.
                remove(shown);
                m_emptyIdentifier.reset();
            }
        }
        m_emptyIdentifier = wanted;
        const Item placeholder = *m_empty;
        update(placeholder);
    }

    void report(void (DataSourceDelegate::*kind)(const std::vector<qint64> &), std::vector<qint64> positions)
    {
        if (const std::shared_ptr<DataSourceDelegate> receiver = m_delegate.lock()) {
            const ListOwnership::Report reporting(m_owner);
            ((*receiver).*kind)(positions);
        }
    }
    // One row's report: its vector is made only when someone listens.
    void report(void (DataSourceDelegate::*kind)(const std::vector<qint64> &), qint64 position)
    {
        if (m_delegate.expired())
            return;
        report(kind, std::vector<qint64> { position });
    }

    mutable ListOwnership m_owner;
    KeyedRows<Item> m_rows;
    std::optional<Item> m_empty;
    std::optional<QString> m_emptyIdentifier;
    Mode m_mode;
    std::weak_ptr<DataSourceDelegate> m_delegate;
    CompositeDisposable m_forever;
};

} // namespace orvanta

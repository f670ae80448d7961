#pragma once

#include "Base/Lists/DataSource.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Tabs/TabsDataSourceItem.h"
#include "Tabs/TabsDataSourceMode.h"

#include <QHash>
#include <QMap>

#include <functional>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class List;
class ListStore;
class ListStoreAction;
class User;

// The model of the left sidebar: the inboxes, the fixed boxes, the two draft
// views, the "Lists" row and the user's lists nested by name, with counts.
//
// Rebuilds (update(), on the tabs queue): set(mode) clears every row at once
// and counts all tabs; collapsed leaves out spam. Account inboxes show only
// for a user with more than one account (those being deleted get none). The
// inbox counts follow the user's leftSideBarCount; read later, starred and
// follow-up count every thread; a list counts the unread threads of itself
// and every list below it, in one query. The list rows follow in a second
// block; a list shows when lists are not hidden and its parent row, if it has
// a parent, is open.
//
// Reactions, each keeping its subscription in forever():
// - thread store: the boxes a change touches are marked (main thread); 0.3 s
//   after the last marking event only they are recounted on the tabs queue;
//   a list below a closed row is not counted; a recounted list's ancestors are
//   recounted too and come back open. A cleared store rebuilds everything.
// - draft store: 1 s after the last event, drafts and send later recount.
// - list store: created shows the lists again when hidden, else puts in the
//   row and opens its parent's; updated puts the row back closed where it is
//   to be shown (never while lists are hidden); deleted takes it out;
//   updateError restores it closed (not while hidden).
// - user store: accountAdded rebuilds; 30 s after the last user record the
//   list rows whose title changed, or that are now to be shown, are put in.
// - preference store: 1 s after the last syncNeeded, a rebuild.
// toggleAllLists() flips and stores "hideLists" and republishes the list rows
// on the calling thread; toggleSublists(item) closes a row (taking out every
// row below it) or opens it (its children, counted on the user-initiated pool).
//
// Rows change only on the main thread, in posted blocks run in the order the
// work was done. Work off the main thread reads only a mutex-guarded copy of
// hideLists, the mode and the rows, refreshed on the main thread after each
// row change. Work handed to the tabs queue holds the list until its rows are
// posted; the last reference is always let go on the main thread.
class TabsDataSource : public DataSource<TabsDataSourceItem, TabsDataSourceMode> {
public:
    using Item = TabsDataSourceItem;
    using Mode = TabsDataSourceMode;

    // The stores the list follows; the process-wide ones where none is given.
    // The user and preference stores are always the process-wide ones.
    struct Stores {
        std::shared_ptr<ThreadStore> threads;
        DraftStore *drafts = nullptr;
        ListStore *lists = nullptr;
    };

    // The library must be configured first (the user defaults).
    static std::shared_ptr<TabsDataSource> create(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Stores stores);
    static std::shared_ptr<TabsDataSource> create(Mode mode, std::weak_ptr<DataSourceDelegate> delegate)
    {
        return create(mode, std::move(delegate), Stores {});
    }
    ~TabsDataSource() override;

    void set(const Mode &mode) override;
    void toggleAllLists();
    void toggleSublists(const Item &item);
    bool hideLists() const;

private:
    // What work off the main thread may read.
    struct Shared {
        bool hideLists = false;
        Mode mode = Mode::expanded;
        QHash<QString, Item> rows;
    };

    TabsDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Stores stores);
    std::shared_ptr<TabsDataSource> self();
    std::weak_ptr<TabsDataSource> weakSelf();
    Shared shared() const;
    void setHideLists(bool hide);

    // Row changes, on the main thread, keeping the shared copy current.
    using DataSource::update;
    void apply(const Item &item);
    void removeRow(const QString &identifier);
    // Hands a block to the main thread, holding the list.
    void post(std::function<void(TabsDataSource &)> block);

    void subscribeThreadStore();
    void subscribeDraftStore();
    void subscribeListStore();
    void subscribeUserStore();
    void subscribePreferenceStore();

    void scheduleUpdate();
    void update();
    void updateLists();
    bool shouldShow(const List &list, const Shared &state) const;
    static std::optional<Item> itemForList(const List &list, const Shared &state);
    void toggleExpanded(const Item &item, bool expanded);
    qint64 listCount(const List &list) const;
    Item listItem(const std::shared_ptr<List> &list) const;

    bool markBoxes(const ThreadStore::StoreAction &action);
    void mark(const MailBox &box);
    bool markThreadBox(const MailBox &box);
    void markEveryBox();
    void updateCountBoxes();
    void updateDraft();
    void handleListAction(const ListStoreAction &action);
    void refreshListRows(const std::shared_ptr<User> &user);

    const std::shared_ptr<ThreadStore> m_threads;
    DraftStore &m_drafts;
    ListStore &m_lists;
    // The boxes marked since the last recount, by compareCode(true); main
    // thread only.
    QMap<QString, MailBox> m_boxes;
    mutable std::mutex m_mutex;
    Shared m_shared;
};

} // namespace orvanta

#pragma once

#include "controls/ContactsMenuItem.h"
#include "controls/SidebarMenuViewController.h"

#include "Observables/CompositeDisposable.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

struct LibraryStores;

// The left sidebar's contacts menu, shown in the contacts section in place of
// the tab table: "All Contacts", the "Groups" header and every stored group
// by lower-cased name (code unit order, equal names by id). Choosing a row
// other than the header announces it on the state bus
// (contactMenuItemSelected) unless it is the one chosen already; the
// contacts screen shows it. The highlight follows the group store (a chosen
// group gone falls back to all contacts, announced) and groups chosen
// elsewhere (highlighted silently). Rows reload whenever an item changes by
// identifier, title or team, so a row never shows another group than it
// chooses. Both subscriptions live in forever and hold the menu weakly.
// Main thread only.
class ContactsMenuViewController : public SidebarMenuViewController {
public:
    explicit ContactsMenuViewController(const LibraryStores &stores);
    ~ContactsMenuViewController() override;

    // The rows afresh from the stored groups; the table reloads when they
    // differ from those shown.
    void updateItems();
    // Highlights the row of lastSelectedItem, or all contacts (chosen, and
    // announced) when it is gone.
    void restoreSelection();

    const std::vector<ContactsMenuItem> &items() const { return m_items; }
    const ContactsMenuItem &lastSelectedItem() const { return m_lastSelectedItem; }

    static constexpr double rowHeight = 30;
    static QString cellIdentifier() { return QStringLiteral("contactsMenuTableCellView"); }

protected:
    void viewDidLoad() override;

private:
    class Rows;
    friend class Rows;
    void setItems(std::vector<ContactsMenuItem> items);
    bool shouldSelectRow(int row);
    void subscribeContactGroupStore();
    void subscribeStateStore();
    // The store's change: the rows afresh, the highlight restored.
    void rebuild();
    bool isRenaming() const;
    void renamingEnded();

    const LibraryStores &m_stores;
    CompositeDisposable m_forever;
    std::shared_ptr<Rows> m_rows;
    ContactsMenuItem m_lastSelectedItem = ContactsMenuItem::all();
    std::vector<ContactsMenuItem> m_items;
    // What a row on screen shows of its item; kept apart from the items,
    // whose groups a rename changes in place.
    struct Shown {
        QString identifier;
        QString title;
        std::optional<QString> team;
        bool operator==(const Shown &) const = default;
    };
    static std::vector<Shown> shownOf(const std::vector<ContactsMenuItem> &items);
    std::vector<Shown> m_shown;
    bool m_rebuildPending = false;
};

} // namespace orvanta

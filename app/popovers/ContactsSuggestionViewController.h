#pragma once

#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"
#include "popovers/ContactItem.h"
#include "state/LibraryStores.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <vector>

namespace orvanta {

class ContactStore;
class DesignableView;
class RowPickOnPress;
class StateStore;

// Told which suggestion the user chose; the fields that own a suggestion
// list adopt it.
class ContactsSuggestionViewControllerDelegate {
public:
    virtual ~ContactsSuggestionViewControllerDelegate() = default;
    virtual void suggestedContactSelected(const SuggestedContact &contact) = 0;
    virtual void contactGroupSelected(const ContactGroup &group) = 0;
};

// The list of contacts and groups a recipients field offers under itself
// while the user types ("Main"/"contactsSuggestionViewController"): exactly
// the items its owner hands it, in that order, one 40 px "contactCell" row
// (ContactTableCellView) each. The owner searches, orders, sizes, drives the
// selection from its keys and closes the list; the table never takes the
// focus, so the owner's field keeps the keys.
//
// Choosing a row (shouldSelectRow; the table's click, a press in the popover,
// the owner's Return and Tab): a contact is announced on the state bus as
// contactEmailSelected (not forced), then handed to the delegate; a group
// goes to the delegate alone. A row outside the items does nothing. The
// items stay as they are and the list stays open.
//
// Main thread only.
class ContactsSuggestionViewController : public ViewController,
                                         public PopoverContentRules,
                                         private TableDataSource,
                                         private TableDelegate {
public:
    // Over the contact store its group rows count members in and the bus it
    // announces chosen contacts on; both outlive the controller.
    ContactsSuggestionViewController(ContactStore &contactStore, StateStore &states, QObject *parent = nullptr);
    ~ContactsSuggestionViewController() override;

    static QString storyboard() { return QStringLiteral("Main"); }
    static QString identifier() { return QStringLiteral("contactsSuggestionViewController"); }
    static QString cellIdentifier() { return QStringLiteral("contactCell"); }
    // Makes the controller known under its storyboard and identifier, made
    // with the stores the source gives when it is made. Each call registers
    // again, so the latest source is the one the maker asks.
    static void registerController(const LibraryStoresSource &stores);

    static constexpr double rowHeight = 40;

    const std::vector<ContactItem> &items() const { return m_items; }
    // The text the owner built the items for; the list never reads it.
    const QString &query() const { return m_query; }
    void setQuery(const QString &query) { m_query = query; }
    // Not owned; kept until replaced.
    ContactsSuggestionViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ContactsSuggestionViewControllerDelegate *delegate) { m_delegate = delegate; }

    // The view behind the table, the root of the list.
    DesignableView *backgroundView();
    // Every view put here gets the list's magenta background.
    void setBackgroundView(DesignableView *view);
    KitTableView *tableView();

    // Shows these items in place of the earlier ones.
    void update(std::vector<ContactItem> items);

    // Chooses the row (see above); true for a row within the items.
    bool shouldSelectRow(int row);

    // What a row says: a contact's name and address, or its address alone;
    // a group's name.
    static QString rowText(const ContactItem &item);

    // A press on a row chooses it at once, before the field's loss of the
    // focus can close the popover.
    bool pickOnMouseDown(QPoint inContent) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // The highlighted row shows: the keys move it.
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    ContactStore &m_contactStore;
    StateStore &m_states;
    std::vector<ContactItem> m_items;
    QString m_query;
    ContactsSuggestionViewControllerDelegate *m_delegate = nullptr;
    QPointer<DesignableView> m_backgroundView;
    // Cleared when the table goes, which may be before this controller.
    QPointer<KitTableView> m_table;
    // A child of the table, gone with it.
    RowPickOnPress *m_pressPicks = nullptr;
};

} // namespace orvanta

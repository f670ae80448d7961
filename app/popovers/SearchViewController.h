#pragma once

#include "Contacts/SuggestedContact.h"
#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <vector>

namespace orvanta {

class DesignableView;
class RowPickOnPress;

// Told the text of a picked row of the search drop-down.
class SearchViewControllerDelegate {
public:
    virtual ~SearchViewControllerDelegate() = default;
    virtual void searchCellWasSelected(const QString &text) = 0;
};

// The drop-down under the search field: row 0 offers to search for the typed
// text, row 1 is the header over the contacts, and each further row is one
// suggested contact. It shows rows and reports picks only; its owner fills
// it on each keystroke (contacts, which reloads, then query), moves the
// selection, and closes the popover after a pick.
//
// Picking (shouldSelectRow, also the owner's Return and a press in the
// popover): the header and rows left over from a longer list do nothing; a
// contact first emits contactEmailSelected (not forced) on the state bus,
// then hands its address to the delegate; the query row hands the query.
class SearchViewController : public ViewController,
                             public PopoverContentRules,
                             public TableDataSource,
                             public TableDelegate {
public:
    enum Row { queryRow = 0, headerRow = 1, firstContactRow = 2 };

    static constexpr double queryRowHeight = 50;
    static constexpr double headerRowHeight = 18;
    static constexpr double contactRowHeight = 40;

    explicit SearchViewController(QObject *parent = nullptr);
    ~SearchViewController() override;

    const std::vector<SuggestedContact> &contacts() const { return m_contacts; }
    // Reloads the table once the view is loaded; the query row shows the
    // query as it is at the end of the current turn.
    void setContacts(std::vector<SuggestedContact> contacts);
    const QString &query() const { return m_query; }
    // Stored only: the query row shows it at the next reload.
    void setQuery(const QString &query) { m_query = query; }
    // Not owned; the owner outlives the drop-down.
    SearchViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(SearchViewControllerDelegate *delegate) { m_delegate = delegate; }

    DesignableView *backgroundView();
    KitTableView *tableView();

    // The text the query row shows for a query.
    static QString queryRowText(const QString &query);

    int numberOfRows(KitTableView *table) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    bool pickOnMouseDown(QPoint inContent) override;

protected:
    QWidget *loadView() override;

private:
    std::vector<SuggestedContact> m_contacts;
    QString m_query;
    SearchViewControllerDelegate *m_delegate = nullptr;
    QPointer<DesignableView> m_backgroundView;
    QPointer<KitTableView> m_tableView;
    RowPickOnPress *m_pressPicks = nullptr;
    bool m_queryRowRefreshPending = false;
};

} // namespace orvanta

/*
 * Serves a KitTableView as both its data source and its delegate, from two stored values: the
 * contact list and the query. loadView builds the table; after that setContacts reloads it, and
 * the table calls back for row count, heights, row views and cells. A pick arrives at
 * shouldSelectRow, which reports the chosen text to the delegate. Presses take the route through
 * pickOnMouseDown and RowPickOnPress to the same method.
 */
#include "popovers/SearchViewController.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/RowPickOnPress.h"
#include "state/StateStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Each identifier stands for one cell class, because viewFor casts what makeView returns without
// checking it. The query and the header share TextCellView but not an identifier: a header cell
// keeps its small, bold, gray caption when reused.
const QString queryCellIdentifier = QStringLiteral("queryCell");
const QString contactHeaderCellIdentifier = QStringLiteral("contactHeaderCell");
const QString contactCellIdentifier = QStringLiteral("contactCell");

// A cell with one label, shown as plain text: the query is the user's own
// typing, but a label would still render it as markup.
class TextCellView : public KitCellView {
public:
    explicit TextCellView(QWidget *parent = nullptr)
        : KitCellView(parent)
        , m_label(new QLabel(this))
    {
        m_label->setTextFormat(Qt::PlainText);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 0, 14, 0);
        layout->addWidget(m_label);
    }
    QLabel *textField() const { return m_label; }

private:
    QLabel *m_label;
};

} // namespace

SearchViewController::SearchViewController(QObject *parent)
    : ViewController(parent)
{
}

SearchViewController::~SearchViewController()
{
    // The table holds this object as data source and delegate, so a table that is still alive has
    // to be detached. The QPointer is null when the table went first.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

QWidget *SearchViewController::loadView()
{
    m_backgroundView = new DesignableView;
    m_backgroundView->setBackgroundColor(ColorPalette::white());
    m_backgroundView->setCornerRadius(5);
    m_tableView = new KitTableView(m_backgroundView);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The owner keeps the keyboard in the search field and moves the selection.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_pressPicks = new RowPickOnPress(m_tableView);
    auto *layout = new QVBoxLayout(m_backgroundView);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->addWidget(m_tableView);
    // Shows contacts that were set before the view existed, since setContacts stops early without
    // a table.
    m_tableView->reloadData();
    return m_backgroundView;
}

DesignableView *SearchViewController::backgroundView()
{
    // Called for its effect: m_backgroundView is null until loadView has run.
    view();
    return m_backgroundView;
}

KitTableView *SearchViewController::tableView()
{
    view();
    return m_tableView;
}

void SearchViewController::setContacts(std::vector<SuggestedContact> contacts)
{
    m_contacts = std::move(contacts);
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    // The owner sets the query right after the contacts, in the same turn;
    // the table builds its rows at once, so the query row is made again on
    // the next turn to show it.
    if (m_queryRowRefreshPending)
        return;
    // Several calls in one turn share one queued refresh. The lambda clears the flag before
    // reloading, so a later call can queue again, and having this as context drops the refresh if
    // the controller is destroyed first.
    m_queryRowRefreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_queryRowRefreshPending = false;
            if (m_tableView)
                m_tableView->reloadRow(queryRow);
        },
        Qt::QueuedConnection);
}

QString SearchViewController::queryRowText(const QString &query)
{
    return QStringLiteral("Search for \"") + query + QLatin1Char('"');
}

int SearchViewController::numberOfRows(KitTableView *)
{
    // The query and header rows are there even without contacts: three contacts give five rows,
    // with the contacts in rows 2 to 4.
    return int(m_contacts.size()) + 2;
}

std::optional<double> SearchViewController::heightOfRow(KitTableView *, int row)
{
    if (row == queryRow)
        return queryRowHeight;
    if (row == headerRow)
        return headerRowHeight;
    return contactRowHeight;
}

KitRowView *SearchViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    // Replaces the colour's own alpha instead of scaling it.
    selected.setAlphaF(0.5f);
    // The header never highlights under the pointer.
    const QColor mouseover = row == headerRow ? QColor() : ColorPalette::translucentMist();
    return new TableRowView(row, table, selected, mouseover, ColorPalette::clear());
}

QWidget *SearchViewController::viewFor(KitTableView *table, int, int row)
{
    if (row == queryRow) {
        auto *cell = static_cast<TextCellView *>(table->makeView(queryCellIdentifier));
        if (!cell) {
            cell = new TextCellView;
            KitTableView::setIdentifier(cell, queryCellIdentifier);
        }
        // Set on reused cells too, which may still show an earlier query.
        cell->textField()->setText(queryRowText(m_query));
        return cell;
    }
    if (row == headerRow) {
        auto *cell = static_cast<TextCellView *>(table->makeView(contactHeaderCellIdentifier));
        if (!cell) {
            cell = new TextCellView;
            QLabel *caption = cell->textField();
            QFont font = caption->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setBold(true);
            caption->setFont(font);
            QPalette palette = caption->palette();
            palette.setColor(QPalette::WindowText, ColorPalette::gray());
            caption->setPalette(palette);
            caption->setText(QStringLiteral("Contacts"));
            KitTableView::setIdentifier(cell, contactHeaderCellIdentifier);
        }
        return cell;
    }
    // A negative difference wraps to a huge index, harmless here because row is tested before the
    // index is used. With three contacts, row 4 gives index 2 and row 5 gets no cell.
    const auto index = std::size_t(row - firstContactRow);
    if (row < firstContactRow || index >= m_contacts.size())
        return nullptr;
    auto *cell = static_cast<ContactTableCellView *>(table->makeView(contactCellIdentifier));
    if (!cell) {
        cell = new ContactTableCellView;
        KitTableView::setIdentifier(cell, contactCellIdentifier);
    }
    cell->configure(m_contacts[index]);
    return cell;
}

// Answering is the pick itself: state action and delegate call happen in here, so asking twice for
// one press would report the row twice. An empty query is still reported, as empty text.
std::optional<bool> SearchViewController::shouldSelectRow(KitTableView *, int row)
{
    if (row < 0 || row == headerRow)
        return false;
    QString picked;
    if (row == queryRow) {
        picked = m_query;
    } else {
        const auto index = std::size_t(row - firstContactRow);
        // A row left over from a longer list.
        if (index >= m_contacts.size())
            return false;
        // A copy, so the text handed to the delegate stays the same even if a listener to the
        // action replaces the contacts.
        picked = m_contacts[index].email;
        StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::ContactEmailSelected { picked, false }));
    }
    if (m_delegate)
        m_delegate->searchCellWasSelected(picked);
    return true;
}

bool SearchViewController::pickOnMouseDown(QPoint inContent)
{
    if (m_pressPicks && m_tableView)
        m_pressPicks->pick(view(), inContent);
    // False even after a pick, because the table still has to receive the press to select the row.
    return false;
}

} // namespace orvanta

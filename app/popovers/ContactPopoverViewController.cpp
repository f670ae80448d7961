/*
 * Drives a small table whose rows come from m_options: the table asks this controller for the
 * count, cells and heights, and a pick arrives as shouldSelectRow. That method carries out the
 * row's action, runs the completion and refuses the selection. The table is built in loadView and
 * held by a guarded pointer, so code that may run before or after its lifetime tests it first. The
 * row height, the table's fixed height and preferredSize all follow from m_rowHeight and have to
 * change together.
 */
#include "popovers/ContactPopoverViewController.h"

#include "SupportingFiles/EmailAddressHelpers.h"
#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "popovers/RowPickOnPress.h"
#include "state/StateStore.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString cellIdentifier = QStringLiteral("contactPopoverCell");
constexpr int horizontalMargin = 12;

} // namespace

QString contactOptionTitle(ContactOption option, const QString &email)
{
    switch (option) {
    case ContactOption::showProfile:
        return QStringLiteral("Show Profile");
    case ContactOption::copyEmail:
        return QStringLiteral("Copy \"") + email + QLatin1Char('"');
    }
    return {};
}

ContactPopoverViewController::ContactPopoverViewController(
    const QString &email, std::function<void()> completion, QObject *parent)
    : ViewController(parent)
    , m_email(email)
    , m_completion(std::move(completion))
{
}

ContactPopoverViewController::~ContactPopoverViewController()
{
    // The table may have been deleted before the controller, which leaves the pointer null. One
    // that still lives is unhooked so that it cannot call back into a destroyed controller.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QWidget *ContactPopoverViewController::loadView()
{
    m_table = new KitTableView;
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_pressPicks = new RowPickOnPress(m_table);
    m_table->setFixedHeight(tableHeight());
    m_table->reloadData();
    return m_table;
}

KitTableView *ContactPopoverViewController::tableView()
{
    // Called for its effect: loading the view runs loadView, which sets m_table.
    view();
    return m_table;
}

QString ContactPopoverViewController::titleOfRow(int row) const
{
    if (row < 0 || row >= m_options.size())
        return {};
    return contactOptionTitle(m_options.at(row), m_email);
}

void ContactPopoverViewController::setRowHeight(double height)
{
    // Zero, a negative height and NaN all fail the comparison and fall back to 32.
    m_rowHeight = height > 0 ? height : rowHeight;
    if (m_table) {
        m_table->setFixedHeight(tableHeight());
        m_table->reloadData();
    }
}

int ContactPopoverViewController::tableHeight() const
{
    // Rounded up so that a fractional height does not clip the last row: two rows of 30.3 make
    // 60.6, so 61.
    return int(std::ceil(m_rowHeight * double(m_options.size())));
}

QSize ContactPopoverViewController::preferredSize(int minimumWidth) const
{
    const QFontMetrics metrics(QGuiApplication::font());
    const int widest = std::max(
        metrics.horizontalAdvance(titleOfRow(showProfileRow)), metrics.horizontalAdvance(titleOfRow(copyRow)));
    // A widest title of 150 needs 150 + 24 + 4 = 178; a minimumWidth of 200 would win over that.
    return QSize(std::max(minimumWidth, widest + 2 * horizontalMargin + 4), tableHeight());
}

int ContactPopoverViewController::numberOfRows(KitTableView *)
{
    return int(m_options.size());
}

QWidget *ContactPopoverViewController::viewFor(KitTableView *table, int, int row)
{
    // The cast relies on this identifier being given to nothing but a QLabel. A reused label still
    // has its old title, so the text is set for new and reused ones alike.
    auto *label = static_cast<QLabel *>(table->makeView(cellIdentifier));
    if (!label) {
        label = new QLabel;
        // The address comes from mail: never markup.
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(horizontalMargin, 0, horizontalMargin, 0);
        KitTableView::setIdentifier(label, cellIdentifier);
    }
    label->setText(titleOfRow(row));
    return label;
}

KitRowView *ContactPopoverViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist());
}

std::optional<double> ContactPopoverViewController::heightOfRow(KitTableView *, int)
{
    return m_rowHeight;
}

std::optional<bool> ContactPopoverViewController::shouldSelectRow(KitTableView *, int row)
{
    // Returns before the completion, so a row out of range does not end the popover.
    if (row < 0 || row >= m_options.size())
        return false;
    switch (m_options.at(row)) {
    case ContactOption::showProfile:
        StateStore::sharedInstance().emit(
            StateStoreAction(StateStoreAction::ContactEmailSelected { extractEmailString(m_email), true }));
        break;
    case ContactOption::copyEmail:
        QGuiApplication::clipboard()->setText(m_email);
        break;
    }
    // The completion may close the popover and with it this controller.
    if (const std::function<void()> completion = m_completion)
        completion();
    // No member may be touched after the completion. It ran from a local copy because m_completion
    // could be destroyed with the controller in the middle of the call.
    return false;
}

bool ContactPopoverViewController::pickOnMouseDown(QPoint inContent)
{
    // m_pressPicks is a plain pointer, null until loadView; the guarded table pointer covers the
    // time after the table has gone.
    if (m_pressPicks && m_table)
        m_pressPicks->pick(view(), inContent);
    return false;
}

} // namespace orvanta

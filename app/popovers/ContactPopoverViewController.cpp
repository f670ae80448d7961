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

namespace orvanta {

namespace {

const QString cellIdentifier = QStringLiteral("contactPopoverCell");
constexpr int horizontalMargin = 12;

} // namespace

ContactPopoverViewController::ContactPopoverViewController(
    const QString &email, std::function<void()> completion, QObject *parent)
    : ViewController(parent)
    , m_email(email)
    , m_completion(std::move(completion))
{
}

ContactPopoverViewController::~ContactPopoverViewController()
{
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
    m_table->reloadData();
    return m_table;
}

KitTableView *ContactPopoverViewController::tableView()
{
    view();
    return m_table;
}

QString ContactPopoverViewController::titleOfRow(int row) const
{
    if (row == showProfileRow)
        return QStringLiteral("Show Profile");
    if (row == copyRow)
        return QStringLiteral("Copy \"") + m_email + QLatin1Char('"');
    return {};
}

QSize ContactPopoverViewController::preferredSize(int minimumWidth) const
{
    const QFontMetrics metrics(QGuiApplication::font());
    const int widest = std::max(
        metrics.horizontalAdvance(titleOfRow(showProfileRow)), metrics.horizontalAdvance(titleOfRow(copyRow)));
    return QSize(std::max(minimumWidth, widest + 2 * horizontalMargin + 4), int(2 * rowHeight));
}

int ContactPopoverViewController::numberOfRows(KitTableView *)
{
    return 2;
}

QWidget *ContactPopoverViewController::viewFor(KitTableView *table, int, int row)
{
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
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5f);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist());
}

std::optional<double> ContactPopoverViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> ContactPopoverViewController::shouldSelectRow(KitTableView *, int row)
{
    if (row == showProfileRow) {
        StateStore::sharedInstance().emit(
            StateStoreAction(StateStoreAction::ContactEmailSelected { extractEmailString(m_email), true }));
    } else if (row == copyRow) {
        QGuiApplication::clipboard()->setText(m_email);
    } else {
        return false;
    }
    // The completion may close the popover and with it this controller.
    if (const std::function<void()> completion = m_completion)
        completion();
    return false;
}

bool ContactPopoverViewController::pickOnMouseDown(QPoint inContent)
{
    if (m_pressPicks && m_table)
        m_pressPicks->pick(view(), inContent);
    return false;
}

} // namespace orvanta

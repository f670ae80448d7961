#include "popovers/ContactsSuggestionViewController.h"

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include <QLabel>

namespace orvanta {

namespace {

const QString suggestionCellIdentifier = QStringLiteral("contactSuggestionCell");

} // namespace

ContactsSuggestionViewController::ContactsSuggestionViewController(QObject *parent)
    : ViewController(parent)
{
}

ContactsSuggestionViewController::~ContactsSuggestionViewController()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void ContactsSuggestionViewController::registerController()
{
    static const bool registered = [] {
        ControllerFactory::registerViewController(
            storyboard(), identifier(), [] { return new ContactsSuggestionViewController; });
        return true;
    }();
    (void)registered;
}

QWidget *ContactsSuggestionViewController::loadView()
{
    m_table = new KitTableView;
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setRowHeight(rowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    return m_table;
}

KitTableView *ContactsSuggestionViewController::tableView()
{
    view();
    return m_table;
}

void ContactsSuggestionViewController::update(std::vector<ContactItem> items)
{
    m_items = std::move(items);
    if (KitTableView *table = tableView())
        table->reloadData();
}

bool ContactsSuggestionViewController::shouldSelectRow(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return false;
    // Copies: the delegate may replace the items.
    const ContactItem item = m_items[size_t(row)];
    if (const SuggestedContact *contact = item.contact()) {
        StateStore::sharedInstance().emit(StateStoreAction::ContactEmailSelected { contact->email, false });
        if (m_delegate)
            m_delegate->suggestedContactSelected(*contact);
    } else if (const ContactGroup *group = item.group()) {
        if (m_delegate)
            m_delegate->contactGroupSelected(*group);
    }
    return true;
}

QString ContactsSuggestionViewController::rowText(const ContactItem &item)
{
    if (const ContactGroup *group = item.group())
        return group->name;
    const SuggestedContact &contact = *item.contact();
    return contact.fullName.isEmpty() ? contact.email : contact.fullName + QStringLiteral("  ") + contact.email;
}

int ContactsSuggestionViewController::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *ContactsSuggestionViewController::viewFor(KitTableView *table, int, int row)
{
    auto *label = static_cast<QLabel *>(table->makeView(suggestionCellIdentifier));
    if (!label) {
        label = new QLabel;
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(10, 0, 10, 0);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        KitTableView::setIdentifier(label, suggestionCellIdentifier);
    }
    label->setText(row >= 0 && row < int(m_items.size()) ? rowText(m_items[size_t(row)]) : QString());
    return label;
}

KitRowView *ContactsSuggestionViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::translucentMist(), ColorPalette::translucentMist());
}

std::optional<double> ContactsSuggestionViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> ContactsSuggestionViewController::shouldSelectRow(KitTableView *, int row)
{
    return shouldSelectRow(row);
}

} // namespace orvanta

#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include "Contacts/ContactGroup.h"
#include "Contacts/SuggestedContact.h"

#include <QPointer>
#include <QString>

#include <variant>
#include <vector>

namespace orvanta {

// One row of the contact suggestion list: a contact or a contact group.
class ContactItem {
public:
    static ContactItem contactItem(SuggestedContact contact) { return ContactItem(std::move(contact)); }
    static ContactItem groupItem(ContactGroup group) { return ContactItem(std::move(group)); }

    // The contact of a contact row; null for a group row.
    const SuggestedContact *contact() const { return std::get_if<SuggestedContact>(&m_value); }
    // The group of a group row; null for a contact row.
    const ContactGroup *group() const { return std::get_if<ContactGroup>(&m_value); }

private:
    explicit ContactItem(std::variant<SuggestedContact, ContactGroup> value)
        : m_value(std::move(value))
    {
    }

    std::variant<SuggestedContact, ContactGroup> m_value;
};

// Told which suggestion the user chose.
class ContactsSuggestionViewControllerDelegate {
public:
    virtual ~ContactsSuggestionViewControllerDelegate() = default;
    virtual void suggestedContactSelected(const SuggestedContact &contact) = 0;
    virtual void contactGroupSelected(const ContactGroup &group) = 0;
};

// The list of contacts and groups offered for the text typed in a recipient
// field ("Main"/"contactsSuggestionViewController"): one 40 px row per item,
// a contact's name and address or a group's name, all plain text. Choosing a
// contact row also tells the state bus which address is being looked at.
class ContactsSuggestionViewController : public ViewController, private TableDataSource, private TableDelegate {
public:
    explicit ContactsSuggestionViewController(QObject *parent = nullptr);
    ~ContactsSuggestionViewController() override;

    static QString storyboard() { return QStringLiteral("Main"); }
    static QString identifier() { return QStringLiteral("contactsSuggestionViewController"); }
    // Makes the controller known under its storyboard and identifier; safe
    // to call again.
    static void registerController();

    static constexpr double rowHeight = 40;

    const std::vector<ContactItem> &items() const { return m_items; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query) { m_query = query; }
    ContactsSuggestionViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ContactsSuggestionViewControllerDelegate *delegate) { m_delegate = delegate; }
    KitTableView *tableView();

    // Sets the items and shows them.
    void update(std::vector<ContactItem> items);

    // Chooses the row: a contact announces its address on the state bus
    // (not forced) and goes to the delegate; a group goes to the delegate.
    // True for a row within the items; a row outside them does nothing.
    bool shouldSelectRow(int row);

    // The text a row shows.
    static QString rowText(const ContactItem &item);

protected:
    QWidget *loadView() override;

private:
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // The highlighted row shows: the keys move it.
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    std::vector<ContactItem> m_items;
    QString m_query;
    ContactsSuggestionViewControllerDelegate *m_delegate = nullptr;
    // Cleared when the table goes, which may be before this controller.
    QPointer<KitTableView> m_table;
};

} // namespace orvanta

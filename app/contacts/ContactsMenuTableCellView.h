#pragma once

#include "controls/ContactsMenuItem.h"
#include "kit/KitTableView.h"

#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class TeamStore;

// A row of the contacts menu ("contactsMenuTableCellView"): the item's icon
// and title in its colour, one plain line; a group private to a member of a
// team shows a lock. The count and the disclosure buttons are never shown.
class ContactsMenuTableCellView : public KitCellView {
public:
    explicit ContactsMenuTableCellView(TeamStore &teams, QWidget *parent = nullptr);

    void configure(const ContactsMenuItem &item);
    void prepareForReuse() override;

    const std::optional<ContactsMenuItem> &item() const { return m_item; }
    QLabel *mailboxIcon() const { return m_icon; }
    QLineEdit *mailboxTitle() const { return m_title; }
    QLabel *countLabel() const { return m_count; }
    // The lock of a private group.
    Button *newListButton() const { return m_newList; }

    static constexpr int titleInset = 50;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TeamStore &m_teams;
    std::optional<ContactsMenuItem> m_item;
    QLabel *m_icon;
    QLineEdit *m_title;
    QLabel *m_count;
    Button *m_newList;
};

} // namespace orvanta

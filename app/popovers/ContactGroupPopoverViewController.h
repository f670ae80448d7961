#pragma once

#include "controls/TableView.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "popovers/FilterPickerParts.h"

#include "Contacts/ContactGroup.h"

#include <QPointer>
#include <QString>

#include <vector>

class QObject;
class QWidget;

namespace orvanta {

class ContactGroupStore;
class DesignableView;
class Popover;
class TeamStore;
class TextField;

// What the group picker tells its host: the group chosen, as stored (a new
// group once the service has saved it). What it means for contacts is the
// host's business.
class ContactGroupPopoverViewControllerDelegate {
public:
    virtual ~ContactGroupPopoverViewControllerDelegate() = default;
    virtual void contactGroupWasSelected(const ContactGroup &group) = 0;
};

// The group picker: a filter field over the user's groups by lower-cased
// name (code units, no locale), and while text is typed a last row that
// creates a personal group named exactly as typed (spaces kept). Up and Down
// move the highlight, Return (Enter) chooses the highlighted row or the
// first; a click chooses its row; Escape is the popover's. Row 0 is
// highlighted after each refilter. The create row of an empty text does
// nothing.
//
// A group with an id is reported at once; one without is saved first and
// reported when the answer comes, which may be after the popover has gone: a
// delegate that is a QObject is then called only while it lives. A failed
// save shows "Error creating Group". Names are plain text. Main thread only.
class ContactGroupPopoverViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    static constexpr double rowHeight = 30;
    static constexpr int width = 260;
    static constexpr int height = 290;

    ContactGroupPopoverViewController(
        ContactGroupPopoverViewControllerDelegate *delegate, ContactGroupStore &groups, TeamStore &teams);
    ~ContactGroupPopoverViewController() override;

    ContactGroupPopoverViewControllerDelegate *delegate() const { return m_delegate; }
    const std::vector<ContactGroup> &items() const { return m_items; }

    DesignableView *backgroundView();
    TextField *textField();
    TableView *tableView();

    using Command = filterpicker::Command;
    // The field's keys; false: not handled, the field's own way.
    bool doCommand(Command command);
    // The items afresh for the field's text, the table reloaded, row 0
    // highlighted.
    void controlTextDidChange();

    // Sorted by lower-cased name, code unit by code unit.
    static void sortByName(std::vector<ContactGroup> &groups);

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    // Chooses the row (see above); whether the table may select it.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool choose(int row);
    QString filterText() const;

    ContactGroupPopoverViewControllerDelegate *m_delegate = nullptr;
    ContactGroupStore &m_groups;
    TeamStore &m_teams;
    std::vector<ContactGroup> m_items;
    bool m_chosen = false;
    QPointer<DesignableView> m_backgroundView;
    QPointer<TextField> m_textField;
    QPointer<TableView> m_tableView;
    // The field as a plain widget, for the event filter.
    QPointer<QWidget> m_fieldWidget;
};

// Opens a group picker for the delegate in a transient pop-over above the
// button, made by owner and focused, in place of the one held (which goes
// once control returns to the event loop).
void showContactGroupPicker(QPointer<Popover> &held, QObject *owner,
    ContactGroupPopoverViewControllerDelegate *delegate, ContactGroupStore &groups, TeamStore &teams, QWidget *button);

} // namespace orvanta

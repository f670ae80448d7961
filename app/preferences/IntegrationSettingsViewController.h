#pragma once

#include "controls/TableView.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <map>
#include <optional>

class QLabel;

namespace orvanta {

class Button;
class ImageView;
class IntegrationSettingTableCellView;
class PopoverWindowController;

// The integration settings pop-over, centred over the main window: the CRM's
// picture, a title, a description, one row whose check says whether e-mails
// are synchronised to the CRM, and Done. A click on the row toggles its check
// and never selects it; the choice lives only here until Done, which writes
// it to the preferences (every press, also unchanged) and closes. Escape
// closes without writing; a click outside leaves it open. Main thread only.
class IntegrationSettingsViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    // Reads the stored choice into row 0.
    IntegrationSettingsViewController();
    ~IntegrationSettingsViewController() override;

    // Opens a new pop-over over the main window (PreferencesHooks::mainWindow);
    // created: a connection has just made the integration, so the row starts
    // on whatever is stored. Without a main window nothing is made and the
    // pop-over before stays the one held.
    static void showWithCreated(bool created);
    // The controller of the pop-over shown last; one never shown before the
    // first show.
    static PopoverWindowController *popover();
    // The argument of the last showWithCreated, none before the first.
    static std::optional<bool> lastCreated();

    // Row 0 from the stored choice, on when created; the table reloaded.
    void configureWithCreated(bool created);
    void doneButtonPressed();

    const std::map<int, bool> &selectedRows() const { return m_selectedRows; }
    ImageView *imageView() const { return m_imageView; }
    QLabel *integrationTitle() const { return m_title; }
    QLabel *integrationDescriptionLabel() const { return m_description; }
    TableView *tableView() const { return m_tableView; }
    Button *doneButton() const { return m_doneButton; }

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    // Toggles the row's check; never lets the table select it.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    static constexpr int width = 500;
    static constexpr int height = 440;
    static constexpr double fadeInSeconds = 2.0;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    bool isOn(int row) const;

    std::map<int, bool> m_selectedRows;
    ImageView *m_imageView = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QPointer<TableView> m_tableView;
    Button *m_doneButton = nullptr;
};

} // namespace orvanta

#pragma once

#include "controls/TableView.h"
#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <functional>
#include <map>

class QLabel;

namespace orvanta {

class Button;
class ImageView;
class PopoverWindowController;
struct LibraryStores;

// The prompt that welcomes the user into their team over the dimmed main
// window: the user's photo, "to Team <name>!", one row offering to share the
// user's own contacts (ticked at first; a click toggles it, never selects
// it) and Done. Done with the row ticked makes the team the default for
// sharing contacts and copies every personal contact into a new group
// "<first name>'s Contacts MM/dd"; then it marks the prompt seen on the
// service, closes, and either hands over to the onboarding (a synced user
// who has not sent the first message; the overlay stays) or removes the
// overlay. A failed group save shows "Error creating Group". Escape and
// clicks outside leave it open. Texts are plain. Main thread only.
class WelcomeTeamPromptViewController : public ViewController,
                                        public PopoverContentRules,
                                        public TableDataSource,
                                        public TableDelegate {
public:
    explicit WelcomeTeamPromptViewController(const LibraryStores &stores);
    ~WelcomeTeamPromptViewController() override;

    // Opens a new prompt over the main window, replacing the one before;
    // nothing at all without a main window.
    static void show(const LibraryStores &stores);
    // The prompt's window controller; an empty one before the first show().
    static PopoverWindowController *popover();
    // How show() finds the main window and how Done opens the onboarding;
    // the shell installs both.
    static void setMainWindowProvider(std::function<QWidget *()> provider);
    static void setOnboardingOpener(std::function<void()> opener);

    void doneButtonPressed();

    const std::map<int, bool> &selectedRows() const { return m_selectedRows; }
    ImageView *imageView() const { return m_imageView; }
    QLabel *teamNameLabel() const { return m_teamNameLabel; }
    TableView *tableView() const { return m_tableView; }
    Button *doneButton() const { return m_doneButton; }

    static QString groupName(const QString &firstName, const QDate &today);

    bool escapeCloses() const override { return false; }

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    // Toggles the row's tick; never lets the table select it.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    static constexpr int width = 440;
    static constexpr int height = 500;
    static constexpr double fadeInSeconds = 2.0;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void shareContacts();

    const LibraryStores &m_stores;
    std::map<int, bool> m_selectedRows { { 0, true } };
    ImageView *m_imageView = nullptr;
    QLabel *m_teamNameLabel = nullptr;
    QPointer<TableView> m_tableView;
    Button *m_doneButton = nullptr;
};

} // namespace orvanta

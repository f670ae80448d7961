#pragma once

#include "Activity/ActivityDataSourceFilter.h"
#include "Activity/ActivityDataSourceItem.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "activity/ActivityFilter.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QLineEdit;

namespace orvanta {

class ActivityDataSource;
class ActivityFeedDataSourceDelegate;
class ActivityStore;
class Button;
class ContactStore;
class DesignableView;
class Spinner;
class StateStore;
class TableView;
class ThreadStore;
class UserStore;

// The activity feed panel of the contact sidebar: a header strip 50 px high
// with the search field and the filter button over the feed's table, newest
// first, with its load-more and empty rows. The panel is covered (white, a
// spinner) for its first 0.35 s, then the cover fades out over 0.3 s.
//
// Every search text that survives a 0.2 s pause in typing, and every menu
// choice, becomes the list's mode: an empty text gives feed with the current
// choice's filters, any other text (blanks included, as typed) a search with
// them. A menu choice applies the field's text at once, while a text still
// pending in the pause is applied when its pause ends, with the filters then
// current. Escape in the field empties it, drops a pending text, puts the
// list back to feed with the filters at once and focuses the table; setting
// the text in code sends nothing.
//
// A thread opened from another list clears the feed's selected row; one
// opened from the feed keeps it.
//
// The screen owns the list and the adaptor; the adaptor reaches the screen
// through guarded callbacks. The owner calls cleanup() when it takes the
// panel away: afterwards nothing reaches a list, and texts and choices change
// only the button's title and selectedFilters(). Main thread only.
class ActivityFeedViewController : public ViewController {
public:
    ActivityFeedViewController(ActivityStore &activities, ThreadStore &threads, UserStore &users,
        ContactStore &contacts, StateStore &states, QObject *parent = nullptr);
    ~ActivityFeedViewController() override;

    static constexpr int headerHeight = 50;
    static constexpr double searchDebounceSeconds = 0.2;
    static constexpr double loadingCoverSeconds = 0.35;
    static constexpr double loadingFadeSeconds = 0.3;

    // The menu's choices, in menu order.
    const std::vector<ActivityFilter> &activityFilters() const { return m_activityFilters; }
    const std::vector<ActivityDataSourceFilter> &selectedFilters() const { return m_selectedFilters; }
    // Receives the field's text at every edit.
    const PublishSubject<QString> &searchStream() const { return m_searchStream; }

    // Ends the panel's work; see the class comment.
    void cleanup();

    // The list's rows, the empty and load-more rows included; 0 without a list.
    qint64 count() const;
    // The row's item; empty past the count or without a list.
    ActivityDataSourceItem item(qint64 row) const;
    // The list; null before the view loads and after cleanup().
    std::shared_ptr<ActivityDataSource> currentDataSource() const { return m_dataSource; }
    const std::shared_ptr<ActivityFeedDataSourceDelegate> &dataSourceDelegate() const { return m_dataSourceDelegate; }

    // Opens the filter menu under the button.
    void filterButtonPressed();
    // Applies the menu's choice at index.
    void filterSelected(int index);

    // The views, made at the first call of any of them.
    QLineEdit *searchField();
    Button *filterButton();
    DesignableView *loadingView();
    Spinner *progressIndicator();
    TableView *tableView();
    QWidget *headerView();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Styles the button whenever one is set.
    void setFilterButton(Button *button);
    void hideLoadingView();
    void subscribeStateStore();
    void subscribeSearch();
    void searchTextEdited(const QString &text);
    void applySearch(const QString &text);
    void cancelOperation();

    ActivityStore &m_activities;
    ThreadStore &m_threads;
    UserStore &m_users;
    ContactStore &m_contacts;
    StateStore &m_states;

    const std::vector<ActivityFilter> m_activityFilters { ActivityFilter::allActivity, ActivityFilter::read,
        ActivityFilter::clicked, ActivityFilter::downloaded };
    std::shared_ptr<ActivityDataSource> m_dataSource;
    std::shared_ptr<ActivityFeedDataSourceDelegate> m_dataSourceDelegate;
    PublishSubject<QString> m_searchStream;
    CompositeDisposable m_forever;
    std::vector<ActivityDataSourceFilter> m_selectedFilters;
    // Set by Escape, cleared by the next edit: the text pending when Escape
    // came is dropped when its pause ends.
    bool m_searchCancelled = false;
    bool m_ended = false;

    QPointer<QWidget> m_headerView;
    QPointer<QLineEdit> m_searchField;
    QPointer<Button> m_filterButton;
    QPointer<DesignableView> m_loadingView;
    QPointer<Spinner> m_progressIndicator;
    QPointer<TableView> m_tableView;
};

} // namespace orvanta

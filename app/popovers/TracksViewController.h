#pragma once

#include "Mail/Records/Thread.h"
#include "Observables/CompositeDisposable.h"
#include "Track/Track.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace orvanta {

class Analytics;
class Button;
class ContactStore;
class StateStore;
class TrackStore;

// The content of a thread row's tracking pop-over ("Threads" /
// "tracksViewController"): how often the thread's last tracked message was
// read, over one row per recorded action (opens, clicks, downloads) newest
// first, naming the reader where that can be told. It shows the stored track
// at once and the service's when it comes; the header and the heights come
// from the thread's own read count as it was at configure(). Selecting a row
// whose reader's contact has been found shows that person in the contact
// sidebar.
//
// Main thread only. The fetch is held in forever, which ends with the
// controller.
class TracksViewController : public ViewController, private TableDataSource, private TableDelegate {
public:
    TracksViewController(TrackStore &tracks, ContactStore &contacts, Analytics &analytics, StateStore &states,
        QObject *parent = nullptr);
    ~TracksViewController() override;

    static QString storyboard() { return QStringLiteral("Threads"); }
    static QString identifier() { return QStringLiteral("tracksViewController"); }
    static QString cellIdentifier() { return QStringLiteral("trackItemCell"); }

    static constexpr int width = 320;
    static constexpr double rowHeight = 50;
    static constexpr int disclaimerShownHeight = 30;

    // Keeps the thread, records the opening and fills the pop-over: the
    // header and the heights from the thread, the rows from the stored track
    // at once and from the service's once it comes (a failure keeps them).
    virtual void configure(const Thread &thread);
    // The rows become the track's actions, newest first.
    void update(const Track &track);

    const std::optional<Thread> &thread() const { return m_thread; }
    const std::vector<std::pair<QString, TrackAction>> &trackActions() const { return m_trackActions; }
    double tableViewMaxHeight() const { return m_tableViewMaxHeight; }

    QLabel *headerLabel();
    KitTableView *tableView();
    Button *outlookDisclaimerButton();
    int tableViewHeight();
    int outlookDisclaimerHeight();

    // Whether the row may be selected; a permitted selection shows the
    // reader's contact and is recorded.
    bool shouldSelectRow(int row);

protected:
    QWidget *loadView() override;

private:
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    void setTableViewHeight(int height);
    void setOutlookDisclaimerHeight(int height);

    TrackStore &m_tracks;
    ContactStore &m_contacts;
    Analytics &m_analytics;
    StateStore &m_states;
    std::vector<std::pair<QString, TrackAction>> m_trackActions;
    CompositeDisposable m_forever;
    double m_tableViewMaxHeight = 264;
    std::optional<Thread> m_thread;
    QLabel *m_headerLabel = nullptr;
    KitTableView *m_tableView = nullptr;
    Button *m_outlookDisclaimerButton = nullptr;
};

} // namespace orvanta

#pragma once

#include "Observables/CompositeDisposable.h"
#include "kit/ViewController.h"

#include <QString>

class QLabel;

namespace orvanta {

// The main window's content until the main split view exists: the signed-in
// address and how many threads the local store holds per mailbox, refreshed
// when the thread store reports and every 2 s while shown.
class SessionSummaryViewController : public ViewController {
public:
    SessionSummaryViewController();
    ~SessionSummaryViewController() override;

    static constexpr double refreshSeconds = 2.0;

    QLabel *addressLabel() const { return m_address; }
    QLabel *countsLabel() const { return m_counts; }
    // "Inbox 12 · Archive 30 · ..." as shown.
    QString countsText() const;
    void refresh();

protected:
    void viewDidLoad() override;

private:
    void scheduleRefresh();

    QLabel *m_address = nullptr;
    QLabel *m_counts = nullptr;
    CompositeDisposable m_forever;
};

} // namespace orvanta

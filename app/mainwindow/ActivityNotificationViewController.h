#pragma once

#include "Observables/CompositeDisposable.h"
#include "kit/ViewController.h"

#include <QPointer>

class QLabel;

namespace orvanta {

class ActivityStore;

// A small rounded pop-up that counts the tracking activities newly stored
// (each created activity adds one) until the user opens the activity feed
// section of the contact sidebar, which sets the count back to 0. It is
// hidden whenever the count is 0. Main thread only; the store's actions are
// moved there.
class ActivityNotificationViewController : public ViewController {
public:
    explicit ActivityNotificationViewController(ActivityStore &activityStore, QObject *parent = nullptr);
    ~ActivityNotificationViewController() override;

    int count() const { return m_count; }
    // Every assignment, also of the same value, hides the view at 0 (shows
    // it otherwise) and writes the count into textField.
    void setCount(int count);
    QLabel *textField() const { return m_textField; }

    // The view's distances, at the moment of the call, from the host's
    // bottom and right edges to its own: half its height and half its width.
    struct Offsets {
        int bottom = 0;
        int right = 0;
    };
    // Makes the view a child of host, kept at the offsets taken now as the
    // host is resized.
    Offsets showOnView(QWidget *host);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    ActivityStore &m_store;
    int m_count = 0;
    CompositeDisposable m_forever;
    QPointer<QLabel> m_textField;
    QPointer<QWidget> m_host;
    Offsets m_offsets;
};

} // namespace orvanta

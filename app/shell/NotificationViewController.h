#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "Observables/CompositeDisposable.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QVariantAnimation;

namespace orvanta {

class Button;
class NetworkStore;
class NoticeLabel;
struct Message;
struct StoreLoss;

// The notification bar at the top of the main window: one line of text, an
// optional action button and a dismiss button, 36 high while a notice shows
// and 0 while hidden (the height animated on the main animation driver).
//
// Three notices, the last shown winning: the offline notice while the service
// cannot be reached (reachability debounced 1 s, and checked again each time
// the bar comes on screen), the wait-before-reply notice for a message whose
// send can still be undone, counting down each second, with "Undo", and the
// not-saved notice while the local store refuses changes (storeWritesFailing
// on the state bus). The bar owns at most one countdown and one pending hide;
// a new notice or a hide cancels both, so an old notice never writes over or
// hides a later one. When a notice ends on its own (a wait notice runs out,
// the network comes back, writes succeed again), the bar falls back to a
// store loss not yet dismissed, else to the store that cannot be written,
// else to the not-saved notice while writes still fail, else to the offline
// notice while the service is still unreachable, else hides; the offline
// notice never covers a store's notice. Main thread only.
class NotificationViewController : public ViewController {
public:
    // Over the given reachability store (the shared one by default).
    explicit NotificationViewController(NetworkStore *network = nullptr, QObject *parent = nullptr);
    ~NotificationViewController() override;

    static constexpr double shownHeight = 36;
    static constexpr double hiddenHeight = 0;
    static constexpr double animationSeconds = 0.25;
    static constexpr double reachabilityDebounceSeconds = 1.0;
    static constexpr double countdownStepSeconds = 1.0;
    static const QString &offlineText();
    static const QString &notSavedText();

    // The notice as set, whole; what is drawn is one line, elided.
    QString notificationText() const;
    QString shownText() const;
    Button *actionButton();
    QPushButton *dismissButton();
    // The height the bar has or is animating to: 36 or 0.
    double heightConstant() const { return m_heightConstant; }
    bool isShowingNotice() const { return m_heightConstant > 0; }
    bool hasAction() const { return bool(m_action); }

    // Puts a notice on the bar; the button shows only with both a title and
    // an action.
    void show(const QString &text, const std::optional<QString> &actionTitle = std::nullopt,
        std::function<void()> action = {});
    // Hides the bar, keeping its text and button, and ends any countdown.
    void hide();
    void actionButtonPressed();
    void closeButtonPressed();
    // The wait-before-reply notice for message; nothing when it can no
    // longer be undone (no cancelBy, or not a whole second left).
    void showOptimisticReplyError(const Message &message);
    // Shows the not-saved notice, or takes it away once writes succeed again
    // (leaving any other notice on the bar).
    void storeWritesFailing(bool failing);
    // Shows the notice of a store loss.
    void storeLost(const StoreLoss &loss);
    // The words of that notice.
    static QString storeLossText(const StoreLoss &loss);

    // A widget floated over the bar's trailing end (the window's menu button):
    // the bar's own buttons end before it, at any width of the bar, wherever
    // the widget moves. Null: none.
    void keepClearOf(QWidget *floating);

    void subscribeNetworkStore();
    void subscribeStateStore();
    // Shows the offline notice when the service cannot be reached; runs each
    // time the bar comes on screen.
    void viewDidAppear() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void countdown(qint64 seconds);
    // After a notice that ended on its own.
    void fallBack();
    // Tells the losses the state bus holds untold.
    void tellStoreLosses();
    // Whether a store's notice is to stay over the offline notice.
    bool holdsStoreNotice() const;
    void cancelTimers();
    void animateHeight(double target);
    // The right margin that keeps the bar's buttons off the floating widget.
    void updateTrailingRoom();
    NetworkStore &network() const;

    NetworkStore *m_network;
    CompositeDisposable m_forever;
    std::function<void()> m_action;
    NoticeLabel *m_label = nullptr;
    Button *m_actionButton = nullptr;
    QPushButton *m_dismissButton = nullptr;
    QPointer<QVariantAnimation> m_animation;
    QPointer<QWidget> m_clearOf;
    double m_heightConstant = hiddenHeight;
    bool m_storeWritesFailing = false;
    QString m_lossText; // a loss not yet dismissed
    QString m_unwritableText; // the store cannot be written, for the session
    CancelHandle m_countdown;
    CancelHandle m_pendingHide;
};

} // namespace orvanta

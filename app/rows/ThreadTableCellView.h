#pragma once

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "ThreadList/ThreadsDataSourceItem.h"
#include "User/ThreadAction.h"
#include "kit/KitTableView.h"
#include "popovers/LaterViewController.h"
#include "popovers/ListsViewController.h"
#include "rows/SwipeScrollView.h"
#include "state/LibraryStores.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QColor;
class QLabel;
class QPixmap;
class QVariantAnimation;

namespace orvanta {

class DesignableView;
class ImageView;
class List;
class Popover;
class RowTextField;
class ThreadTableCellView;
struct Draft;

// What a thread row reports to its list.
class ThreadTableCellViewDelegate {
public:
    virtual ~ThreadTableCellViewDelegate() = default;
    // A swipe finished with an action that takes the thread off the list;
    // called before the row carries the action out.
    virtual void swipeActionDidFinish(ThreadTableCellView *cell) = 0;
};

// The row of every thread list: one thread, draft or load-more item with its
// participants, subject, preview, time, message count and its read, star,
// tracking, read-later and follow-up marks. Made by make() in one of two
// layouts, "swipeThreadCell" (110 high, with an avatar) and
// "swipeCompactThreadCell" (80 high); the table reuses rows, and
// prepareForReuse() puts one back to its empty look without remaking it. The
// row's content lies in a SwipeScrollView over backgroundView. Texts from mail
// are plain text, cut before they are laid out.
//
// Resting the pointer on the tracking indicator of a tracked thread for 0.25 s
// opens the tracking pop-over (when the "Threads"/"tracksViewController"
// controller is registered); leaving the indicator, and the pop-over, closes
// whatever pop-over the row holds 0.25 s later.
//
// A sideways swipe slides the content over two strips that show, while it
// moves, the colour and icon of the action a release there would perform;
// on release the content slides back, or slides out and the action is
// carried out (ThreadTableCellViewSwipe.cpp). The list and read-later
// actions open their pop-over at the row and act on the choice
// (ThreadTableCellViewActions.cpp). Main thread only.
class ThreadTableCellView : public KitCellView,
                            public SwipeScrollViewDelegate,
                            public LaterViewControllerDelegate,
                            public ListsViewControllerDelegate {
public:
    static constexpr double SwipeAnimationDuration = 0.2;
    static constexpr double hoverDebounceSeconds = 0.25;
    static constexpr double fadeSeconds = 0.2;
    static constexpr int normalHeight = 110;
    static constexpr int compactHeight = 80;
    static QString normalIdentifier() { return QStringLiteral("swipeThreadCell"); }
    static QString compactIdentifier() { return QStringLiteral("swipeCompactThreadCell"); }

    // A row of the layout the identifier names (the normal one for any
    // other), awake and carrying the identifier: the factory of both
    // identifiers.
    static ThreadTableCellView *make(const LibraryStores &stores, const QString &identifier);

    // A row of the normal layout, not yet awake and without identifier.
    explicit ThreadTableCellView(const LibraryStores &stores, QWidget *parent = nullptr);
    ~ThreadTableCellView() override;

    // One-time set-up once the layout is made: the scroll hook, the avatar's
    // placeholder, the hover filter and its debounced stream, the hidden
    // read-later dot and count, the breakpoints.
    void awakeFromNib();
    void prepareForReuse() override;

    // The row's layout is the compact one: its identifier is
    // "swipeCompactThreadCell".
    bool isCompact() const;

    // Stores the item (a thread, a draft or the load-more row) and shows it;
    // swipingEnabled says whether the row may be swiped; only the mailbox of
    // a mail mode is read.
    void configure(const ThreadsDataSourceItem &item, bool swipingEnabled, const ThreadsDataSourceMode &mode);
    void configure(const Thread &thread, bool swipingEnabled, const ThreadsDataSourceMode &mode);
    void configure(const Draft &draft);
    // Fonts (DemiBold while unread) and the dot: the read-later dot for a
    // thread back from read later or an overdue follow-up in the inbox,
    // otherwise the unread dot while unread.
    void displayReadState(bool read);
    void displayStarred(bool starred);
    // The status text in its colour; in a compact row it stands in place of
    // the preview, in a normal one the preview is cut to one line.
    void displayReadLaterText(const QString &text, const QColor &color);

    // The tracking pop-over, as hover opens it; nothing when one is shown,
    // the controller is not registered, or the row has no thread.
    void showTracksPopover();

    ThreadTableCellViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ThreadTableCellViewDelegate *delegate) { m_delegate = delegate; }
    QString readLaterString() const { return m_readLaterString; }
    // Also the text of readLaterLabel.
    void setReadLaterString(const QString &text);
    // The thread the row shows; none for a draft or placeholder, and after
    // reuse.
    const std::optional<Thread> &thread() const { return m_thread; }
    // The item last configured with, kept across reuse.
    const std::optional<ThreadsDataSourceItem> &item() const { return m_item; }
    // Hover requests: true opens the tracking pop-over, false closes the
    // row's pop-over.
    const PublishSubject<bool> &popoverStream() const { return m_popoverStream; }
    // The row's one pop-over: the tracking pop-over or an action's.
    Popover *popover() const;
    // Takes ownership; a previous pop-over goes.
    void setPopover(Popover *popover);
    const std::vector<double> &breakpoints() const { return m_breakpoints; }
    bool swipeCompleted() const { return m_swipeCompleted; }
    void setSwipeCompleted(bool completed) { m_swipeCompleted = completed; }
    const CancelableDisposable &cancelable() const { return m_cancelable; }

    // The live feedback, on every move of the content by a gesture or a
    // slide: the strips take the colour and white icon of the action a
    // release would perform, white without one; left alone while a swipe is
    // being finished.
    void scrollViewDidScroll();
    // From the row's current width.
    void updateBreakpoints();
    // The action a release now performs, by its index in the thread's four
    // swipe actions (long right, short right, short left, long left).
    std::optional<int> swipeActionIndex() const;
    // SwipeScrollViewDelegate: the end of a gesture (held: it lasted more
    // than 0.2 s) finishes the swipe or slides back; a swipe from rest may
    // start towards a side unless both its actions are none.
    void swipeEnded(bool held) override;
    bool shouldSwipeLeft() override;
    bool shouldSwipeRight() override;
    // Carries out a released action: markAsUnread and star slide back first
    // and then change the thread, none only slides back; any other action (or
    // none given) slides the content to target (a horizontal bar value) in
    // the action's colour and then completes it for the thread as it is now.
    // Nothing without a thread.
    void finishSwipe(std::optional<ThreadAction> action, int target);
    // Slides the content back to rest; at the end the strips turn white, the
    // swipe is idle again and completion runs.
    void resetSwipe(std::function<void()> completion = {});
    // The list's quick-swipe keys: the short action of that side, slid out
    // towards it.
    void quickSwipe(bool right);
    // A list command on this row: slides out (right for one of the right swipe
    // actions, left otherwise) and then performs the action on the thread as
    // it is now, telling nobody.
    void performWithSwipe(ThreadAction action, const std::optional<QDateTime> &date = std::nullopt,
        const std::shared_ptr<List> &list = nullptr);
    // After the slide-out: inbox, archive and delete tell the delegate and
    // then move the thread into that box of its own account (delete into the
    // trash); list and read later open their pop-over; markAsSpam,
    // unsubscribe and compose tell the delegate and slide back; the others
    // slide back, changing nothing.
    void completeSwipeAction(std::optional<ThreadAction> action, const Thread &thread);
    // Flips the read state the row shows and sends it for the thread; a row
    // whose dot stays hidden whatever it is given (back from read later, an
    // overdue follow-up in the inbox) sends the opposite of the thread's own.
    void toggleReadAfterSwipe(const Thread &thread);
    static void toggleStarAfterSwipe(MailDispatcher &dispatcher, const Thread &thread);
    // Whether a slide runs.
    bool isSliding() const { return m_slide != nullptr; }

    // A list command on this row without the slide: inbox, archive, delete
    // (into the trash) and markAsSpam move the thread, list and readLater
    // with the list or date given (none: nothing moves); then
    // movedThreadWithoutSwipe is announced, also when nothing moved. Nothing
    // at all without a thread. No date is checked.
    void performWithoutSwipe(ThreadAction action, const std::optional<QDateTime> &date = std::nullopt,
        const std::shared_ptr<List> &list = nullptr);
    // The list picker (list) or the read-later chooser (readLater) in a
    // transient pop-over under the row, for thread: its choice acts on that
    // thread whatever the row shows by then. Closes a pop-over the row still
    // shows; shows nothing outside a window or without the controller.
    void showActionPopover(ThreadAction action, const Thread &thread);
    // The thread the open action pop-over acts on; none once it acted or
    // closed.
    const std::optional<Thread> &popoverThread() const { return m_popoverThread; }
    // The pop-overs' choices. A date in the past is refused with an alert and
    // the chooser stays; a new list is created first and the thread moved
    // once the service has it. Each close slides the row back.
    void readLaterDateWasSelected(const QDateTime &date) override;
    void laterViewControllerWillDisappear() override;
    void listWasSelected(const std::shared_ptr<List> &list) override;
    void newListWasEnteredWithName(const QString &name) override;
    void listsViewControllerWillDisappear() override;

    // Whether swiping is on, as the last configuration set it.
    bool allowsSwipeActions() const;
    // The subject as shown, before eliding.
    QString subjectText() const;
    // The avatar lookups started and not yet answered.
    int avatarLookupsPending() const { return m_avatarLookupsPending; }

    // Outlets; avatarImageView and starView may be null in a layout.
    ImageView *avatarImageView() const { return m_avatarImageView; }
    RowTextField *participantsLabel() const { return m_participantsLabel; }
    RowTextField *subjectLabel() const { return m_subjectLabel; }
    RowTextField *previewLabel() const { return m_previewLabel; }
    RowTextField *timestampLabel() const { return m_timestampLabel; }
    QLabel *messageCountLabel() const { return m_messageCountLabel; }
    QLabel *attachmentIcon() const { return m_attachmentIcon; }
    RowTextField *readLaterLabel() const { return m_readLaterLabel; }
    QLabel *starView() const { return m_starView; }
    QLabel *unreadIcon() const { return m_unreadIcon; }
    QLabel *readLaterIcon() const { return m_readLaterIcon; }
    DesignableView *trackView() const { return m_trackView; }
    QLabel *trackIcon() const { return m_trackIcon; }
    QLabel *trackLabel() const { return m_trackLabel; }
    SwipeScrollView *scrollView() const { return m_scrollView; }
    DesignableView *backgroundView() const { return m_backgroundView; }
    DesignableView *leftSwipeBackgroundView() const { return m_leftSwipeBackgroundView; }
    DesignableView *rightSwipeBackgroundView() const { return m_rightSwipeBackgroundView; }
    QLabel *leftThreadActionIcon() const { return m_leftThreadActionIcon; }
    QLabel *rightThreadActionIcon() const { return m_rightThreadActionIcon; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A change of the application's font gives the texts their fonts anew,
    // as a row made now has them.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Layout { normal, compact };
    ThreadTableCellView(const LibraryStores &stores, Layout layout, QWidget *parent);

    void build();
    // The texts' fonts from the application's font, and the weights of the
    // read state the row shows.
    void setFonts();
    // DemiBold subject and participants while unread; only a change is set.
    void displayWeights(bool read);
    void layoutContent();
    void display(const Thread::Message &message);
    void loadAvatar(const QString &email);
    void hovered(bool entered);
    // Whether displayReadState keeps the unread dot hidden for the thread
    // whatever it is given.
    static bool unreadDotStaysHidden(const Thread &thread, const QDateTime &now);
    std::array<ThreadAction, 4> swipeActions() const;
    std::span<const ThreadAction> swipeActionsOf(const std::array<ThreadAction, 4> &actions) const;
    void showSwipeAction(const QColor &color, const QPixmap &icon);
    void fillContentWhileMoved(bool moved);
    // One slide of the content to target; end runs when it arrives (attached
    // true) or, posted, when the slide is given up for another slide or a
    // reuse (attached false: it acts on its thread and draws nothing).
    void slide(int target, std::function<void(bool attached)> end);
    void detachSlide();
    // What every slide back does when it arrives: white strips, no icons, the
    // swipe idle.
    void endResetSwipe();
    // The swipe of a row that shows another item now: given up, at rest.
    void abandonSwipe();

    const LibraryStores &m_stores;
    Layout m_layout;
    ThreadTableCellViewDelegate *m_delegate = nullptr;
    QString m_readLaterString;
    std::optional<Thread> m_thread;
    std::optional<ThreadsDataSourceItem> m_item;
    PublishSubject<bool> m_popoverStream;
    QPointer<Popover> m_popover;
    // The tracks controller's view, watched for the pointer while shown.
    QPointer<QWidget> m_tracksView;
    std::vector<double> m_breakpoints;
    bool m_swipeCompleted = false;
    // A child of the row; forgotten before it is deleted.
    QVariantAnimation *m_slide = nullptr;
    std::function<void(bool attached)> m_slideEnd;
    bool m_awake = false;
    // The application's font the texts' fonts were made from.
    QFont m_fontsFrom;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;
    std::optional<Thread> m_popoverThread;
    // Renewed by every reuse and avatar lookup: an answer for an older one is
    // dropped.
    quint64 m_avatarToken = 0;
    int m_avatarLookupsPending = 0;

    ImageView *m_avatarImageView = nullptr;
    RowTextField *m_participantsLabel = nullptr;
    RowTextField *m_subjectLabel = nullptr;
    RowTextField *m_previewLabel = nullptr;
    RowTextField *m_timestampLabel = nullptr;
    QLabel *m_messageCountLabel = nullptr;
    QLabel *m_attachmentIcon = nullptr;
    RowTextField *m_readLaterLabel = nullptr;
    QLabel *m_starView = nullptr;
    QLabel *m_unreadIcon = nullptr;
    QLabel *m_readLaterIcon = nullptr;
    DesignableView *m_trackView = nullptr;
    QLabel *m_trackIcon = nullptr;
    QLabel *m_trackLabel = nullptr;
    SwipeScrollView *m_scrollView = nullptr;
    DesignableView *m_backgroundView = nullptr;
    DesignableView *m_leftSwipeBackgroundView = nullptr;
    DesignableView *m_rightSwipeBackgroundView = nullptr;
    QLabel *m_leftThreadActionIcon = nullptr;
    QLabel *m_rightThreadActionIcon = nullptr;
};

} // namespace orvanta

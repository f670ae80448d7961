#pragma once

#include "ThreadList/ThreadsDataSource.h"
#include "apps/AppsViewController.h"
#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "compose/DraftRecipientsView.h"
#include "compose/TemplateChooserViewController.h"
#include "contacts/ContactsViewController.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/Button.h"
#include "controls/CalendarInviteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/MenuViewController.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "controls/NotificationTableCellView.h"
#include "controls/PopUpController.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "controls/TextFieldViewController.h"
#include "controls/ThreadActionPresentation.h"
#include "controls/TokenField.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/DockTile.h"
#include "kit/KitTableView.h"
#include "kit/LayoutConstant.h"
#include "kit/LayoutConstraint.h"
#include "kit/MessageBodyPage.h"
#include "kit/NamedImage.h"
#include "kit/OpenLocalFile.h"
#include "kit/Popover.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/PreviewPanel.h"
#include "kit/SegmentedControl.h"
#include "kit/ViewAlpha.h"
#include "mainwindow/ActivityNotificationViewController.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LSBFooterItemTableCellView.h"
#include "mainwindow/LSBFooterViewController.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/ContactTextField.h"
#include "popovers/GemButton.h"
#include "popovers/HyperlinkViewController.h"
#include "popovers/LaterViewController.h"
#include "popovers/PopoverTableViewController.h"
#include "popovers/SearchViewController.h"
#include "popovers/TextFormatterViewController.h"
#include "popovers/ThreadActionButton.h"
#include "popovers/TooltipViewController.h"
#include "popovers/UndoPopUpController.h"
#include "reading/ComposeDraftTableCellView.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessagePreviewTableCellViewDelegate.h"
#include "reading/MessageTableCellView.h"
#include "reading/MessageTableCellViewDelegate.h"
#include "reading/ThreadDetailViewController.h"
#include "rows/LeftSideBarTableCellView.h"
#include "rows/RowTextField.h"
#include "rows/ThreadTableCellView.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/LSBMenuViewController.h"
#include "shell/NotificationViewController.h"
#include "shell/OSXCoreConfiguration.h"
#include "shell/WindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/AppPasswordViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/OnboardingViewController.h"
#include "signin/SignUpViewController.h"
#include "signin/TitleViewController.h"
#include "signin/WebViewController.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/PreferenceCategory.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/BatchRequest.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Calendar/CalendarStore.h"
#include "Calendar/ICalendarFolderBackend.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactSync.h"
#include "Contacts/ContactsDataSource.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftStore.h"
#include "Drafts/ReplyRecipients.h"
#include "History/History.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"
#include "History/TeamHistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/StringHelpers.h"
#include "Tabs/TabsDataSource.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/List.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/DemoArrival.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/NotificationServer.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPdfDocument>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <unistd.h>

namespace orvanta {
class PreferencesViewController;
} // namespace orvanta

namespace orvanta::test {

// Records the history pages the engine hands on, and hands them on to the
// stores' own hand-off.
class RecordingHandOff : public HistoryPageHandOff {
public:
    explicit RecordingHandOff(std::shared_ptr<HistoryPageHandOff> stores)
        : m_stores(std::move(stores))
    {
    }
    void applyPage(HistorySync &engine, const QList<History> &page) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_records.append(page);
        }
        if (m_stores)
            m_stores->applyPage(engine, page);
    }
    void runThreadWorkers() override
    {
        if (m_stores)
            m_stores->runThreadWorkers();
    }
    const std::shared_ptr<HistoryPageHandOff> &stores() const { return m_stores; }
    // Whether a record named the id as new, updated or deleted (change).
    bool recorded(const QString &change, const QString &id) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            const QStringList &ids
                = change == "new" ? record.new_ : (change == "updated" ? record.updated : record.deleted);
            if (ids.contains(id))
                return true;
        }
        return false;
    }
    // Whether a record moved the thread to the archive.
    bool archived(const QString &threadId) const
    {
        std::lock_guard lock(m_mutex);
        for (const History &record : m_records) {
            for (const Thread &thread : record.threads) {
                if (thread.id == threadId && thread.box == Box::archive)
                    return true;
            }
        }
        return false;
    }

private:
    const std::shared_ptr<HistoryPageHandOff> m_stores;
    mutable std::mutex m_mutex;
    QList<History> m_records;
};

// Two fingers sideways over a row's swipe view, as a touchpad sends it: one
// wheel event of the phase, dx points across, stamped 40 ms after the last.
void swipeWheel(ThreadTableCellView *cell, Qt::ScrollPhase phase, int dx, qint64 &timestamp);

// The local service program as a child, its bases exported to this process,
// and the steps the end-to-end tests share: the demo user signed in, the
// main window open, the syncs at rest, a thread opened in the reading pane,
// a reply's composer in it.
class EndToEndFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets the events run while the virtual clock moves on by steps of 50 ms.
    void run(std::chrono::milliseconds span);
    // Launches the program and signs the demo user in by typing, from the
    // title screen, as a person does; the login screen filled in is saved as
    // the screenshot given, if any.
    void launchAndSignInByTyping(const QString &screenshot = {});
    // The demo user typed into the login window on screen (from its title
    // screen), until the main window shows.
    void signInByTyping(const QString &screenshot = {});
    // Drags the left sidebar's edge to x as a user does.
    void dragLeftTo(SplitView *split, int x);
    // Drags the thread list's right edge until the list is that wide, as a
    // user does to read the rows; the events are left to the caller.
    static void dragThreadListWidth(SplitView *split, int width);
    // What the service holds of a thread, as the user's session reads it;
    // empty when it has none or the read fails.
    static QJsonObject serviceThread(const QString &id);
    static QString serviceBox(const QString &id);
    // The first thread of an account's inbox, as the service lists it page by
    // page, that is wanted.
    static std::optional<Thread> serviceInboxThread(
        const QString &account, const std::function<bool(const Thread &)> &wanted);
    static std::optional<Thread> serviceInboxThread(const QString &account, const QString &id);
    // Lets the thread store's pass, the history syncs (the user's and the
    // team's), the commit queue and the contact syncs end.
    bool syncsAtRest();
    // A tab of the sidebar clicked as a user would, once the sidebar lists it.
    void clickSidebarTab(BaseViewController *main, const Tab &tab);
    // Signed in by typing, the demo's inbox stored, the window at this size:
    // the main window's content.
    void openMainWindow(QSize size, BaseViewController *&main);
    // A click on the thread list's row, then the reading pane until it shows
    // that thread's rows.
    void openThreadInPane(BaseViewController *main, int row);
    // Once the thread list lists the thread, a click on its row; the pane
    // then shows its messages.
    void openListedThread(BaseViewController *main, const QString &id);
    // The row of the first thread the list shows that passes; -1 when none.
    static int threadRowWhere(BaseViewController *main, const std::function<bool(const Thread &)> &wanted);
    // The same row, once the list shows it; -1 when none comes.
    int listedThreadRow(BaseViewController *main, const std::function<bool(const Thread &)> &wanted);
    // Whether the thread list comes to list more than the count given, a row
    // for each (and the first row's cell made, if asked), on the virtual clock.
    bool threadListShows(ThreadsViewController *pane, qint64 moreThan, bool firstCellMade = false);
    // The signed-in user's list of that name, if any.
    static std::shared_ptr<List> userList(const QString &name);
    // The first listed Google thread that passes and has no stored draft;
    // -1 when none.
    static int replyableRow(BaseViewController *main, const std::function<bool(const Thread &)> &wanted);
    // A thread with one correspondent that the user did not send last: its
    // reply goes to that one person.
    static bool oneCorrespondent(const Thread &thread) { return thread.to().size() == 1 && !thread.sent(); }
    // One of the reading pane's last message's own buttons, as the user
    // points at the message and clicks.
    void clickInPaneLastRow(ThreadDetailViewController *pane, Button *(MessageTableCellView::*button)() const);
    // Whether every full row of the reading pane has its body loaded and
    // measured, on the virtual clock.
    bool paneBodiesMeasured(ThreadDetailViewController *pane);
    // The pointer away from every cell of the reading pane, then the bodies'
    // web views given the real time their renderer needs to paint their
    // measured sizes: painted once two looks a moment apart agree.
    void pointerAwayFromPane(QWidget *window, ThreadDetailViewController *pane);
    // What a script evaluates to in a page's own world, once it answered.
    QVariant pageValue(QWebEngineView *view, const QString &script);
    // The composer in the pane's last compose row, once its page reported.
    ComposeDraftView *paneComposer(ThreadDetailViewController *pane);
    // Text typed into a composer's editor as the user types it, once the
    // editor has the focus; returns once the page reports the text.
    void typeIntoEditor(ComposeDraftView *composer, const QString &text);
    // Reply in the last row of the first replyable thread that passes, opened
    // in the pane: the pane's composer once its page reported, else null.
    ComposeDraftView *replyInPane(
        BaseViewController *main, ThreadDetailViewController *pane, const std::function<bool(const Thread &)> &wanted);
    // Whether the first syncs store the demo's eight unsent drafts (and its
    // three scheduled ones, if asked), on the virtual clock.
    bool demoDraftsStored(bool withScheduled = false);
    // Whether the draft store's worker has given the stored draft to the
    // service (and it passes, if asked), the sync queue settled.
    bool draftGivenToService(const QString &id, const std::function<bool(const Draft &)> &passes = {});
    // The service's copy of a draft, as the user's session reads it.
    static void readServiceDraft(const QString &id, QJsonObject &copy);
    // Whether the demo's inbox reaches the local store.
    bool inboxStored();
    // Whether the first contact syncs store the demo's 60 people and four
    // groups and end, on the virtual clock.
    bool demoContactsSynced();
    // The signed-in main window at 1600 by 800 in the contacts section, as
    // the user gets there (the footer's contacts item clicked), with the
    // contact sidebar at its first width: the window's content.
    void openContactsSection(BaseViewController *&main);
    // The contact sidebar's profile chosen (its header's segment clicked),
    // then the first listed thread whose sender has this address clicked:
    // once the sidebar shows that person and her list has loaded.
    void showResourcesOf(BaseViewController *main, const QString &email);
    // The preferences opened from the main window's thread list by Ctrl+,
    // as a user does, until they show; then, unless the category is General
    // (the pane they open on), its row of the menu clicked and 300 ms run.
    // With settleFirst the clock first runs on by 1.2 s and the tips close.
    void openPreferencesPane(BaseViewController *main, PreferenceCategory category,
        PreferencesViewController *&preferences, bool settleFirst = false);
    // The same from the start: signed in by typing with the window at this
    // size, the syncs at rest and the tips closed.
    void openPreferencesPane(QSize size, PreferenceCategory category, BaseViewController *&main,
        PreferencesViewController *&preferences, bool settleFirst = false);

    // The instant the service dates its demo data from, whole seconds of the
    // real time: the screens then show the dates a user of the demo sees.
    const QDateTime demoNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    VirtualClock &clock = VirtualClock::install(demoNow);
    // Further arguments of the local service, set before SetUp.
    QStringList serviceArguments;
    std::shared_ptr<HistoryPageHandOff> stores; // the stores' own, put back at the end
    QTemporaryDir folder;
    QProcess service;
    AppDelegate delegate;
    // The demo service enriches its first correspondents only: the contact
    // card's enrichment of anyone else is refused, and the library logs it.
    ExpectLog notEnriched { QStringLiteral("orvanta.system"), QStringLiteral("/v1/enrichedContacts/"), false };
};

// Most end-to-end tests need nothing more than the shared steps.
using EndToEndTest = EndToEndFixture;

// The reading pane's action bar over the demo (a newsletter unsubscribed
// from, a thread filed into a picked list, an invitation accepted), with the
// usage events the service keeps.
class ReadingPaneActionsEndToEndTest : public EndToEndFixture {
protected:
    // The usage events the service keeps.
    static QStringList serviceEvents()
    {
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/analytics/track"), {}));
        QStringList names;
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return names;
        for (const QJsonValue &event : answer.values().front()->toArray())
            names << event.toObject().value(QStringLiteral("name")).toString();
        return names;
    }
};

} // namespace orvanta::test

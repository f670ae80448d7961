#pragma once

#include "Contacts/Resources/ResourceDataSourceItem.h"
#include "Contacts/Resources/ResourceDataSourceMode.h"
#include "Mail/Records/Thread.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "activity/ActivityFeedViewController.h"
#include "apps/IntegrationViewController.h"
#include "kit/PreviewPanel.h"
#include "kit/ViewController.h"
#include "popovers/ContactGroupPopoverViewController.h"
#include "state/RSBSection.h"
#include "state/StateStoreAction.h"

#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class QScrollArea;

namespace orvanta {

class Button;
class ComposeNoteViewController;
class ContactGroupCollectionViewController;
class ContactInfoView;
class DesignableView;
class ElidedLabel;
class ImageView;
class Popover;
class RSBHeaderViewController;
class ResourceDataSource;
class ResourceDataSourceDelegate;
class SegmentStripItem;
class SegmentStripView;
class SocialButtonView;
class Spinner;
class TableView;
class TransientSubscriptions;
struct Contact;
struct LibraryStores;

namespace kit {
class LayoutConstant;
}

// What the contact sidebar asks of the main window.
class RightSideBarViewControllerDelegate {
public:
    virtual ~RightSideBarViewControllerDelegate() = default;
    // Write to this address (the sidebar's new-message button).
    virtual void emailAddressWasSelected(const QString &email) = 0;
    // Show this thread.
    virtual void threadWasSelected(const Thread &thread) = 0;
    // The sidebar asks to be shown.
    virtual void rightSideBarViewControllerShouldExpand() = 0;
};

// The contact sidebar beside the reading pane. Top to bottom: the header
// (RSBHeaderViewController), the card (headerView: busy indicator, avatar,
// name, address, social buttons, position, location and biography, the
// new-message, add-to-group and share buttons), the group area, the note
// editor (configured for the contact on the card, hidden without one), the
// section bar (hidden until a contact shows; a horizontal scroll area without
// scroll bars, as its five segments are wider than the pane) and the table of
// the contact's resources.
//
// What to show comes from the state bus only. Four actions are acted on as
// they come: an empty threadsSelected empties the card, a section chosen
// switches the panel, a note's measured height goes to the table's adaptor,
// and searchEnded asks for the resources again 0.7 s later. threadSelected,
// contactSelected, contactEmailSelected and removeGroupForContact go through
// a 0.2 s debounce, only the last of a burst reaching the handler; every
// other action is dropped.
//
// The card (RightSideBarCard.cpp): a thread shows its other party (the first
// recipient of one the user sent from an account, else the sender), an
// address its computed contact, looked up on the library's low-priority pool
// and shown on the main thread. Each lookup, contactSelected and clearing
// with true take a new generation; a lookup's result shows only while its
// generation is still the latest, so a slow lookup never replaces a later
// choice. The contact store's invalidations refill the card (0.2 s debounce)
// when they hold its address: only that address is recomputed, read from a
// copy kept under a lock for the store's thread. A group removal the user
// confirmed runs to its end whatever is chosen next, and reports nothing.
//
// Sections (RightSideBarSections.cpp): All, Messages, Notes, Tracking and
// Files set the list's mode; the first person shown marks All and loads the
// list in mode all, a later one keeps the mode. The list is loaded only while
// the pane is open and only for an address other than the last one loaded
// (lastContact); clearing with true forgets that address.
//
// Panels (RightSideBarPanels.cpp): the profile is the sidebar's own view; the
// activity feed and the Salesforce panel are made when chosen, laid over the
// profile at full width from headerView's top down, and faded out (0.25 s,
// 0.2 s), cleaned up and let go when another section is chosen; one chosen
// again during its fade stays. "activityHidden" in the user defaults is false
// from the moment the feed is chosen and true once it was removed; the first
// section at view load is the feed unless it is true.
//
// Actions (RightSideBarActions.cpp): "Add to Group" opens the group picker
// in a transient popover at the button's top (flipped when there is no room);
// the group picked is added to the card's contact, stored first at the
// group's level when it is not there yet. That request runs to its end
// whatever is shown next; only its alert is for the contact it began with.
// "New Message" hands the contact's recipient text to the delegate. The lock
// shares a private contact with the team (a personal one through the share
// request, any other stored as a team contact); success fades the lock out
// while the card still shows that address, a failure is told always.
//
// Preview (RightSideBarPreview.cpp): in the All and Files sections the
// resource table's Space press and every key release are taken; the release
// of Space (not repeated) with a row selected brings up the shared preview
// panel, of which the sidebar is then the controller and data source. Its
// one item is the selected attachment's file, while it has a message; the
// panel says "No Preview" for a file not fetched. Other sections leave the
// keys to the table.
//
// Main thread only, but for the lookups named above.
class RightSideBarViewController : public ViewController,
                                   public ContactGroupPopoverViewControllerDelegate,
                                   public kit::PreviewPanelController,
                                   public kit::PreviewPanelDataSource {
public:
    // The section bar's segments, in their order; the title of each is its
    // text.
    enum class SegmentedControlItem { all, messages, notes, tracking, files };
    static QString title(SegmentedControlItem item);
    // None for any other text.
    static std::optional<SegmentedControlItem> segmentedControlItem(const QString &title);
    static ResourceDataSourceMode mode(SegmentedControlItem item);

    explicit RightSideBarViewController(const LibraryStores &stores);
    ~RightSideBarViewController() override;

    static QString activityHiddenKey() { return QStringLiteral("activityHidden"); }
    static constexpr double stateDebounceSeconds = 0.2;
    static constexpr double contactStoreDebounceSeconds = 0.2;
    static constexpr double searchEndedDelaySeconds = 0.7;
    static constexpr double activityFeedFadeSeconds = 0.25;
    static constexpr double integrationFadeSeconds = 0.2;
    static constexpr double sectionBarFadeSeconds = 0.2;
    static constexpr double shareButtonFadeSeconds = 0.25;
    static constexpr int groupAreaHeight = 100;
    static constexpr int sectionBarHeight = 30;

    // True while the pane is collapsed; false again shows the contact on the
    // card once more.
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    RightSideBarViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(RightSideBarViewControllerDelegate *delegate) { m_delegate = delegate; }

    // The contact on the card, if any.
    const std::shared_ptr<Contact> &contact() const { return m_contact; }
    // The last contact whose resource list was loaded.
    const std::shared_ptr<Contact> &lastContact() const { return m_lastContact; }
    // Shows the contact: the card, its groups, and its list when the pane is
    // open and the address is not the one last loaded. None clears the card.
    void configure(const std::shared_ptr<Contact> &contact);
    // Clears the card; with true it reads "No contact selected", the list,
    // the section bar and the action buttons go, and a lookup under way is
    // dropped.
    void configureEmptyWithNoContactSelected(bool noContactSelected);
    // Looks up and shows the contact of an address ("Name <addr>" or
    // "addr"): nothing for the card's own address unless forced, nothing for
    // one reducing to empty. Forced, the pane is asked to open and the
    // profile brought back over the feed.
    void showContactWithEmail(const QString &email, bool force);
    // Fills the card from contact().
    void contactUpdated();
    void toggleActionButtonsWithShow(bool show);
    // The busy indicator with a blank card, until the next configure().
    void beginRefreshing();
    void endRefreshing();
    // Loads the card contact's list in the list's mode (all for none); not
    // while collapsed.
    void fetchPreviousInteractions();

    // Switches to the section's panel.
    void show(RSBSection section);

    // The card's buttons (RightSideBarActions.cpp).
    void addToGroupButtonPressed();
    void newMessageButtonPressed();
    void shareButtonPressed();
    // The group picker's choice.
    void contactGroupWasSelected(const ContactGroup &group) override;
    // The last group picker, while it lives.
    Popover *popover() const;

    // The preview panel (RightSideBarPreview.cpp).
    bool acceptsPreviewPanelControl(kit::PreviewPanel *panel) override;
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override;
    void endPreviewPanelControl(kit::PreviewPanel *panel) override;
    int numberOfPreviewItems(kit::PreviewPanel *panel) override;
    QUrl previewItemAt(kit::PreviewPanel *panel, int index) override;

    // The resource list's accessors, handed to the table's adaptor.
    qint64 count() const;
    ResourceDataSourceItem lookup(qint64 index) const;
    ResourceDataSourceMode lookupMode() const;
    // Null before the view loads.
    std::shared_ptr<ResourceDataSource> dataSource() const { return m_resourceDataSource; }
    const std::shared_ptr<ResourceDataSourceDelegate> &resourceDataSourceDelegate() const
    {
        return m_resourceDataSourceDelegate;
    }

    // The section bar's entries; segment i stands for entry i.
    const std::vector<SegmentedControlItem> &segmentedControlItems() const { return m_segmentedControlItems; }
    // A segment's size: 7 per character of its title and 19 wide, 30 high.
    QSize sizeForSegment(int index) const;
    // A segment chosen by the user: the list of the contact on the card in
    // that segment's mode; nothing without a contact or outside the entries.
    void didSelectSegment(int index);

    // The panels while they exist (also during their fade-out).
    ActivityFeedViewController *activityFeedViewController() const { return m_activityFeed; }
    IntegrationViewController *integrationViewController() const { return m_integration; }

    // The views, made at the first call of any of them.
    RSBHeaderViewController *rsbHeaderViewController();
    DesignableView *headerView();
    Spinner *progressIndicator();
    ImageView *avatarImageView();
    // One line each, cut with an ellipsis; fullText() is the whole.
    ElidedLabel *nameLabel();
    ElidedLabel *emailLabel();
    SocialButtonView *socialButtonView();
    ContactInfoView *contactInfoView();
    Button *newMessageButton();
    Button *addToGroupButton();
    Button *shareButton();
    DesignableView *contactGroupsContainer();
    QWidget *collectionViewContainer();
    kit::LayoutConstant *contactGroupCollectionViewHeightConstraint();
    ContactGroupCollectionViewController *collectionViewController();
    DesignableView *newNoteContainerView();
    ComposeNoteViewController *composeNoteViewController();
    SegmentStripView *segmentedControlCollectionView();
    QScrollArea *sectionBarScrollArea();
    TableView *bottomTableView();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The address the store's invalidations are recomputed for, written on
    // the main thread, read on the store's.
    struct CardAddress {
        std::mutex mutex;
        QString email;
    };

    void styleOutlets();
    void registerResourceCells();
    void subscribeStateStore();
    void subscribeIntegrationStore();
    // The bus actions acted on at once; true for those the handler takes.
    bool filterStateAction(const StateStoreAction &action);
    void handleStateAction(const StateStoreAction &action);
    void handleContactSelected(const StateStoreAction::ContactSelected &selected);
    void showGroupArea(bool shown);
    // Every write of the card's contact, so the store's thread sees its
    // address.
    void setCardContact(std::shared_ptr<Contact> contact);

    // RightSideBarCard.cpp
    void subscribeContactStore();
    void handleInvalidated(const QList<Contact> &contacts);
    void handleThreadSelected(const StateStoreAction::ThreadSelected &selected);
    void handleContactEmailSelected(const StateStoreAction::ContactEmailSelected &selected);
    void handleRemoveGroupForContact(const StateStoreAction::RemoveGroupForContact &removal);
    void showName(const Contact &contact);
    void showSharePrompt(const Contact &contact);
    bool isOwnAddress(const QString &email) const;

    // RightSideBarSections.cpp
    void configureSegmentedControl();
    SegmentStripItem *makeSegment(int index);
    // Marks All, the bar scrolled to its leading edge.
    void selectFirstSegment();

    // RightSideBarPreview.cpp: whether the table's key event is taken.
    bool tableKeyEvent(QKeyEvent *event);
    static bool previewsInMode(ResourceDataSourceMode mode);

    // RightSideBarPanels.cpp
    void showActivityFeed();
    void showIntegrationPanel();
    void removeIntegrationPanel();
    void removeActivityFeed();
    void placePanels();

    const LibraryStores &m_stores;
    bool m_collapsed = false;
    RightSideBarViewControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<Contact> m_contact;
    std::shared_ptr<Contact> m_lastContact;
    std::vector<SegmentedControlItem> m_segmentedControlItems;
    std::shared_ptr<ResourceDataSource> m_resourceDataSource;
    std::shared_ptr<ResourceDataSourceDelegate> m_resourceDataSourceDelegate;
    QPointer<ActivityFeedViewController> m_activityFeed;
    QPointer<IntegrationViewController> m_integration;
    // The subscriptions of the contact on the card, ended by each lookup.
    CancelableDisposable m_cancelable;
    // Confirmed group removals, each held until its stream ends.
    std::shared_ptr<TransientSubscriptions> m_removals;
    // Group changes and shares, each held until its stream ends.
    std::shared_ptr<TransientSubscriptions> m_requests;
    QPointer<Popover> m_popover;
    CompositeDisposable m_forever;
    const std::shared_ptr<CardAddress> m_cardAddress = std::make_shared<CardAddress>();
    // The latest lookup or choice; a lookup's result for an earlier one is
    // dropped.
    quint64 m_lookupGeneration = 0;
    // From beginRefreshing to endRefreshing.
    bool m_refreshing = false;

    RSBHeaderViewController *m_header = nullptr;
    ContactGroupCollectionViewController *m_groups = nullptr;
    kit::LayoutConstant *m_groupAreaHeight = nullptr;
    QPointer<DesignableView> m_headerView;
    QPointer<Spinner> m_progressIndicator;
    QPointer<ImageView> m_avatarImageView;
    QPointer<ElidedLabel> m_nameLabel;
    QPointer<ElidedLabel> m_emailLabel;
    QPointer<SocialButtonView> m_socialButtonView;
    QPointer<ContactInfoView> m_contactInfoView;
    QPointer<Button> m_newMessageButton;
    QPointer<Button> m_addToGroupButton;
    QPointer<Button> m_shareButton;
    QPointer<DesignableView> m_contactGroupsContainer;
    QPointer<QWidget> m_collectionViewContainer;
    QPointer<DesignableView> m_newNoteContainerView;
    ComposeNoteViewController *m_composeNote = nullptr;
    QPointer<QScrollArea> m_sectionBarScrollArea;
    QPointer<SegmentStripView> m_segmentedControlCollectionView;
    QPointer<TableView> m_bottomTableView;
};

} // namespace orvanta

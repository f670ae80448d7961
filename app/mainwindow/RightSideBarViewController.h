#pragma once

#include "Contacts/Resources/ResourceDataSourceItem.h"
#include "Contacts/Resources/ResourceDataSourceMode.h"
#include "Mail/Records/Thread.h"
#include "Observables/CompositeDisposable.h"
#include "activity/ActivityFeedViewController.h"
#include "apps/IntegrationViewController.h"
#include "kit/ViewController.h"
#include "state/RSBSection.h"
#include "state/StateStoreAction.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;

namespace orvanta {

class Button;
class ComposeNoteViewController;
class ContactGroupCollectionViewController;
class DesignableView;
class ImageView;
class RSBHeaderViewController;
class ResourceDataSource;
class ResourceDataSourceDelegate;
class SegmentStripView;
class Spinner;
class TableView;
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
// name, address, the new-message, add-to-group and share buttons), the group
// area, the note editor (configured for the contact on the card, hidden
// without one), the section bar (hidden until a contact shows) and the table
// of the contact's resources.
//
// What to show comes from the state bus only. Four actions are acted on as
// they come: an empty threadsSelected empties the card, a section chosen
// switches the panel, a note's measured height goes to the table's adaptor,
// and searchEnded asks for the resources again 0.7 s later. threadSelected,
// contactSelected, contactEmailSelected and removeGroupForContact go through
// a 0.2 s debounce, only the last of a burst reaching the handler; every
// other action is dropped.
//
// Panels (RightSideBarPanels.cpp): the profile is the sidebar's own view; the
// activity feed and the Salesforce panel are made when chosen, laid over the
// profile at full width from headerView's top down, and faded out (0.25 s,
// 0.2 s), cleaned up and let go when another section is chosen; one chosen
// again during its fade stays. "activityHidden" in the user defaults is false
// from the moment the feed is chosen and true once it was removed; the first
// section at view load is the feed unless it is true.
//
// Main thread only.
class RightSideBarViewController : public ViewController {
public:
    explicit RightSideBarViewController(const LibraryStores &stores);
    ~RightSideBarViewController() override;

    static QString activityHiddenKey() { return QStringLiteral("activityHidden"); }
    static constexpr double stateDebounceSeconds = 0.2;
    static constexpr double searchEndedDelaySeconds = 0.7;
    static constexpr double activityFeedFadeSeconds = 0.25;
    static constexpr double integrationFadeSeconds = 0.2;
    static constexpr double sectionBarFadeSeconds = 0.2;
    static constexpr double shareButtonFadeSeconds = 0.25;
    static constexpr int groupAreaHeight = 100;

    // True while the pane is collapsed; false again shows the contact on the
    // card once more.
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    RightSideBarViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(RightSideBarViewControllerDelegate *delegate) { m_delegate = delegate; }

    // The contact on the card, if any.
    const std::shared_ptr<Contact> &contact() const { return m_contact; }
    // Shows the contact: its name, its groups' tokens.
    virtual void configure(const std::shared_ptr<Contact> &contact);
    // Clears the card; with true it reads "No contact selected".
    virtual void configureEmptyWithNoContactSelected(bool noContactSelected);

    // Switches to the section's panel.
    void show(RSBSection section);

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

    // The panels while they exist (also during their fade-out).
    ActivityFeedViewController *activityFeedViewController() const { return m_activityFeed; }
    IntegrationViewController *integrationViewController() const { return m_integration; }

    // The views, made at the first call of any of them.
    RSBHeaderViewController *rsbHeaderViewController();
    DesignableView *headerView();
    Spinner *progressIndicator();
    ImageView *avatarImageView();
    QLabel *nameLabel();
    QLabel *emailLabel();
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
    TableView *bottomTableView();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Filled by the contact card; called at their places.
    virtual void contactUpdated() { }
    virtual void configureSegmentedControl() { }
    virtual void fetchPreviousInteractions() { }
    virtual void subscribeContactStore() { }
    virtual void handleThreadSelected(const StateStoreAction::ThreadSelected &) { }
    virtual void handleContactEmailSelected(const StateStoreAction::ContactEmailSelected &) { }
    virtual void handleRemoveGroupForContact(const StateStoreAction::RemoveGroupForContact &) { }

private:
    void styleOutlets();
    void registerResourceCells();
    void subscribeStateStore();
    void subscribeIntegrationStore();
    // The bus actions acted on at once; true for those the handler takes.
    bool filterStateAction(const StateStoreAction &action);
    void handleStateAction(const StateStoreAction &action);
    void handleContactSelected(const StateStoreAction::ContactSelected &selected);
    void showGroupArea(bool shown);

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
    std::shared_ptr<ResourceDataSource> m_resourceDataSource;
    std::shared_ptr<ResourceDataSourceDelegate> m_resourceDataSourceDelegate;
    QPointer<ActivityFeedViewController> m_activityFeed;
    QPointer<IntegrationViewController> m_integration;
    CompositeDisposable m_forever;

    RSBHeaderViewController *m_header = nullptr;
    ContactGroupCollectionViewController *m_groups = nullptr;
    kit::LayoutConstant *m_groupAreaHeight = nullptr;
    QPointer<DesignableView> m_headerView;
    QPointer<Spinner> m_progressIndicator;
    QPointer<ImageView> m_avatarImageView;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_emailLabel;
    QPointer<Button> m_newMessageButton;
    QPointer<Button> m_addToGroupButton;
    QPointer<Button> m_shareButton;
    QPointer<DesignableView> m_contactGroupsContainer;
    QPointer<QWidget> m_collectionViewContainer;
    QPointer<DesignableView> m_newNoteContainerView;
    ComposeNoteViewController *m_composeNote = nullptr;
    QPointer<SegmentStripView> m_segmentedControlCollectionView;
    QPointer<TableView> m_bottomTableView;
};

} // namespace orvanta

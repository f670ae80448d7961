#pragma once

#include "Mail/Records/Thread.h"
#include "Observables/CompositeDisposable.h"
#include "activity/ActivityFeedViewController.h"
#include "kit/ViewController.h"
#include "state/RSBSection.h"

#include <QPointer>
#include <QString>

class QLabel;

namespace orvanta {

class ComposeNoteViewController;
class ContactGroupCollectionViewController;
class SegmentedControl;
struct Contact;
struct LibraryStores;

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

// The contact sidebar beside the reading pane: for now a strip of two
// sections over the profile, which shows its empty state, "No contact
// selected", and the activity feed panel laid over the profile while the
// feed is the section.
//
// A section comes from the strip through the state bus
// (rightSideBarSectionSelected) or from show(). The feed panel is made when
// the feed is chosen and none is attached, kept at full width from the
// profile's top down; leaving the feed fades the panel out over 0.25 s, then
// removes it, cleans it up and lets it go. The feed chosen again during that
// fade keeps the panel. "activityHidden" in the user defaults is false from
// the moment the feed is chosen and true once it was removed; the first
// section at view load is the feed unless it is true.
//
// A contact selected on the state bus (contactSelected) shows the profile:
// the contact's name over the strip of its group tokens, fed from the group
// store each time, and under it the note editor configured for the contact;
// none shows the empty state with the strip empty and the editor hidden.
//
// Main thread only.
class RightSideBarViewController : public ViewController {
public:
    explicit RightSideBarViewController(const LibraryStores &stores);
    ~RightSideBarViewController() override;

    static QString activityHiddenKey() { return QStringLiteral("activityHidden"); }
    static constexpr double activityFeedFadeSeconds = 0.25;

    // The sidebar's remembered collapsed state.
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed) { m_collapsed = collapsed; }

    RightSideBarViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(RightSideBarViewControllerDelegate *delegate) { m_delegate = delegate; }

    // Shows (true) or hides the empty state.
    virtual void configureEmptyWithNoContactSelected(bool empty);
    QLabel *emptyLabel();

    // Switches to the section's panel.
    void show(RSBSection section);
    // The feed panel while one exists (also during its fade-out).
    ActivityFeedViewController *activityFeedViewController() const { return m_activityFeed; }
    SegmentedControl *sectionControl();
    // The top of the profile area, where the panels start.
    QWidget *headerView();

    // The contact on show, if any, its name and its groups.
    const std::shared_ptr<Contact> &contact() const { return m_contact; }
    void showContact(std::shared_ptr<Contact> contact);
    QLabel *contactNameLabel();
    ContactGroupCollectionViewController *groupsViewController();
    QWidget *groupsContainerView();
    ComposeNoteViewController *composeNoteViewController();
    QWidget *newNoteContainerView();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeActivityFeed();
    void placeActivityFeed();

    const LibraryStores &m_stores;
    bool m_collapsed = false;
    RightSideBarViewControllerDelegate *m_delegate = nullptr;
    QLabel *m_empty = nullptr;
    QPointer<QWidget> m_profile;
    QPointer<QLabel> m_contactName;
    QPointer<QWidget> m_groupsContainer;
    ContactGroupCollectionViewController *m_groups = nullptr;
    QPointer<QWidget> m_newNoteContainer;
    ComposeNoteViewController *m_composeNote = nullptr;
    std::shared_ptr<Contact> m_contact;
    QPointer<SegmentedControl> m_sections;
    QPointer<QWidget> m_headerView;
    QPointer<ActivityFeedViewController> m_activityFeed;
    CompositeDisposable m_forever;
};

} // namespace orvanta

/*
 * Builds the contact sidebar's widgets, connects them to the stores and passes store actions and
 * widget events on to the card, the list and the panels. loadView creates the widgets; viewDidLoad
 * then wires the events, the list's source and its delegate, and subscribes to the stores last.
 * State actions pass through filterStateAction, which deals with some at once and lets four kinds
 * go on, debounced, to handleStateAction. A chosen contact ends in configure, which fills the card
 * and, while the pane is open, the list. m_contact is the person on the card, and advancing
 * m_lookupGeneration outdates lookups still under way.
 */
#include "mainwindow/RightSideBarViewController.h"

#include "Activity/Activity.h"
#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/Scheduler.h"
#include "Observables/TransientSubscriptions.h"
#include "activity/ActivityFeedViewController.h"
#include "apps/IntegrationViewController.h"
#include "contacts/ComposeNoteViewController.h"
#include "contacts/ContactInfoView.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "contacts/SegmentStripView.h"
#include "contacts/SocialButtonView.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "kit/NamedImage.h"
#include "rows/ThreadTableCellView.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvanta {

RightSideBarViewController::RightSideBarViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_removals(std::make_shared<TransientSubscriptions>())
    , m_requests(std::make_shared<TransientSubscriptions>())
{
}

RightSideBarViewController::~RightSideBarViewController()
{
    // The panel is left neither a controller nor a data source that is gone.
    if (kit::PreviewPanel::sharedPreviewPanelExists()) {
        // Reached only if the shared panel already exists, so tearing down the sidebar does not
        // ask for one otherwise.
        kit::PreviewPanel *panel = &m_stores.previewPanel();
        panel->controllerGone(this);
        if (panel->dataSource() == this)
            panel->setDataSource(nullptr);
    }
    // The store subscriptions end first, so no action arrives while the parts below are being
    // cleaned up.
    m_forever.dispose();
    // Its store subscriptions hold the list until it is told to end.
    if (m_resourceDataSource)
        m_resourceDataSource->cleanup();
    if (m_activityFeed)
        m_activityFeed->cleanup();
    if (m_integration)
        m_integration->cleanup();
    // Made in viewDidLoad without a parent, unlike the header and the note editor, which are given
    // this controller; so it is deleted here. It is still null if the view was never loaded, and
    // deleting null does nothing.
    delete m_groups;
}

// This and the accessors below call view() before reading their member, because the widgets do not
// exist until loadView has run. A caller may therefore use them at any time, at the price of
// building the view on first use.
RSBHeaderViewController *RightSideBarViewController::rsbHeaderViewController()
{
    view();
    return m_header;
}

DesignableView *RightSideBarViewController::headerView()
{
    view();
    return m_headerView;
}

Spinner *RightSideBarViewController::progressIndicator()
{
    view();
    return m_progressIndicator;
}

ImageView *RightSideBarViewController::avatarImageView()
{
    view();
    return m_avatarImageView;
}

ElidedLabel *RightSideBarViewController::nameLabel()
{
    view();
    return m_nameLabel;
}

ElidedLabel *RightSideBarViewController::emailLabel()
{
    view();
    return m_emailLabel;
}

SocialButtonView *RightSideBarViewController::socialButtonView()
{
    view();
    return m_socialButtonView;
}

ContactInfoView *RightSideBarViewController::contactInfoView()
{
    view();
    return m_contactInfoView;
}

Button *RightSideBarViewController::newMessageButton()
{
    view();
    return m_newMessageButton;
}

Button *RightSideBarViewController::addToGroupButton()
{
    view();
    return m_addToGroupButton;
}

Button *RightSideBarViewController::shareButton()
{
    view();
    return m_shareButton;
}

DesignableView *RightSideBarViewController::contactGroupsContainer()
{
    view();
    return m_contactGroupsContainer;
}

QWidget *RightSideBarViewController::collectionViewContainer()
{
    view();
    return m_collectionViewContainer;
}

kit::LayoutConstant *RightSideBarViewController::contactGroupCollectionViewHeightConstraint()
{
    view();
    return m_groupAreaHeight;
}

// Unlike the widgets around it, this one is made in viewDidLoad, not in loadView.
ContactGroupCollectionViewController *RightSideBarViewController::collectionViewController()
{
    view();
    return m_groups;
}

DesignableView *RightSideBarViewController::newNoteContainerView()
{
    view();
    return m_newNoteContainerView;
}

ComposeNoteViewController *RightSideBarViewController::composeNoteViewController()
{
    view();
    return m_composeNote;
}

SegmentStripView *RightSideBarViewController::segmentedControlCollectionView()
{
    view();
    return m_segmentedControlCollectionView;
}

QScrollArea *RightSideBarViewController::sectionBarScrollArea()
{
    view();
    return m_sectionBarScrollArea;
}

TableView *RightSideBarViewController::bottomTableView()
{
    view();
    return m_bottomTableView;
}

// Creates the widgets from top to bottom: header, card, group area, note editor, section bar,
// table. No contact data is read here; events, the list and the subscriptions follow in
// viewDidLoad. The root widget is returned without a parent.
QWidget *RightSideBarViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("RightSideBar"));
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::offWhite());
    root->setPalette(colors);
    // A child widget does not paint its palette's window colour by itself; without this the
    // off-white would not show.
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const LibraryStores &stores = m_stores;
    m_header = new RSBHeaderViewController(
        stores.integrationStore(), stores.stateStore(), stores.hotkeyStore(), stores.analytics(), this);
    auto *headerRow = new QHBoxLayout;
    // Clear of the window's menu button in the top right corner.
    headerRow->setContentsMargins(0, 0, 28, 0);
    // The segments follow the pane's width; below their least they widen the
    // pane no further.
    m_header->view()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_header->view()->setMinimumWidth(120);
    headerRow->addWidget(m_header->view(), 1);
    layout->addLayout(headerRow);

    m_headerView = new DesignableView(root);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    auto *card = new QVBoxLayout(m_headerView);
    card->setContentsMargins(12, 14, 12, 10);
    card->setSpacing(6);
    m_progressIndicator = new Spinner(m_headerView);
    // A hidden widget takes no room in the layout, so the avatar moves down only while
    // beginRefreshing shows the spinner above it.
    m_progressIndicator->hide();
    card->addWidget(m_progressIndicator, 0, Qt::AlignHCenter);
    m_avatarImageView = new ImageView(m_headerView);
    m_avatarImageView->setFixedSize(60, 60);
    m_avatarImageView->setIsCircle(true);
    card->addWidget(m_avatarImageView, 0, Qt::AlignHCenter);
    m_nameLabel = new ElidedLabel(m_headerView);
    m_nameLabel->setAlignment(Qt::AlignHCenter);
    QFont nameFont = m_nameLabel->font();
    nameFont.setPixelSize(16);
    nameFont.setWeight(QFont::DemiBold);
    m_nameLabel->setFont(nameFont);
    card->addWidget(m_nameLabel);
    m_emailLabel = new ElidedLabel(m_headerView);
    m_emailLabel->setAlignment(Qt::AlignHCenter);
    QPalette muted = m_emailLabel->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_emailLabel->setPalette(muted);
    card->addWidget(m_emailLabel);
    m_socialButtonView = SocialButtonView::create(stores.analytics(), SocialButtonView::builtHeight, m_headerView);
    card->addWidget(m_socialButtonView);
    m_contactInfoView = ContactInfoView::create(m_headerView);
    card->addWidget(m_contactInfoView);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_newMessageButton = new Button(QStringLiteral("New Message"), m_headerView);
    m_addToGroupButton = new Button(QStringLiteral("Add to Group"), m_headerView);
    m_shareButton = new Button(QStringLiteral("🔒"), m_headerView);
    for (Button *button : { m_newMessageButton.data(), m_addToGroupButton.data() })
        button->setFixedHeight(28);
    m_shareButton->setFlat(true);
    // In the card's top right corner, over the layout: in the row of buttons
    // it would widen the pane whenever a private contact shows.
    m_shareButton->setFixedSize(28, 28);
    // No layout holds this button, so its place has to be set by hand; eventFilter does that
    // whenever the card or the root is resized, moved or laid out again.
    m_shareButton->hide();
    buttons->addStretch(1);
    buttons->addWidget(m_newMessageButton);
    buttons->addWidget(m_addToGroupButton);
    buttons->addStretch(1);
    card->addLayout(buttons);
    layout->addWidget(m_headerView);
    // Runs only after the avatar and the three buttons are made, since it uses them without a
    // check.
    styleOutlets();

    m_contactGroupsContainer = new DesignableView(root);
    m_contactGroupsContainer->setObjectName(QStringLiteral("contactGroupsContainer"));
    auto *groupArea = new QVBoxLayout(m_contactGroupsContainer);
    groupArea->setContentsMargins(0, 0, 0, 0);
    m_collectionViewContainer = new QWidget(m_contactGroupsContainer);
    groupArea->addWidget(m_collectionViewContainer);
    // Height of the group area as a number that can be changed later. The function given to
    // setApply turns it into the container's fixed height, so showGroupArea can close the area by
    // setting 0.
    m_groupAreaHeight = new kit::LayoutConstant(groupAreaHeight, this);
    m_groupAreaHeight->setApply([area = m_contactGroupsContainer](double height) {
        if (area)
            area->setFixedHeight(int(height));
    });
    layout->addWidget(m_contactGroupsContainer);

    m_newNoteContainerView = new DesignableView(root);
    m_newNoteContainerView->setObjectName(QStringLiteral("newNoteContainerView"));
    auto *noteBox = new QVBoxLayout(m_newNoteContainerView);
    noteBox->setContentsMargins(10, 0, 10, 10);
    m_composeNote = new ComposeNoteViewController(stores, this);
    noteBox->addWidget(m_composeNote->view());
    layout->addWidget(m_newNoteContainerView);

    // The five segments are wider than the pane: the bar scrolls sideways
    // and shows no scroll bar.
    m_sectionBarScrollArea = new QScrollArea(root);
    m_sectionBarScrollArea->setObjectName(QStringLiteral("sectionBarScrollArea"));
    m_sectionBarScrollArea->setFrameShape(QFrame::NoFrame);
    m_sectionBarScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sectionBarScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps the width that configureSegmentedControl works out from its segments, rather
    // than being fitted to the viewport; the part that does not fit is what can be scrolled.
    m_sectionBarScrollArea->setWidgetResizable(false);
    m_sectionBarScrollArea->setFixedHeight(sectionBarHeight);
    m_sectionBarScrollArea->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_segmentedControlCollectionView = new SegmentStripView;
    m_segmentedControlCollectionView->setFixedHeight(sectionBarHeight);
    m_sectionBarScrollArea->setWidget(m_segmentedControlCollectionView);
    layout->addWidget(m_sectionBarScrollArea);

    m_bottomTableView = new TableView(root);
    m_bottomTableView->setObjectName(QStringLiteral("bottomTableView"));
    // The only item in the column with a stretch factor, so the table takes the height the parts
    // above leave over.
    layout->addWidget(m_bottomTableView, 1);
    registerResourceCells();
    return root;
}

// Colours and borders that need no contact, set once while the view is built. New Message is
// filled, with its border in the same colour; Add to Group is white with a blue outline and blue
// text.
void RightSideBarViewController::styleOutlets()
{
    m_shareButton->setTitleTextColor(ColorPalette::blue());
    m_avatarImageView->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
    const QColor filled(QStringLiteral("#53a0fd"));
    m_newMessageButton->setBorderWidth(1.5);
    m_newMessageButton->setCornerRadius(3);
    m_newMessageButton->setBackgroundColor(filled);
    m_newMessageButton->setBorderColor(filled);
    m_newMessageButton->setTitleTextColor(ColorPalette::white());
    m_addToGroupButton->setBorderWidth(1.5);
    m_addToGroupButton->setCornerRadius(3);
    m_addToGroupButton->setBackgroundColor(ColorPalette::white());
    m_addToGroupButton->setBorderColor(ColorPalette::blue());
    m_addToGroupButton->setTitleTextColor(ColorPalette::blue());
}

// Registers one maker for each kind of row. The identifiers come from ResourceDataSourceDelegate,
// so the table and the delegate agree on them; a new kind of row needs its maker added here.
void RightSideBarViewController::registerResourceCells()
{
    // The makers capture this reference by reference, which binds them to the stores object itself
    // and not to the local name. They stay valid after this function returns, for as long as that
    // object lives.
    const LibraryStores &stores = m_stores;
    TableView *table = m_bottomTableView;
    table->registerCell(ResourceDataSourceDelegate::threadCell(),
        [&stores] { return ThreadTableCellView::make(stores, ThreadTableCellView::compactIdentifier()); });
    table->registerCell(ResourceDataSourceDelegate::attachmentCell(),
        [&stores] { return new AttachmentTableCellView(stores.messageStore(), stores.userStore()); });
    table->registerCell(
        ResourceDataSourceDelegate::collapsedNoteCell(), [&stores] { return new NotePreviewTableCellView(stores); });
    table->registerCell(
        ResourceDataSourceDelegate::expandedNoteCell(), [&stores] { return new NoteTableCellView(stores); });
    table->registerCell(ResourceDataSourceDelegate::notificationCell(),
        [&stores] { return new NotificationTableCellView(stores.contactStore()); });
    table->registerCell(ResourceDataSourceDelegate::loadMoreCell(), [] { return new LoadMoreTableCellView; });
}

// The order matters: the list's delegate comes before the source that takes it, the group
// controller before showGroupArea and its container's first use, and the store subscriptions last,
// so that their handlers find everything in place.
void RightSideBarViewController::viewDidLoad()
{
    QWidget *root = view();
    // All three go to eventFilter: the root and the card for their changes of size and position,
    // the table for its keys.
    root->installEventFilter(this);
    m_headerView->installEventFilter(this);
    m_bottomTableView->installEventFilter(this);
    QObject::connect(m_addToGroupButton, &QPushButton::clicked, this, [this] { addToGroupButtonPressed(); });
    QObject::connect(m_newMessageButton, &QPushButton::clicked, this, [this] { newMessageButtonPressed(); });
    QObject::connect(m_shareButton, &QPushButton::clicked, this, [this] { shareButtonPressed(); });

    // With no stored value this is false, so the sidebar opens on the activity feed; a stored true
    // opens it on the contact's profile instead.
    const bool activityHidden = app::userDefaults()->value(activityHiddenKey(), false).toBool();
    m_header->configure();
    show(activityHidden ? RSBSection::contactProfile : RSBSection::activityFeed);
    // There is no list to divide into sections yet; configure fades the bar in with the first
    // contact.
    m_segmentedControlCollectionView->hide();

    QPointer<RightSideBarViewController> self(this);
    // The delegate needs the source's rows and the source needs the delegate when it is created.
    // Giving the delegate functions that look up the source when called breaks that circle. Each
    // one checks the controller first, since the delegate is shared and may outlive it.
    m_resourceDataSourceDelegate = std::make_shared<ResourceDataSourceDelegate>(
        m_stores.threadStore(), m_stores.analytics(), m_bottomTableView,
        [self](qint64 index) {
            // A row has to be returned even when the controller is gone, so an activity built from
            // an empty object takes its place.
            return self ? self->lookup(index) : ResourceDataSourceItem::activity(Activity(QJsonObject()));
        },
        [self] { return self ? self->lookupMode() : ResourceDataSourceMode::none; },
        [self] { return self ? self->dataSource() : nullptr; }, [self] { return self ? self->count() : 0; });
    ResourceDataSource::Dependencies lists;
    lists.threads = &m_stores.threadStore();
    lists.notes = &m_stores.contactNoteStore();
    lists.activities = &m_stores.activityStore();
    // Mode none means that nothing is listed until configure or a chosen section gives the source
    // a contact and a mode.
    m_resourceDataSource
        = ResourceDataSource::create(ResourceDataSourceMode::none, m_resourceDataSourceDelegate, false, lists);

    m_groups = new ContactGroupCollectionViewController(m_stores.stateStore());
    constrainInContainer(m_groups->view(), m_collectionViewContainer, 10);
    m_groups->resize();
    // Closed until configure finds a contact that belongs to at least one group.
    showGroupArea(false);

    configureSegmentedControl();
    subscribeStateStore();
    subscribeContactStore();
    subscribeIntegrationStore();
}

// Sets both the height and the visibility. The container has a fixed height, so the constant goes
// to 0 to give the room back, and comes back to groupAreaHeight when the area is shown.
void RightSideBarViewController::showGroupArea(bool shown)
{
    m_groupAreaHeight->setConstant(shown ? groupAreaHeight : 0);
    m_collectionViewContainer->setVisible(shown);
    m_contactGroupsContainer->setVisible(shown);
}

// Opening the pane runs configure again for the contact on the card, which loads the list that was
// skipped while it was closed. If that person's list was already loaded, the matching address
// keeps it. Closing only records the state, which holds back later fetches.
void RightSideBarViewController::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    if (!collapsed && m_contact)
        configure(m_contact);
}

// Changes m_contact and the copy of its address together, so a change to the card's contact should
// go through here. The copy sits behind a mutex and can be read under that lock without touching
// m_contact, which has none. With no contact the address is empty.
void RightSideBarViewController::setCardContact(std::shared_ptr<Contact> contact)
{
    m_contact = std::move(contact);
    std::lock_guard lock(m_cardAddress->mutex);
    m_cardAddress->email = m_contact ? m_contact->email : QString();
}

// The order of the chain matters. Actions move to the main thread before the filter, because the
// filter already changes widgets. The debounce comes after it, so actions the filter holds back do
// not restart the wait. Of several that pass in quick succession only the last is handled: a
// thread chosen and then a contact within the interval leaves just the contact.
void RightSideBarViewController::subscribeStateStore()
{
    QPointer<RightSideBarViewController> self(this);
    m_forever.add(
        m_stores.stateStore()
            .observeOn(Scheduler::main())
            .filter([self](const StateStoreAction &action) { return self && self->filterStateAction(action); })
            .debounce(durationFromSeconds(stateDebounceSeconds), Scheduler::main())
            .subscribe([self](const StateStoreAction &action) {
                if (self)
                    self->handleStateAction(action);
            }));
}

// More than a test: the kinds that return false here are carried out on the spot, without the
// debounce, or ignored. True means that the action goes on to handleStateAction.
bool RightSideBarViewController::filterStateAction(const StateStoreAction &action)
{
    using Kind = StateStoreAction::Kind;
    switch (action.kind()) {
    case Kind::threadSelected:
    case Kind::contactSelected:
    case Kind::contactEmailSelected:
    case Kind::removeGroupForContact:
        return true;
    // Only an empty selection matters here, and it clears the card at once. A selection of several
    // threads leaves the card as it is.
    case Kind::threadsSelected:
        if (action.payload<StateStoreAction::ThreadsSelected>()->threads.empty())
            configureEmptyWithNoContactSelected(true);
        return false;
    case Kind::rightSideBarSectionSelected:
        show(action.payload<StateStoreAction::RightSideBarSectionSelected>()->section);
        return false;
    case Kind::contactNoteHeight: {
        // Passed straight to the delegate, so a note's row takes its new height without the wait;
        // a report without a note is dropped.
        const auto *reported = action.payload<StateStoreAction::ContactNoteHeight>();
        if (m_resourceDataSourceDelegate && reported->note)
            m_resourceDataSourceDelegate->updateNoteHeight(*reported->note, reported->height);
        return false;
    }
    case Kind::searchEnded: {
        // The controller may be gone when the delay is over, hence the guarded pointer. The
        // contact and the pane's state are not captured: fetchPreviousInteractions reads them when
        // it runs, so it lists whoever is on the card by then, or nothing if the pane has closed.
        QPointer<RightSideBarViewController> self(this);
        app::delay(searchEndedDelaySeconds, [self] {
            if (self)
                self->fetchPreviousInteractions();
        });
        return false;
    }
    default:
        return false;
    }
}

// payload gives null for any type but the action's own, so at most one branch runs. The four
// branches match the four kinds that filterStateAction lets through; a new kind has to be added in
// both places.
void RightSideBarViewController::handleStateAction(const StateStoreAction &action)
{
    if (const auto *thread = action.payload<StateStoreAction::ThreadSelected>())
        handleThreadSelected(*thread);
    else if (const auto *contact = action.payload<StateStoreAction::ContactSelected>())
        handleContactSelected(*contact);
    else if (const auto *email = action.payload<StateStoreAction::ContactEmailSelected>())
        handleContactEmailSelected(*email);
    else if (const auto *group = action.payload<StateStoreAction::RemoveGroupForContact>())
        handleRemoveGroupForContact(*group);
}

// A choice without a contact empties the sidebar. Otherwise the card is filled, the section may
// change and the delegate is asked to open the pane.
void RightSideBarViewController::handleContactSelected(const StateStoreAction::ContactSelected &selected)
{
    if (!selected.contact) {
        configureEmptyWithNoContactSelected(true);
        return;
    }
    // The contact already on the card: nothing at all, forced or not.
    if (m_contact && m_contact->email == selected.contact->email)
        return;
    // No lookup still under way replaces this choice.
    ++m_lookupGeneration;
    configure(selected.contact);
    // Force only leads away from the activity feed; if another section is showing, it stays.
    // Without force the feed stays too, with the card filled behind it.
    if (selected.force && m_header->selectedSection() == RSBSection::activityFeed)
        show(RSBSection::contactProfile);
    // If the pane is closed, configure above has filled the card but not the list; that follows
    // once the pane opens and setCollapsed(false) is called.
    if (m_delegate)
        m_delegate->rightSideBarViewControllerShouldExpand();
}

// The action itself is not looked at: whatever changed, the header is configured again, and the
// integration panel too if it exists and a contact is on the card.
void RightSideBarViewController::subscribeIntegrationStore()
{
    QPointer<RightSideBarViewController> self(this);
    m_forever.add(
        m_stores.integrationStore().observeOn(Scheduler::main()).subscribe([self](const IntegrationStoreAction &) {
            if (!self)
                return;
            self->m_header->configure();
            if (self->m_contact && self->m_integration)
                self->m_integration->configure(*self->m_contact);
        }));
}

// 0 as long as viewDidLoad has not made the source, so callers can use it as an upper bound
// without checking for the source themselves.
qint64 RightSideBarViewController::count() const
{
    return m_resourceDataSource ? m_resourceDataSource->count() : 0;
}

// The index goes to the source unchecked, so the caller compares it with count() first, as
// previewItemAt does. Without a source the result is an activity built from an empty object.
ResourceDataSourceItem RightSideBarViewController::lookup(qint64 index) const
{
    if (!m_resourceDataSource)
        return ResourceDataSourceItem::activity(Activity(QJsonObject()));
    return (*m_resourceDataSource)[index];
}

// Without a source this is none, the same answer as for an emptied list, so callers need only one
// test.
ResourceDataSourceMode RightSideBarViewController::lookupMode() const
{
    return m_resourceDataSource ? m_resourceDataSource->mode() : ResourceDataSourceMode::none;
}

// Keys on the table are decided by tableKeyEvent, and a true from it keeps the key from the table.
// Changes of size, position or layout are only watched: they move the panels and the share button
// and then go on to the base class.
bool RightSideBarViewController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The type is tested before the cast, which is valid only for key events.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == m_bottomTableView.data())
        return tableKeyEvent(static_cast<QKeyEvent *>(event));
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest)
        && (watched == view() || watched == m_headerView.data())) {
        placePanels();
        // Keeps the share button 8 pixels from the card's top and right edges: with a card 300
        // wide and the button 28 wide, its left edge is at 300 - 28 - 8 = 264.
        if (m_headerView && m_shareButton)
            m_shareButton->move(m_headerView->width() - m_shareButton->width() - 8, 8);
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta

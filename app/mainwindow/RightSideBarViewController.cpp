#include "mainwindow/RightSideBarViewController.h"

#include "Observables/Scheduler.h"
#include "activity/ActivityFeedViewController.h"
#include "contacts/ComposeNoteViewController.h"
#include "controls/ColorPalette.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/ViewFades.h"
#include "kit/SegmentedControl.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace orvanta {

namespace {

// The strip's sidebarSegments, left to right.
constexpr std::array<RSBSection, 2> sidebarSegments { RSBSection::activityFeed, RSBSection::contactProfile };

int sidebarSegmentOf(RSBSection section)
{
    for (std::size_t segment = 0; segment < sidebarSegments.size(); ++segment) {
        if (sidebarSegments[segment] == section)
            return int(segment);
    }
    return -1;
}

} // namespace

RightSideBarViewController::RightSideBarViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

RightSideBarViewController::~RightSideBarViewController()
{
    m_forever.dispose();
    delete m_groups;
    if (m_activityFeed)
        m_activityFeed->cleanup();
}

QLabel *RightSideBarViewController::emptyLabel()
{
    view();
    return m_empty;
}

SegmentedControl *RightSideBarViewController::sectionControl()
{
    view();
    return m_sections;
}

QWidget *RightSideBarViewController::headerView()
{
    view();
    return m_headerView;
}

QLabel *RightSideBarViewController::contactNameLabel()
{
    view();
    return m_contactName;
}

ContactGroupCollectionViewController *RightSideBarViewController::groupsViewController()
{
    view();
    return m_groups;
}

QWidget *RightSideBarViewController::groupsContainerView()
{
    view();
    return m_groupsContainer;
}

ComposeNoteViewController *RightSideBarViewController::composeNoteViewController()
{
    view();
    return m_composeNote;
}

QWidget *RightSideBarViewController::newNoteContainerView()
{
    view();
    return m_newNoteContainer;
}

void RightSideBarViewController::configureEmptyWithNoContactSelected(bool empty)
{
    emptyLabel()->setVisible(empty);
    if (m_profile)
        m_profile->setVisible(!empty);
    if (empty && m_groups) {
        m_contact.reset();
        m_groups->update({});
        m_composeNote->configureEmpty();
    }
}

void RightSideBarViewController::showContact(std::shared_ptr<Contact> contact)
{
    view();
    if (!contact) {
        configureEmptyWithNoContactSelected(true);
        return;
    }
    m_contact = std::move(contact);
    const QString name = m_contact->fullName.value_or(QString()).trimmed();
    m_contactName->setText(name.isEmpty() ? m_contact->email : name);
    m_groups->update(m_stores.contactGroupStore().fetchGroups(*m_contact));
    m_composeNote->configure(*m_contact);
    configureEmptyWithNoContactSelected(false);
}

void RightSideBarViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::offWhite());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);

    auto *strip = new QHBoxLayout;
    // Clear of the window's menu button in the top right corner.
    strip->setContentsMargins(0, 0, 28, 0);
    m_sections = new SegmentedControl(int(sidebarSegments.size()), root);
    m_sections->setTrackingMode(SegmentedControl::TrackingMode::selectOne);
    // The strip follows the pane's width down to where both titles still
    // read; below that it widens the pane no further.
    m_sections->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_sections->setMinimumWidth(160);
    m_sections->setLabel(sidebarSegmentOf(RSBSection::activityFeed), QStringLiteral("Activity Feed"));
    m_sections->setLabel(sidebarSegmentOf(RSBSection::contactProfile), QStringLiteral("Profile"));
    StateStore *states = &m_stores.stateStore();
    QObject::connect(m_sections, &SegmentedControl::segmentClicked, this, [states](int segment) {
        if (segment >= 0 && segment < int(sidebarSegments.size()))
            states->emit(StateStoreAction::RightSideBarSectionSelected { sidebarSegments[segment] });
    });
    strip->addWidget(m_sections, 1);
    layout->addLayout(strip);

    m_headerView = new QWidget(root);
    m_headerView->setFixedHeight(0);
    layout->addWidget(m_headerView);
    m_empty = new QLabel(QStringLiteral("No contact selected"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    QPalette muted = m_empty->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_empty->setPalette(muted);
    layout->addWidget(m_empty);

    m_profile = new QWidget(root);
    auto *profile = new QVBoxLayout(m_profile);
    profile->setContentsMargins(0, 0, 0, 0);
    m_contactName = new QLabel(m_profile);
    m_contactName->setTextFormat(Qt::PlainText);
    m_contactName->setAlignment(Qt::AlignHCenter);
    QFont nameFont = m_contactName->font();
    nameFont.setPixelSize(16);
    nameFont.setWeight(QFont::DemiBold);
    m_contactName->setFont(nameFont);
    profile->addWidget(m_contactName);
    m_groupsContainer = new QWidget(m_profile);
    m_groupsContainer->setObjectName(QStringLiteral("groupsContainer"));
    m_groups = new ContactGroupCollectionViewController(m_stores.stateStore());
    auto *groupsBox = new QVBoxLayout(m_groupsContainer);
    groupsBox->setContentsMargins(10, 10, 10, 10);
    groupsBox->addWidget(m_groups->view());
    profile->addWidget(m_groupsContainer);
    m_newNoteContainer = new QWidget(m_profile);
    m_newNoteContainer->setObjectName(QStringLiteral("newNoteContainer"));
    auto *noteBox = new QVBoxLayout(m_newNoteContainer);
    noteBox->setContentsMargins(10, 0, 10, 10);
    m_composeNote = new ComposeNoteViewController(m_stores, this);
    noteBox->addWidget(m_composeNote->view());
    profile->addWidget(m_newNoteContainer);
    profile->addStretch(1);
    layout->addWidget(m_profile, 1);
    m_profile->hide();
    root->installEventFilter(this);
    m_headerView->installEventFilter(this);

    QPointer<RightSideBarViewController> self(this);
    m_forever.add(m_stores.stateStore().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
        if (!self)
            return;
        if (const auto *chosen = action.payload<StateStoreAction::RightSideBarSectionSelected>())
            self->show(chosen->section);
        else if (const auto *selected = action.payload<StateStoreAction::ContactSelected>())
            self->showContact(selected->contact);
    }));

    const bool activityHidden = app::userDefaults()->value(activityHiddenKey(), false).toBool();
    show(activityHidden ? RSBSection::contactProfile : RSBSection::activityFeed);
}

void RightSideBarViewController::show(RSBSection section)
{
    view();
    m_sections->setSelectedSegment(sidebarSegmentOf(section));
    if (section != RSBSection::activityFeed && m_activityFeed && m_activityFeed->view()->parent()) {
        QPointer<RightSideBarViewController> self(this);
        fadeOut(m_activityFeed->view(), activityFeedFadeSeconds, [self] {
            if (self)
                self->removeActivityFeed();
        });
    }
    switch (section) {
    case RSBSection::contactProfile:
        configureEmptyWithNoContactSelected(!m_contact);
        return;
    case RSBSection::activityFeed:
        break;
    case RSBSection::salesforce:
        return;
    }
    app::userDefaults()->setValue(activityHiddenKey(), false);
    if (m_activityFeed && m_activityFeed->view()->parent()) {
        // Chosen again during its fade-out: it stays.
        if (isFadingOut(m_activityFeed->view()))
            fadeIn(m_activityFeed->view(), activityFeedFadeSeconds);
        return;
    }
    const LibraryStores &stores = m_stores;
    m_activityFeed = new ActivityFeedViewController(stores.activityStore(), stores.threadStore(), stores.userStore(),
        stores.contactStore(), stores.stateStore(), this);
    QWidget *panel = m_activityFeed->view();
    panel->setParent(view());
    placeActivityFeed();
    panel->raise();
    panel->show();
}

void RightSideBarViewController::removeActivityFeed()
{
    app::userDefaults()->setValue(activityHiddenKey(), true);
    if (!m_activityFeed)
        return;
    ActivityFeedViewController *feed = m_activityFeed;
    m_activityFeed = nullptr;
    feed->view()->setParent(nullptr);
    feed->cleanup();
    // Its view goes with it, after the fade's own completion has returned.
    feed->deleteLater();
}

void RightSideBarViewController::placeActivityFeed()
{
    if (!m_activityFeed || !m_headerView)
        return;
    QWidget *root = view();
    const int top = m_headerView->y();
    m_activityFeed->view()->setGeometry(0, top, root->width(), std::max(0, root->height() - top));
}

bool RightSideBarViewController::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == view() || watched == m_headerView)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::LayoutRequest))
        placeActivityFeed();
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta

// The contact sidebar's sections: showing and clearing the contact, the busy
// state, the section bar and the contact's resource list.
#include "mainwindow/RightSideBarViewController.h"

#include "Contacts/Contact.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "apps/IntegrationViewController.h"
#include "contacts/ComposeNoteViewController.h"
#include "contacts/ContactInfoView.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/RSBSegmentedControlCollectionViewItem.h"
#include "contacts/SegmentStripView.h"
#include "contacts/SocialButtonView.h"
#include "controls/Button.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "state/LibraryStores.h"

#include <QScrollArea>
#include <QScrollBar>

#include <array>

namespace orvanta {

namespace {

using Item = RightSideBarViewController::SegmentedControlItem;

// Ties a section to the text on its segment and to the list mode it asks for. The text is also the
// lookup key in segmentedControlItem, so no two rows may share one.
struct Segment {
    Item item;
    const char *title;
    ResourceDataSourceMode mode;
};

// The row order is the order on the strip, because configureSegmentedControl copies the items from
// here. The first row has a second role: segmentOf falls back to it and selectFirstSegment picks
// index 0, so All has to stay in front.
constexpr std::array<Segment, 5> segments { {
    { Item::all, "All", ResourceDataSourceMode::all },
    { Item::messages, "Messages", ResourceDataSourceMode::mail },
    { Item::notes, "Notes", ResourceDataSourceMode::notes },
    { Item::tracking, "Tracking", ResourceDataSourceMode::tracking },
    { Item::files, "Files", ResourceDataSourceMode::attachments },
} };

const Segment &segmentOf(Item item)
{
    for (const Segment &segment : segments) {
        if (segment.item == item)
            return segment;
    }
    // An item without a row counts as All, so an enum value added without a row here gets that
    // title and mode rather than an error.
    return segments.front();
}

} // namespace

QString RightSideBarViewController::title(SegmentedControlItem item)
{
    return QString::fromLatin1(segmentOf(item).title);
}

// The reverse of title(). The match is exact, case included: "Files" gives the files item, "files"
// gives nothing.
std::optional<RightSideBarViewController::SegmentedControlItem> RightSideBarViewController::segmentedControlItem(
    const QString &title)
{
    for (const Segment &segment : segments) {
        if (title == QLatin1String(segment.title))
            return segment.item;
    }
    return std::nullopt;
}

ResourceDataSourceMode RightSideBarViewController::mode(SegmentedControlItem item)
{
    return segmentOf(item).mode;
}

void RightSideBarViewController::configure(const std::shared_ptr<Contact> &contact)
{
    // loadView makes the widgets used below, so the view is asked for before any of them is
    // touched.
    view();
    if (!contact) {
        configureEmptyWithNoContactSelected(true);
        return;
    }
    // Ends the busy state that beginRefreshing may have started. The card's contact is set before
    // the fetch further down, which reads m_contact and does nothing without it.
    endRefreshing();
    setCardContact(contact);
    contactUpdated();

    // The list is loaded once per address, and only while the pane is open:
    // the same person again (the card refilled, the pane opening) keeps it.
    if (!m_collapsed && (!m_lastContact || m_lastContact->email != contact->email)) {
        // Set only when the list is really loaded. A contact chosen while the pane is closed
        // leaves the old value, so the addresses still differ when setCollapsed(false) calls
        // configure again, and the list loads then.
        m_lastContact = contact;
        m_stores.contactStore().populate(*contact);
        if (!m_segmentedControlCollectionView->firstSelectedIndex())
            selectFirstSegment();
        fetchPreviousInteractions();
    }

    showGroupArea(!contact->groups.isEmpty());
    if (m_groups)
        m_groups->update(m_stores.contactGroupStore().fetchGroups(*contact));
    fadeIn(m_segmentedControlCollectionView, sectionBarFadeSeconds);
    // The same person again (the pane opening, the profile chosen, the card
    // refilled) keeps a note being written; the editor restarts only for
    // someone else.
    if (!m_composeNote->contact() || m_composeNote->contact()->email != contact->email)
        m_composeNote->configure(*contact);
    if (SegmentStripView *headerStrip = m_header->collectionView())
        fadeIn(headerStrip, sectionBarFadeSeconds);
    if (m_integration)
        m_integration->configure(*contact);
}

// Blanks the card in two cases. With true, nobody is chosen, and the list, groups, note and
// section bar are cleared or hidden too. With false, a lookup has begun: the list and the note
// stay, and so does m_lastContact, so a lookup that ends on the same address does not load the
// list again.
void RightSideBarViewController::configureEmptyWithNoContactSelected(bool noContactSelected)
{
    view();
    setCardContact(nullptr);
    m_avatarImageView->setImage(QPixmap());
    m_nameLabel->setFullText(noContactSelected ? QStringLiteral("No contact selected") : QString());
    m_emailLabel->setFullText(QString());
    m_socialButtonView->configure({});
    m_contactInfoView->hideRows();
    showGroupArea(false);
    if (noContactSelected) {
        // Nobody is chosen now: a lookup still under way shows nothing (and
        // so ends no busy state), and the next person, even the last one,
        // gets a list again.
        ++m_lookupGeneration;
        endRefreshing();
        m_lastContact.reset();
        toggleActionButtonsWithShow(false);
        if (m_groups)
            m_groups->update({});
        // Mode none makes fetchPreviousInteractions start the next person at all, and turns off
        // the space bar preview.
        if (m_resourceDataSource)
            m_resourceDataSource->set(ResourceDataSourceMode::none);
        m_composeNote->configureEmpty();
        fadeOut(m_segmentedControlCollectionView, sectionBarFadeSeconds);
        if (m_integration)
            m_integration->configureEmpty();
    }
    fadeOut(m_shareButton, shareButtonFadeSeconds);
}

void RightSideBarViewController::beginRefreshing()
{
    view();
    m_refreshing = true;
    m_progressIndicator->show();
    m_progressIndicator->startAnimation();
    // The false matters: true would call endRefreshing, stopping the spinner just started, and
    // would advance m_lookupGeneration, outdating the lookup being waited for.
    configureEmptyWithNoContactSelected(false);
}

void RightSideBarViewController::endRefreshing()
{
    view();
    m_refreshing = false;
    m_progressIndicator->stopAnimation();
    m_progressIndicator->hide();
}

void RightSideBarViewController::fetchPreviousInteractions()
{
    if (!m_contact || m_collapsed)
        return;
    // The mode in use carries over to the next person, so attachments stays attachments. A list
    // not yet loaded, or emptied, has mode none and starts at all.
    ResourceDataSourceMode listed = lookupMode();
    if (listed == ResourceDataSourceMode::none)
        listed = ResourceDataSourceMode::all;
    if (m_resourceDataSource)
        m_resourceDataSource->configure(*m_contact, listed);
}

void RightSideBarViewController::configureSegmentedControl()
{
    // Filled before the strip is reloaded, since makeSegment and sizeForSegment read it. It is
    // cleared first so that a second call does not double the entries.
    m_segmentedControlItems.clear();
    for (const Segment &segment : segments)
        m_segmentedControlItems.push_back(segment.item);
    SegmentStripView *strip = m_segmentedControlCollectionView;
    if (!strip)
        return;
    // The strip keeps these callbacks; the guarded pointer makes them do nothing once the
    // controller is gone.
    QPointer<RightSideBarViewController> self(this);
    strip->setItemMaker([self](int index) { return self ? self->makeSegment(index) : nullptr; });
    strip->didSelectItem = [self](int index) {
        if (self)
            self->didSelectSegment(index);
    };
    strip->reloadData(int(m_segmentedControlItems.size()));
    // The strip is exactly as wide as its segments, so none is stretched and
    // the scroll area can show its leading edge.
    int width = 0;
    for (int index = 0; index < int(m_segmentedControlItems.size()); ++index)
        width += sizeForSegment(index).width();
    strip->setFixedSize(width, sectionBarHeight);
}

SegmentStripItem *RightSideBarViewController::makeSegment(int index)
{
    if (index < 0 || index >= int(m_segmentedControlItems.size()))
        return nullptr;
    auto *item = new RSBSegmentedControlCollectionViewItem;
    item->setTitle(title(m_segmentedControlItems[std::size_t(index)]));
    return item;
}

// Outside the range this is an invalid size with width -1, so code that adds up widths has to stay
// within the items, as configureSegmentedControl does.
QSize RightSideBarViewController::sizeForSegment(int index) const
{
    if (index < 0 || index >= int(m_segmentedControlItems.size()))
        return QSize();
    return RSBSegmentedControlCollectionViewItem::itemSize(title(m_segmentedControlItems[std::size_t(index)]));
}

void RightSideBarViewController::selectFirstSegment()
{
    m_segmentedControlCollectionView->selectItem(0);
    // The bar shows no scroll bar, so it is moved back to its left edge to bring the chosen
    // segment into sight.
    m_sectionBarScrollArea->horizontalScrollBar()->setValue(0);
}

// Turns a strip index into a list: index 4 is the files item, mode() gives attachments, and the
// source is configured with that mode for the contact on the card.
void RightSideBarViewController::didSelectSegment(int index)
{
    if (index < 0 || index >= int(m_segmentedControlItems.size()))
        return;
    if (!m_contact)
        return;
    if (m_resourceDataSource)
        m_resourceDataSource->configure(*m_contact, mode(m_segmentedControlItems[std::size_t(index)]));
}

} // namespace orvanta

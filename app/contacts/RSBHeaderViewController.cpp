/*
 * Shows the contact sidebar's sections as a strip of segments beside a close button, and turns
 * clicks and the keyboard's cycling into announcements on the state bus. m_items is the list
 * behind the strip: configure() fills it, the strip's items are made from it, and a position in
 * the strip is an index into it, so the two must change together. The widgets exist once view()
 * has been called, which is why the accessors and configure() call it first.
 */
#include "contacts/RSBHeaderViewController.h"

#include "Integrations/IntegrationStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "kit/NamedImage.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

RSBHeaderSegmentedControlCollectionViewItem::RSBHeaderSegmentedControlCollectionViewItem(QWidget *parent)
    : SegmentStripItem(parent)
    , m_label(new QLabel(this))
    , m_sectionImage(new QLabel(this))
{
    setObjectName(identifier());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_sectionImage->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    layout->addWidget(m_sectionImage);
    // Both stay hidden until configure() picks the title or the icon.
    m_label->hide();
    m_sectionImage->hide();
    setBackgroundColor(ColorPalette::mist());
    // A selected segment keeps its white under the pointer. On leaving, an unselected one gets its
    // own colour back from itemBackgroundColor().
    onHover([this](bool entered) {
        if (isSelected())
            return;
        setBackgroundColor(entered ? ColorPalette::translucentMist() : itemBackgroundColor());
    });
    // Comes last because it needs the label. A virtual call in a constructor runs this class's own
    // version, which makes the title gray and the background mist.
    setSelected(false);
}

QColor RSBHeaderSegmentedControlCollectionViewItem::itemBackgroundColor() const
{
    return isSelected() ? ColorPalette::white() : ColorPalette::mist();
}

void RSBHeaderSegmentedControlCollectionViewItem::configure(RSBSection section, bool showTitle)
{
    m_section = section;
    // Each branch hides the other widget, so configuring an item again with the other choice
    // leaves no trace of the first.
    if (showTitle) {
        m_sectionImage->hide();
        m_label->setText(rawValue(section));
        m_label->show();
    } else {
        m_label->hide();
        m_sectionImage->show();
        m_sectionImage->setPixmap(kit::namedImage(iconName(section)));
    }
    // The icon's name for accessibility; the title when it shows.
    setToolTip(rawValue(section));
}

void RSBHeaderSegmentedControlCollectionViewItem::setSelected(bool selected)
{
    // The base class goes first, since itemBackgroundColor() below reads the new state through
    // isSelected().
    SegmentStripItem::setSelected(selected);
    QPalette colors = m_label->palette();
    // Only the title is recoloured; a segment showing its icon tells its selection by the
    // background alone.
    colors.setColor(QPalette::WindowText, selected ? ColorPalette::blue() : ColorPalette::gray());
    m_label->setPalette(colors);
    setBackgroundColor(itemBackgroundColor());
}

RSBHeaderViewController::RSBHeaderViewController(
    IntegrationStore &integrations, StateStore &states, HotkeyStore &hotkeys, Analytics &analytics, QObject *parent)
    : ViewController(parent)
    , m_integrations(integrations)
    , m_states(states)
    , m_hotkeys(hotkeys)
    , m_analytics(analytics)
{
}

RSBHeaderViewController::~RSBHeaderViewController()
{
    // Ends the keyboard subscription. An action already on its way to the main thread is caught by
    // the weak pointer in its handler.
    m_forever.dispose();
}

SegmentStripView *RSBHeaderViewController::collectionView()
{
    // m_collectionView is null until loadView() has run, so the view is asked for before the
    // pointer is read.
    view();
    return m_collectionView;
}

Button *RSBHeaderViewController::closeButton()
{
    view();
    return m_closeButton;
}

DesignableView *RSBHeaderViewController::closeButtonBackgroundView()
{
    view();
    return m_closeButtonBackgroundView;
}

QWidget *RSBHeaderViewController::loadView()
{
    auto *root = new QWidget;
    root->setFixedHeight(height);
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_collectionView = new SegmentStripView(root);
    // The strip may outlive the controller inside a pane that is torn down later.
    QPointer<RSBHeaderViewController> self(this);
    // Once the controller is gone the strip gets no item, instead of a call into a deleted object.
    m_collectionView->setItemMaker(
        [self](int index) { return self ? self->itemForRepresentedObjectAt(index) : nullptr; });
    m_collectionView->didSelectItem = [self](int index) {
        if (self)
            self->didSelectItemAt(index);
    };
    // The strip takes the width that the fixed square of the close button leaves.
    layout->addWidget(m_collectionView, 1);

    auto *background = new DesignableView(root);
    background->setFixedSize(height, height);
    auto *square = new QHBoxLayout(background);
    square->setContentsMargins(0, 0, 0, 0);
    m_closeButton = new Button(QStringLiteral("✕"), background);
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    m_closeButton->setTitleTextColor(ColorPalette::gray());
    m_closeButton->setFlat(true);
    // 38 in a square of 40, which leaves one pixel on each side for the border set below.
    m_closeButton->setFixedSize(height - 2, height - 2);
    square->addWidget(m_closeButton, 0, Qt::AlignCenter);
    QObject::connect(m_closeButton, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
    setCloseButtonBackgroundView(background);
    background->setBackgroundColor(ColorPalette::white());
    layout->addWidget(background);
    return root;
}

void RSBHeaderViewController::setCloseButtonBackgroundView(DesignableView *view)
{
    m_closeButtonBackgroundView = view;
    view->setBorderColor(QColor(QStringLiteral("#eeeeee")));
    view->setBorderWidth(1);
}

void RSBHeaderViewController::viewDidLoad()
{
    subscribeHotkeyStore();
    configure();
    // The button is a child of this background and holds the handler, so the handler refers back
    // to it weakly.
    QPointer<DesignableView> background = m_closeButtonBackgroundView;
    m_closeButton->onHover([background](bool entered) {
        if (background)
            background->setBackgroundColor(entered ? ColorPalette::translucentMist() : ColorPalette::white());
    });
}

void RSBHeaderViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    // This class does not subscribe to the integration store, so an integration added or removed
    // while the header was hidden is picked up here.
    configure();
}

void RSBHeaderViewController::subscribeHotkeyStore()
{
    QPointer<RSBHeaderViewController> self(this);
    // Moved to the main thread because cycling touches widgets. Other kinds are passed over, among
    // them toggleRightSideBar, which closeButtonPressed() puts on this same bus.
    m_forever.add(m_hotkeys.observeOn(Scheduler::main()).subscribe([self](const HotkeyStoreAction &action) {
        if (self && action.kind() == HotkeyStoreAction::Kind::cycleRSBHeader)
            self->cycle();
    }));
}

void RSBHeaderViewController::cycle()
{
    // Hidden, or inside a hidden pane.
    if (!view()->isVisible())
        return;
    const std::optional<int> current = m_collectionView->firstSelectedIndex();
    if (!current || m_items.empty())
        return;
    // With three sections, position 0 leads to 1, while position 2 gives 3, which is past the end
    // and goes back to the first.
    const std::size_t next = std::size_t(*current) + 1;
    if (next < m_items.size()) {
        m_states.emit(StateStoreAction::RightSideBarSectionSelected { m_items[next] });
        return;
    }
    // On the way back to the start the segment is marked here before it is announced; a step
    // forward, above, is announced without marking.
    const RSBSection first = m_items.front();
    select(first);
    m_states.emit(StateStoreAction::RightSideBarSectionSelected { first });
}

void RSBHeaderViewController::configure()
{
    view();
    std::vector<RSBSection> sections { RSBSection::activityFeed, RSBSection::contactProfile };
    // Without a value the integrations are not known, and the strip has just the two fixed
    // sections.
    if (const std::optional<Integrations> integrations = m_integrations.integrations()) {
        const bool salesforce = std::any_of(integrations->integrations.begin(), integrations->integrations.end(),
            [](const Integration &integration) { return integration.type == IntegrationType::salesforce; });
        if (salesforce)
            sections.push_back(RSBSection::salesforce);
    }
    // Comparing sizes is enough: the first two sections are fixed and Salesforce is the one that
    // comes and goes, so equal sizes mean equal lists. On the first call m_items is empty and the
    // strip gets built.
    if (sections.size() == m_items.size())
        return;
    // Read before the reload, while the strip still has its old selection. If Salesforce at
    // position 2 was selected and the list shrinks to two, nothing is remembered and no segment is
    // selected again.
    std::optional<RSBSection> remembered;
    if (const std::optional<int> selected = m_collectionView->firstSelectedIndex();
        selected && std::size_t(*selected) < sections.size())
        remembered = sections[std::size_t(*selected)];
    // Replaced before the reload, because the strip's items are made from m_items.
    m_items = std::move(sections);
    m_collectionView->reloadData(int(m_items.size()));
    if (remembered) {
        if (const std::optional<int> position = index(*remembered))
            m_collectionView->selectItem(*position);
    }
}

std::optional<RSBSection> RSBHeaderViewController::selectedSection()
{
    const std::optional<int> selected = collectionView()->firstSelectedIndex();
    if (!selected || std::size_t(*selected) >= m_items.size())
        return std::nullopt;
    return m_items[std::size_t(*selected)];
}

std::optional<int> RSBHeaderViewController::index(RSBSection section) const
{
    // A section the strip doesn't show gives no position, such as Salesforce without an
    // integration.
    const auto found = std::find(m_items.begin(), m_items.end(), section);
    if (found == m_items.end())
        return std::nullopt;
    return int(found - m_items.begin());
}

void RSBHeaderViewController::select(RSBSection section)
{
    // Checked before anything is deselected, so asking for a section that isn't shown leaves the
    // present selection alone.
    const std::optional<int> position = index(section);
    if (!position)
        return;
    collectionView()->deselectAll();
    m_collectionView->selectItem(*position);
}

SegmentStripItem *RSBHeaderViewController::itemForRepresentedObjectAt(int index)
{
    // The strip's index is checked against m_items, and an index outside it yields no item.
    if (index < 0 || std::size_t(index) >= m_items.size())
        return nullptr;
    // Made without a parent and handed to the strip that asked for it.
    auto *item = new RSBHeaderSegmentedControlCollectionViewItem;
    item->configure(m_items[std::size_t(index)], m_items.size() < 2);
    return item;
}

void RSBHeaderViewController::didSelectItemAt(int index)
{
    if (index >= 0 && std::size_t(index) < m_items.size())
        m_states.emit(StateStoreAction::RightSideBarSectionSelected { m_items[std::size_t(index)] });
}

void RSBHeaderViewController::closeButtonPressed()
{
    m_analytics.track(QStringLiteral("Right Sidebar Closed"));
    m_hotkeys.emit(HotkeyStoreAction::Kind::toggleRightSideBar);
    // At a click the pointer is usually still over the button, so the hover colour is put back
    // here instead of waiting for the pointer to leave.
    closeButtonBackgroundView()->setBackgroundColor(ColorPalette::white());
}

} // namespace orvanta

#pragma once

#include "Observables/CompositeDisposable.h"
#include "contacts/SegmentStripView.h"
#include "kit/ViewController.h"
#include "state/RSBSection.h"

#include <QColor>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;

namespace orvanta {

class Analytics;
class Button;
class DesignableView;
class HotkeyStore;
class IntegrationStore;
class StateStore;

// One segment of the contact sidebar's header: the section's title while the
// header shows fewer than two sections, its icon otherwise. White while
// selected, mist otherwise; an unselected segment turns translucent mist under
// the pointer.
class RSBHeaderSegmentedControlCollectionViewItem : public SegmentStripItem {
public:
    static QString identifier() { return QStringLiteral("RSBHeaderSegmentedControlCollectionViewItem"); }

    explicit RSBHeaderSegmentedControlCollectionViewItem(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QLabel *sectionImage() const { return m_sectionImage; }
    std::optional<RSBSection> section() const { return m_section; }
    // White when selected, mist otherwise.
    QColor itemBackgroundColor() const;

    void configure(RSBSection section, bool showTitle);
    void setSelected(bool selected) override;

private:
    QLabel *m_label = nullptr;
    QLabel *m_sectionImage = nullptr;
    std::optional<RSBSection> m_section;
};

// The header of the contact sidebar: a strip of equally wide segments, the
// activity feed, the contact profile and, while the user has a Salesforce
// integration (whatever its status), Salesforce; and a close button.
//
// A segment clicked, or the next one on the keyboard's cycleRSBHeader (the
// first after the last), is only announced as rightSideBarSectionSelected on
// the state bus; the sidebar answers with select(), which marks the segment
// and announces nothing. Cycling does nothing while the header is not on
// screen or no segment is selected. Close records "Right Sidebar Closed" and
// asks the keyboard bus to toggleRightSideBar.
//
// configure() rebuilds the strip only when the number of sections changed,
// keeping the selected position while it still exists. Main thread only.
class RSBHeaderViewController : public ViewController {
public:
    static constexpr int height = 40;

    RSBHeaderViewController(IntegrationStore &integrations, StateStore &states, HotkeyStore &hotkeys,
        Analytics &analytics, QObject *parent = nullptr);
    ~RSBHeaderViewController() override;

    const std::vector<RSBSection> &items() const { return m_items; }

    void configure();
    // The section of the first selected segment, if any.
    std::optional<RSBSection> selectedSection();
    std::optional<int> index(RSBSection section) const;
    void select(RSBSection section);
    void closeButtonPressed();

    SegmentStripView *collectionView();
    Button *closeButton();
    DesignableView *closeButtonBackgroundView();

    void viewWillAppear() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void subscribeHotkeyStore();
    void cycle();
    SegmentStripItem *itemForRepresentedObjectAt(int index);
    void didSelectItemAt(int index);
    void setCloseButtonBackgroundView(DesignableView *view);

    IntegrationStore &m_integrations;
    StateStore &m_states;
    HotkeyStore &m_hotkeys;
    Analytics &m_analytics;
    std::vector<RSBSection> m_items;
    CompositeDisposable m_forever;
    QPointer<SegmentStripView> m_collectionView;
    QPointer<Button> m_closeButton;
    QPointer<DesignableView> m_closeButtonBackgroundView;
};

} // namespace orvanta

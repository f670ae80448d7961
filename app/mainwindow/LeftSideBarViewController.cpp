#include "mainwindow/LeftSideBarViewController.h"

#include "controls/ColorPalette.h"
#include "state/StateStore.h"

#include "Observables/Scheduler.h"

#include <QPointer>

namespace orvanta {

LeftSideBarViewController::LeftSideBarViewController() = default;

LeftSideBarViewController::~LeftSideBarViewController()
{
    m_forever.dispose();
}

kit::WidthConstraint &LeftSideBarViewController::tableViewWidthConstraint()
{
    view();
    return m_widthConstraint;
}

void LeftSideBarViewController::configure(bool collapsed)
{
    m_state = collapsed ? LeftSideBarState::collapsed : LeftSideBarState::expanded;
}

void LeftSideBarViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::navy());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    m_widthConstraint.setTarget(root);

    QPointer<LeftSideBarViewController> self(this);
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>();
            if (!self || !collapsed)
                return;
            StateStore::sharedInstance().setLeftSideBarCollapsed(collapsed->collapsed);
            self->configure(collapsed->collapsed);
        }));
}

} // namespace orvanta

#include "controls/HoverTipViewController.h"

#include "controls/MenuViewController.h"

#include "kit/Popover.h"
#include "kit/PopoverOwner.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Long texts wrap instead of widening the tip past its window.
constexpr int maximumTipWidth = 320;

} // namespace

HoverTipViewController::HoverTipViewController() = default;

void HoverTipViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(4, 2, 4, 2);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(maximumTipWidth);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);
}

Popover &HoverTipViewController::popover()
{
    // Goes with the pop-over owner, before the application object.
    static QPointer<Popover> shared;
    if (!shared)
        shared = new Popover(PopoverOwner::object());
    return *shared;
}

void HoverTipViewController::show(const HoverTip &tip, QWidget *view)
{
    // A tip due after its button opened a menu would land on the menu's rows.
    if (MenuViewController::isMenuShownIn(view->window()))
        return;
    auto *controller = new HoverTipViewController;
    Popover &shared = popover();
    controller->view();
    controller->messageTextField()->setText(tip.message);
    shared.setContentViewController(controller);
    shared.setBehavior(Popover::Behavior::applicationDefined);
    shared.show(view, view->rect(), Popover::Edge::top);
    view->window()->raise();
}

void HoverTipViewController::dismiss()
{
    popover().close();
}

bool HoverTipViewController::isShownIn(const QWidget *window)
{
    const Popover &shared = popover();
    return shared.isShown() && shared.frame() && shared.frame()->window() == window;
}

} // namespace orvanta

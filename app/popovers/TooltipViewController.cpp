#include "popovers/TooltipViewController.h"

#include "controls/Button.h"
#include "controls/HexColor.h"
#include "kit/Popover.h"
#include "kit/PopoverOwner.h"
#include "state/StateStore.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Long messages wrap instead of widening the hint past its window.
constexpr int messageWidth = 260;

} // namespace

TooltipViewController::TooltipViewController() = default;

Popover &TooltipViewController::popover()
{
    // Goes with the pop-over owner, before the application object.
    static QPointer<Popover> shared;
    if (!shared)
        shared = new Popover(PopoverOwner::object());
    return *shared;
}

void TooltipViewController::viewDidLoad()
{
    m_layout = new QVBoxLayout(view());
    m_layout->setContentsMargins(12, 10, 12, 10);
    m_layout->setSpacing(0);
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_message = new QLabel;
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(messageWidth);
    // Hidden and taking no room until a kind with a button fills it in.
    m_button = new Button;
    m_button->setTitleTextColor(Qt::white);
    m_button->setBackgroundColor(colorWithRgba(QStringLiteral("#006090")));
    m_button->setCornerRadius(3.0);
    m_button->setFixedHeight(0);
    m_button->hide();
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { buttonPressed(); });
    m_layout->addWidget(m_title);
    m_layout->addSpacing(4);
    m_layout->addWidget(m_message);
    m_layout->addWidget(m_button);
}

void TooltipViewController::buttonPressed()
{
    if (m_buttonAction)
        m_buttonAction();
}

void TooltipViewController::show(
    UserStore &userStore, OnboardingTip tip, QWidget *view, std::function<void()> completion)
{
    Q_UNUSED(completion); // never called, as no caller waits for a hint
    if (!view || !view->window() || !view->window()->isActiveWindow())
        return;
    Popover &shared = popover();
    if (shared.isShown() && !tip.isOnDemand())
        return;
    if (tip.isShown() && !tip.isOnDemand())
        return;

    auto *controller = new TooltipViewController;
    controller->view();
    shared.setContentViewController(controller);
    shared.setBehavior(tip.kind() == OnboardingTip::Kind::OnboardingSend ? Popover::Behavior::semitransient
                                                                         : Popover::Behavior::transient);
    controller->m_tooltip = tip;
    controller->m_title->setText(tip.title());
    controller->m_message->setText(tip.message());
    if (const std::optional<QString> title = tip.buttonTitle(); title && tip.action()) {
        controller->m_button->setText(*title);
        controller->m_button->setTitleTextColor(Qt::white);
        controller->m_button->setVisible(true);
        // 15 above the button, 40 high, 20 below it.
        QVBoxLayout *layout = controller->m_layout;
        layout->insertSpacing(layout->indexOf(controller->m_button), 15);
        controller->m_button->setFixedHeight(40);
        QMargins margins = layout->contentsMargins();
        margins.setBottom(20);
        layout->setContentsMargins(margins);
        controller->m_buttonAction = tip.action();
    }
    shared.show(view, view->rect(), tip.preferredEdge());
    QPointer<TooltipViewController> guard(controller);
    shared.setDidClose([guard](Popover &closed) {
        if (guard)
            guard->popoverDidClose(closed);
    });
    tip.markShown(userStore);
}

void TooltipViewController::popoverDidClose(Popover &closed)
{
    if (!m_tooltip || &closed != &popover())
        return;
    if (m_tooltip->kind() == OnboardingTip::Kind::ActivityFeed)
        StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::finishOnboarding>());
}

} // namespace orvanta

#include "reading/ThreadDetailViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ViewFades.h"
#include "kit/ControllerFactory.h"
#include "popovers/UndoPopUpController.h"
#include "reading/InboxZeroView.h"
#include "state/StateStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

Button *ThreadDetailViewController::contactButton()
{
    view();
    return m_contactButton;
}

QWidget *ThreadDetailViewController::inboxZeroContainerView()
{
    view();
    return m_inboxZeroContainer;
}

InboxZeroView *ThreadDetailViewController::inboxZeroView() const
{
    return static_cast<InboxZeroView *>(m_inboxZeroView.data());
}

QLabel *ThreadDetailViewController::noSelectionLabel()
{
    view();
    return m_noSelection;
}

void ThreadDetailViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(root);
    // Clear of the window's menu button in the top right corner.
    layout->setContentsMargins(0, 8, 48, 0);
    auto *header = new QHBoxLayout;
    header->addStretch();
    m_contactButton = new Button(QStringLiteral("Open Sidebar"));
    m_contactButton->setCornerRadius(3);
    m_contactButton->setBackgroundColor(ColorPalette::lightGray());
    m_contactButton->setShowHover(true);
    m_contactButton->hide();
    header->addWidget(m_contactButton);
    layout->addLayout(header);

    // The empty states share the middle of the pane.
    auto *middle = new QGridLayout;
    m_noSelection = new QLabel(QStringLiteral("No conversation selected"));
    m_noSelection->setTextFormat(Qt::PlainText);
    m_noSelection->setAlignment(Qt::AlignCenter);
    QPalette muted = m_noSelection->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_noSelection->setPalette(muted);
    m_inboxZeroContainer = new QWidget;
    m_inboxZeroContainer->hide();
    middle->addWidget(m_noSelection, 0, 0);
    middle->addWidget(m_inboxZeroContainer, 0, 0);
    layout->addLayout(middle, 1);

    QObject::connect(m_contactButton, &QPushButton::clicked, m_contactButton, [] {
        StateStore::sharedInstance().emit(StateStoreAction::RightSideBarCollapsed { false, true });
    });

    // The toast of a sent message floats over the pane.
    const QString storyboard = QStringLiteral("Main");
    const QString identifier = QStringLiteral("undoPopUpController");
    if (ControllerFactory::hasController(storyboard, identifier)) {
        ViewController *made = ControllerFactory::instantiateViewController(storyboard, identifier);
        m_undoPopUp = dynamic_cast<UndoPopUpController *>(made);
        if (m_undoPopUp)
            m_undoPopUp->configure(UndoType::send, root);
        else
            delete made;
    }
}

void ThreadDetailViewController::configureWithIsInboxZero(bool isInboxZero)
{
    view();
    m_thread.reset();
    if (isInboxZero) {
        // One view is kept; it is made again only once it left the container.
        if (!m_inboxZeroView || m_inboxZeroView->parentWidget() != m_inboxZeroContainer) {
            delete m_inboxZeroView.data();
            m_inboxZeroView = InboxZeroView::inView(m_inboxZeroContainer);
        }
        fadeIn(m_inboxZeroContainer, zeroInboxAnimationDuration);
        fadeOut(m_noSelection, zeroInboxAnimationDuration);
    } else {
        fadeOut(m_inboxZeroContainer, zeroInboxAnimationDuration);
        fadeIn(m_noSelection, zeroInboxAnimationDuration);
    }
}

void ThreadDetailViewController::composeNewMessageToRecipients(const QStringList & /*recipients*/) { }

void ThreadDetailViewController::showThread(const Thread &thread, std::function<void()> completion)
{
    view();
    m_thread = thread;
    m_noSelection->hide();
    m_inboxZeroContainer->hide();
    if (completion)
        completion();
}

} // namespace orvanta

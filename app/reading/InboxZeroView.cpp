/*
 * Lays a picture, a title and two share buttons over a host widget and keeps them there. The
 * static text functions compose what is posted, and both buttons end in one helper that finds a
 * sharing service by name and hands it the text and the picture. A view gets tied to a container
 * only through inView(), which stores the container, watches its events and pins the geometry; one
 * built by the constructor alone follows nothing.
 */
#include "reading/InboxZeroView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "kit/NamedImage.h"
#include "kit/SharingService.h"

#include "Base/Network/ServiceBases.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The service is looked up again at each press instead of being kept from construction, so a
// button still on screen after its service went away ends in the early return.
void shareInboxZero(const QString &serviceName, const QString &text)
{
    const std::shared_ptr<SharingService> service = SharingService::named(serviceName);
    if (!service)
        return;
    service->performWithItems({ text, kit::namedImage(InboxZeroView::imageName()).toImage() });
}

// The button has no parent yet; it gets the view as its parent once the row it sits in joins the
// view's layout.
Button *inboxZeroShareButton(const QString &title, const QColor &color)
{
    auto *button = new Button(title);
    button->setTitleTextColor(ColorPalette::white());
    button->setBackgroundColor(color);
    button->setCornerRadius(3);
    button->setFixedSize(110, 30);
    return button;
}

} // namespace

QString InboxZeroView::productAddress()
{
    return serviceBaseUrl(ServiceBase::AccountWeb);
}

QString InboxZeroView::tweetText()
{
    return QStringLiteral("Just reached #InboxZero with ") + accountHandle()
        + QStringLiteral(", the amazing new app for #email! \U0001F48C ") + productAddress();
}

QString InboxZeroView::facebookText()
{
    return QStringLiteral("Just reached #InboxZero with Orvanta, the amazing new app for #email! \U0001F48C ")
        + productAddress();
}

InboxZeroView::InboxZeroView(QWidget *parent)
    : DesignableView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    // This stretch and the one at the end share the spare height equally, which keeps the column
    // centred vertically.
    layout->addStretch(1);

    m_imageView = new QLabel;
    m_imageView->setPixmap(kit::namedImage(imageName()));
    m_imageView->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_imageView);

    auto *title = new QLabel(QStringLiteral("You've reached Inbox Zero!"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::WindowText, ColorPalette::navy());
    title->setPalette(titleColors);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_tweetButton = inboxZeroShareButton(QStringLiteral("Tweet"), ColorPalette::blue());
    m_facebookButton = inboxZeroShareButton(QStringLiteral("Share"), ColorPalette::navy());
    buttons->addWidget(m_tweetButton);
    buttons->addWidget(m_facebookButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Without the service a button would do nothing: it does not show.
    m_tweetButton->setVisible(bool(SharingService::named(SharingService::postOnTwitter())));
    // Visibility is set only after the row has joined the layout: showing a button that still had
    // no parent would open it as a window of its own.
    m_facebookButton->setVisible(bool(SharingService::named(SharingService::postOnFacebook())));
    connect(m_tweetButton, &QPushButton::clicked, this, [this] { tweetButtonPressed(); });
    connect(m_facebookButton, &QPushButton::clicked, this, [this] { facebookButtonPressed(); });
}

InboxZeroView *InboxZeroView::inView(QWidget *container)
{
    if (!container)
        return nullptr;
    auto *zero = new InboxZeroView(container);
    // Stored before the filter and pin() are used, since both read it.
    zero->m_container = container;
    container->installEventFilter(zero);
    zero->pin();
    // A child added to a parent that is already visible stays hidden until it is shown.
    zero->show();
    zero->raise();
    return zero;
}

void InboxZeroView::pin()
{
    if (!m_container)
        return;
    // The container's size, its centre 50 points above the container's.
    QRect frame = m_container->rect();
    // The whole view moves, not just its content: in a 600 by 400 container it spans y -50 to 350,
    // so the column centres on y 150 instead of 200.
    frame.translate(0, -50);
    setGeometry(frame);
}

bool InboxZeroView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize)
        pin();
    // The resize is only observed here; whether the event goes on to the container is the base
    // class's answer.
    return DesignableView::eventFilter(watched, event);
}

void InboxZeroView::tweetButtonPressed()
{
    shareInboxZero(SharingService::postOnTwitter(), tweetText());
}

void InboxZeroView::facebookButtonPressed()
{
    shareInboxZero(SharingService::postOnFacebook(), facebookText());
}

} // namespace orvanta

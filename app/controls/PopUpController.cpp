#include "controls/PopUpController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace orvanta {

namespace {

std::function<QWidget *()> &currentWindowSource()
{
    static std::function<QWidget *()> source;
    return source;
}

} // namespace

void PopUpController::setCurrentWindow(std::function<QWidget *()> currentWindow)
{
    currentWindowSource() = std::move(currentWindow);
}

PopUpController &PopUpController::sharedInstance()
{
    // Kept for the life of the process.
    static PopUpController *instance = new PopUpController;
    return *instance;
}

QWidget *PopUpController::loadView()
{
    auto *view = new QWidget;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(30, 25, 30, 25);
    layout->setSpacing(0);
    layout->addStretch();
    m_image = new QLabel(view);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image);
    m_title = new QLabel(view);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSize(14);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_description = new QLabel(view);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    m_button = new Button(view);
    m_button->setTitleTextColor(ColorPalette::blue());
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { buttonPressed(); });
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

void PopUpController::show(const QString &title, const QString &description, const std::optional<QImage> &image,
    const std::optional<QString> &buttonTitle, std::function<void()> buttonAction)
{
    if (!m_popover) {
        // Tracking clicks, no border, the content kept across closes. The
        // panel's controller then owns the card; both live for the process.
        m_popover = new PopoverWindowController(false, true, 0.0);
        m_popover->setContentViewController(this);
    }
    // The card lives for the process, its window no longer than the window
    // it showed in.
    rebuildViewIfDestroyed();
    view();
    m_title->setText(title);
    m_description->setText(description);
    if (image && !image->isNull()) {
        m_image->setPixmap(QPixmap::fromImage(image->scaledToHeight(60, Qt::SmoothTransformation)));
        m_image->setFixedHeight(60 + 15);
        m_image->show();
    } else {
        m_image->clear();
        m_image->setFixedHeight(0);
        m_image->hide();
    }
    if (buttonTitle && buttonAction) {
        m_button->setText(*buttonTitle);
        m_button->setTitleTextColor(ColorPalette::blue());
        m_button->setFixedHeight(32);
        m_button->show();
        m_action = std::move(buttonAction);
    } else {
        m_button->setText(QString());
        m_button->hide();
        m_action = {};
    }

    const std::function<QWidget *()> &source = currentWindowSource();
    QWidget *window = source ? source() : nullptr;
    if (!window)
        return;
    m_popover->show(window, std::nullopt, width, height);

    // Closes once 5 s pass without another show.
    const quint64 generation = ++m_showGeneration;
    QPointer<PopUpController> self(this);
    app::delay(showDuration, [self, generation] {
        if (self && self->m_showGeneration == generation)
            self->close();
    });
}

void PopUpController::close()
{
    if (m_popover)
        m_popover->close();
}

void PopUpController::buttonPressed()
{
    if (m_action)
        m_action();
}

} // namespace orvanta

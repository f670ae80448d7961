#include "controls/StoplightButton.h"

#include "controls/HexColor.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>

namespace orvanta {

namespace {

const QString frameName = QStringLiteral("oldFrame");

// The window the buttons act on: the one the group sits in; none while the
// group is a window of its own.
QWidget *windowOf(QWidget *view)
{
    QWidget *window = view->window();
    return window == view ? nullptr : window;
}

// The window's own area when its frame, decorations included, is to fill
// area.
QRect contentFor(const QWidget *window, const QRect &area)
{
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    return area.adjusted(content.left() - frame.left(), content.top() - frame.top(), content.right() - frame.right(),
        content.bottom() - frame.bottom());
}

} // namespace

StoplightButton::StoplightButton(QWidget *parent)
    : Button(parent)
{
    setFixedSize(12, 12);
    setIconSize(QSize(8, 8));
}

void StoplightButton::setOption(std::optional<StoplightButtonOption> option)
{
    m_option = option;
    if (!option)
        return;
    switch (*option) {
    case StoplightButtonOption::close:
        setBackgroundColor(colorWithRgba(u"#ff5f52"));
        setBorderColor(colorWithRgba(u"#e33e32"));
        break;
    case StoplightButtonOption::minimize:
        setBackgroundColor(colorWithRgba(u"#ffbe05"));
        setBorderColor(colorWithRgba(u"#e2a100"));
        break;
    case StoplightButtonOption::fullscreen:
        setBackgroundColor(colorWithRgba(u"#15cc35"));
        setBorderColor(colorWithRgba(u"#17b230"));
        break;
    }
}

void StoplightButton::paintEvent(QPaintEvent *event)
{
    // A disc whatever the size, with a one-point rim.
    setBorderWidth(1.0);
    setCornerRadius(width() / 2.0);
    Button::paintEvent(event);
}

QPixmap StoplightButton::glyph(const QString &name)
{
    QPixmap picture(16, 16);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(QColor(0, 0, 0, 150));
    if (name == QLatin1String("StoplightCloseIcon")) {
        painter.drawLine(QPointF(2, 2), QPointF(6, 6));
        painter.drawLine(QPointF(6, 2), QPointF(2, 6));
    } else if (name == QLatin1String("StoplightMinimizeIcon")) {
        painter.drawLine(QPointF(1.5, 4), QPointF(6.5, 4));
    } else if (name == QLatin1String("StoplightFullscreenIcon")) {
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF({ QPointF(2, 2), QPointF(5, 2), QPointF(2, 5) }));
        painter.drawPolygon(QPolygonF({ QPointF(6, 6), QPointF(3, 6), QPointF(6, 3) }));
    } else if (name == QLatin1String("StoplightZoomIcon")) {
        painter.drawLine(QPointF(4, 1.5), QPointF(4, 6.5));
        painter.drawLine(QPointF(1.5, 4), QPointF(6.5, 4));
    } else {
        return {};
    }
    return picture;
}

StoplightButtonView::StoplightButtonView(QWidget *parent)
    : QWidget(parent)
    , m_close(new StoplightButton)
    , m_minimize(new StoplightButton)
    , m_fullScreen(new StoplightButton)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    for (StoplightButton *button : { m_close, m_minimize, m_fullScreen })
        layout->addWidget(button);
    layout->addStretch();
    m_close->setOption(StoplightButtonOption::close);
    m_minimize->setOption(StoplightButtonOption::minimize);
    m_fullScreen->setOption(StoplightButtonOption::fullscreen);
    connect(m_close, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
    connect(m_minimize, &QPushButton::clicked, this, [this] { minimizeButtonPressed(); });
    connect(m_fullScreen, &QPushButton::clicked, this, [this] { fullScreenButtonPressed(); });

    using Kind = StateStoreAction::Kind;
    m_forever.add(StateStore::sharedInstance().subscribe(
        [view = QPointer<StoplightButtonView>(this)](const StateStoreAction &action) {
            if (!view)
                return;
            if (action.kind() == Kind::windowWillEnterFullScreen)
                view->hide();
            else if (action.kind() == Kind::windowWillExitFullScreen)
                view->show();
        }));
}

StoplightButtonView::~StoplightButtonView()
{
    m_forever.dispose();
}

void StoplightButtonView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_close->setIcon(StoplightButton::glyph(QStringLiteral("StoplightCloseIcon")));
    m_minimize->setIcon(StoplightButton::glyph(QStringLiteral("StoplightMinimizeIcon")));
    // Chosen on entry only, as the window buttons do.
    const bool alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    m_fullScreen->setIcon(
        StoplightButton::glyph(alt ? QStringLiteral("StoplightZoomIcon") : QStringLiteral("StoplightFullscreenIcon")));
}

void StoplightButtonView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    for (StoplightButton *button : { m_close, m_minimize, m_fullScreen })
        button->setIcon(QIcon());
}

void StoplightButtonView::closeButtonPressed()
{
    if (QWidget *window = windowOf(this))
        window->close();
}

void StoplightButtonView::minimizeButtonPressed()
{
    if (QWidget *window = windowOf(this))
        window->showMinimized();
}

void StoplightButtonView::fullScreenButtonPressed()
{
    if (!QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier)) {
        if (QWidget *window = windowOf(this)) {
            if (window->isFullScreen())
                window->showNormal();
            else
                window->showFullScreen();
        }
        return;
    }
    // Alt: zoom the window to the screen and back.
    const QScreen *screen = QGuiApplication::primaryScreen();
    QWidget *mainWindow = windowOf(this);
    const QWidget *own = window();
    if (screen && (!own || own->frameGeometry() != screen->availableGeometry())) {
        if (own)
            WindowFrames::save(own, frameName);
        if (mainWindow) {
            auto *animation = new QPropertyAnimation(mainWindow, "geometry", mainWindow);
            animation->setDuration(200);
            animation->setEndValue(contentFor(mainWindow, screen->availableGeometry()));
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return;
    }
    const bool restored = mainWindow && WindowFrames::restore(mainWindow, frameName);
    if (screen && mainWindow && !restored)
        mainWindow->setGeometry(contentFor(mainWindow, screen->availableGeometry()));
}

} // namespace orvanta

/*
 * Builds the one-line link editor and turns what is typed into a link address for its delegate. OK
 * and Return both end in enterLink, which normalises the text; Remove reports without any text.
 * The child widgets are null until loadView has run, so the accessors go through view() first. The
 * address given to setUrl is read when the view appears, so it has to be set before then.
 */
#include "popovers/HyperlinkViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "kit/ControllerFactory.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"

#include "SupportingFiles/EmailAddressHelpers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>

namespace orvanta {

HyperlinkViewController::HyperlinkViewController(QObject *parent)
    : ViewController(parent)
{
}

void HyperlinkViewController::registerController()
{
    // The static's initialiser runs once, on the first call; later calls do nothing.
    static const bool registered = [] {
        ControllerFactory::registerViewController(
            storyboard(), identifier(), [] { return new HyperlinkViewController; });
        return true;
    }();
    (void)registered;
}

QString HyperlinkViewController::normalizedLink(const QString &text)
{
    // Tested first, as a bare mail address would otherwise fall through to the last rule and come
    // out as a web link.
    if (isValidEmail(text))
        return text.contains(QLatin1String("mailto"), Qt::CaseInsensitive) ? text : QStringLiteral("mailto:") + text;
    if (text.startsWith(QLatin1String("tel:")))
        return text;
    if (text.size() >= 8 && (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))))
        return text;
    return QStringLiteral("http://") + text;
}

QWidget *HyperlinkViewController::loadView()
{
    // The layouts reparent the background to root and the row's widgets to the background, so
    // deleting root deletes them all.
    auto *root = new QWidget;
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new DesignableView;
    m_background->setBackgroundColor(ColorPalette::white());
    m_background->setCornerRadius(5);
    m_background->setBorderWidth(1);
    m_background->setBorderColor(ColorPalette::silver());
    outer->addWidget(m_background);

    auto *row = new QHBoxLayout(m_background);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(4);
    m_field = new QLineEdit;
    m_field->setFrame(false);
    // A pasted address is never cut short (the field's own limit is 32767).
    m_field->setMaxLength(std::numeric_limits<int>::max());
    m_field->setPlaceholderText(QStringLiteral("Link address"));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_ok = new Button(QStringLiteral("OK"));
    m_ok->setShowHover(true);
    m_ok->setTitleTextColor(ColorPalette::blue());
    m_ok->setFixedWidth(34);
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { okButtonPressed(); });
    row->addWidget(m_ok);

    m_remove = new Button;
    m_remove->setShowHover(true);
    m_remove->setHoverTip(QStringLiteral("Remove Link"));
    m_remove->setIcon(QIcon(kit::namedImage(QStringLiteral("XIcon"))));
    // A new link has nothing to remove: the button takes no room.
    m_remove->setFixedWidth(0);
    QObject::connect(m_remove, &QPushButton::clicked, this, [this] { removeButtonPressed(); });
    row->addWidget(m_remove);
    // Takes over from the fixed width of 0 once viewDidAppear activates it for an existing link.
    m_removeWidth.setTarget(m_remove);
    return root;
}

DesignableView *HyperlinkViewController::backgroundView()
{
    view();
    return m_background;
}

QLineEdit *HyperlinkViewController::textField()
{
    view();
    return m_field;
}

Button *HyperlinkViewController::okButton()
{
    view();
    return m_ok;
}

Button *HyperlinkViewController::removeButton()
{
    view();
    return m_remove;
}

void HyperlinkViewController::enterLink(const QString &text)
{
    // Without a delegate the link is dropped silently.
    if (m_delegate)
        m_delegate->hyperlinkEntered(normalizedLink(text));
}

void HyperlinkViewController::okButtonPressed()
{
    enterLink(textField()->text());
}

void HyperlinkViewController::removeButtonPressed()
{
    if (m_delegate)
        m_delegate->hyperlinkRemoved();
}

void HyperlinkViewController::viewDidAppear()
{
    PopoverWindow *panel = nullptr;
    // Climbs to the nearest enclosing PopoverWindow; with none, the focus step below is skipped,
    // but an existing address is still filled in.
    for (QWidget *up = view()->parentWidget(); up && !panel; up = up->parentWidget())
        panel = dynamic_cast<PopoverWindow *>(up);
    if (panel && panel->controller()) {
        panel->raise();
        panel->controller()->makeKey();
        // The field may be gone before the 0.2 s are over; the QPointer is then null and the focus
        // call is skipped.
        QPointer<QLineEdit> field(m_field);
        app::delay(0.2, [field] {
            if (field)
                field->setFocus(Qt::PopupFocusReason);
        });
    }
    // A new link leaves the Remove button at width 0 and the field untouched.
    if (!m_url.isEmpty()) {
        m_removeWidth.setConstant(removeButtonWidth);
        m_removeWidth.setActive(true);
        m_field->setText(m_url);
    }
}

bool HyperlinkViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The panel stays: the delegate closes it.
            enterLink(m_field->text());
            // Consumed, so QLineEdit does not handle the key as well; other keys go on to the base
            // filter.
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta

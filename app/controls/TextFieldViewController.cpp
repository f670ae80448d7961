#include "controls/TextFieldViewController.h"

#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace orvanta {

TextFieldViewController::TextFieldViewController(QObject *parent)
    : ViewController(parent)
{
}

QWidget *TextFieldViewController::loadView()
{
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setTextMargins(6, 0, 6, 0);
    m_field->installEventFilter(this);
    return m_field;
}

QLineEdit *TextFieldViewController::textField()
{
    view();
    return m_field;
}

void TextFieldViewController::show(QWidget *view, const QString &placeholder, PopoverWindowController *popover,
    std::function<void(const QString &)> completion)
{
    if (!view || !view->parentWidget() || !popover)
        return;
    popover->setContentViewController(this);
    textField()->setPlaceholderText(placeholder);
    m_popover = popover;
    m_completion = std::move(completion);
    popover->showRelativeTo(view, view->window(), height, width);
    if (popover->isShown()) {
        popover->window()->raise();
        popover->makeKey();
        m_field->setFocus(Qt::PopupFocusReason);
    }
}

bool TextFieldViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The panel stays: the completion decides what comes next.
        if (m_completion)
            m_completion(m_field->text());
        return false;
    case Qt::Key_Escape:
        if (m_popover)
            m_popover->close();
        return true;
    default:
        return false;
    }
}

} // namespace orvanta

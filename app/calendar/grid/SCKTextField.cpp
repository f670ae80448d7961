/*
 * Sets up a word-wrapping label in its constructor that shows its text literally and lets mouse
 * presses through to the widget beneath it.
 */
#include "calendar/grid/SCKTextField.h"

#include <QFont>

namespace orvanta {

SCKTextField::SCKTextField(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Presses belong to the box.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont shown = font();
    shown.setPixelSize(12);
    shown.setWeight(QFont::Medium);
    setFont(shown);
}

} // namespace orvanta

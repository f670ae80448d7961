#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvanta::test {

// Acts on the next application-modal dialog as soon as it is on screen (from
// inside its event loop), so a test can call code that blocks in exec(). The
// action gets the dialog; the test fails if none came within the deadline.
void onNextModal(std::function<void(QWidget *dialog)> action);
// Clicks the button of the next modal dialog that shows this text.
void clickInNextModal(const QString &buttonText);
// Presses a key in the next modal dialog (Return, Escape).
void pressInNextModal(int qtKey);

} // namespace orvanta::test

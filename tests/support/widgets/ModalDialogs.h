#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace orvanta::test {

// Acts on the next application-modal dialog as soon as it is on screen (from
// inside its event loop), so a test can call code that blocks in exec(). The
// action gets the dialog; the test fails if none came within the deadline.
void onNextModal(std::function<void(QWidget *dialog)> action);
// Clicks the button of the next modal dialog that shows this text.
void clickInNextModal(const QString &buttonText);
// The next modal dialog, which must be a message box: seen (if given) reads
// it first, then its button of this text is clicked.
void answerNextMessageBox(const QString &buttonText, std::function<void(QMessageBox *box)> seen = {});
// Presses a key in the next modal dialog (Return, Escape).
void pressInNextModal(int qtKey);

} // namespace orvanta::test

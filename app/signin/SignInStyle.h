#pragma once

#include <QColor>

#include <functional>

class QLabel;
class QLineEdit;
class QObject;
class QVariantAnimation;

namespace orvanta {
class Button;
class DesignableView;
class Error;
class Spinner;
} // namespace orvanta

// The look the sign-in screens share.
namespace orvanta::signin {

QColor accentBlue();
// The product's word mark, centred.
QLabel *logoLabel();
// A borderless one-line field with a placeholder.
QLineEdit *lineEdit(const QString &placeholder);
// The 1-point line under a field.
DesignableView *separator();

// A screen's main button while its request runs: the spinner shows in place
// of the title and the button takes no press.
void showBusy(Spinner *progress, Button *button, const QString &title, bool busy);
// The warning line under a form, as plain text after the warning sign.
void showWarning(QLabel *label, const QString &message);
// A failed request's message for the user, when the service gave one.
void showFailure(QLabel *label, const Error &error);
// Moves the logo from where it stands to `top` over `seconds`, then runs
// `arrived` once (a move under way is replaced, with its completion).
void moveLogo(
    QVariantAnimation *animation, QObject *owner, int from, int top, double seconds, std::function<void()> arrived);

} // namespace orvanta::signin

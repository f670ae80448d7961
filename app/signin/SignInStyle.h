#pragma once

#include <QColor>

class QLabel;
class QLineEdit;

namespace orvanta {
class DesignableView;
}

// The look the sign-in screens share.
namespace orvanta::signin {

QColor accentBlue();
// The product's word mark, centred.
QLabel *logoLabel();
// A borderless one-line field with a placeholder.
QLineEdit *lineEdit(const QString &placeholder);
// The 1-point line under a field.
DesignableView *separator();

} // namespace orvanta::signin

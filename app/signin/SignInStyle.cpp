/*
 * Makes the widgets the sign-in screens share and switches their busy, warning and logo states.
 * The makers return widgets without a parent, so the caller has to add them to a layout or
 * otherwise own them.
 */
#include "signin/SignInStyle.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/Spinner.h"

#include "Base/Network/APIError.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVariantAnimation>

namespace orvanta::signin {

QColor accentBlue()
{
    return colorWithRgba(QStringLiteral("#53a0fd"));
}

QLabel *logoLabel()
{
    auto *logo = new QLabel;
    logo->setPixmap(QPixmap(QStringLiteral(":/app/logo.png")).scaledToWidth(180, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

QLineEdit *lineEdit(const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFrame(false);
    field->setMinimumHeight(30);
    return field;
}

DesignableView *separator()
{
    auto *line = new DesignableView;
    line->setBackgroundColor(colorWithRgba(QStringLiteral("#dfe4ea")));
    line->setFixedHeight(1);
    return line;
}

void showBusy(Spinner *progress, Button *button, const QString &title, bool busy)
{
    if (busy) {
        progress->show();
        progress->startAnimation();
    } else {
        progress->stopAnimation();
        progress->hide();
    }
    // The title is emptied while busy, so the caller passes it on each call for it to be restored.
    button->setText(busy ? QString() : title);
    button->setEnabled(!busy);
    button->setTitleTextColor(Qt::white);
}

void showWarning(QLabel *label, const QString &message)
{
    label->setText(QStringLiteral("\u26A0\uFE0F ") + message);
    label->show();
}

void showFailure(QLabel *label, const Error &error)
{
    // Other kinds of error leave the label untouched, so a caller should hide an old warning
    // before starting its request.
    if (const APIError *apiError = error.as<APIError>())
        showWarning(label, apiError->displayMessage());
}

void moveLogo(
    QVariantAnimation *animation, QObject *owner, int from, int top, double seconds, std::function<void()> arrived)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(top);
    animation->setDuration(int(seconds * 1000));
    // Without this, each earlier move's completion would run again when this one finishes. It
    // removes every connection from the signal to the owner, so the owner should connect nothing
    // else to it.
    QObject::disconnect(animation, &QAbstractAnimation::finished, owner, nullptr);
    QObject::connect(animation, &QAbstractAnimation::finished, owner, std::move(arrived));
    animation->start();
}

} // namespace orvanta::signin

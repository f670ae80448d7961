#include "signin/SignInStyle.h"

#include "controls/DesignableView.h"
#include "controls/HexColor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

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

} // namespace orvanta::signin

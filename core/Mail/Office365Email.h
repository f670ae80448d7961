#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// One sender or recipient as Outlook writes it: an "EmailAddress" object
// with "Name" and "Address".
struct Office365Email {
    QString name;
    QString address;

    // Never fails: what is missing or not a string is empty.
    explicit Office365Email(const QJsonObject &json);

    // The header form: name, " <", address, ">" (a leading blank without a
    // name).
    QString addressText() const { return name + QStringLiteral(" <") + address + QLatin1Char('>'); }

    // {"name", "address"}, both always present.
    QJsonObject json() const;
};

} // namespace orvanta

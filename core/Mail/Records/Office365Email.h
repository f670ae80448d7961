#pragma once

#include "Base/Network/APIInitable.h"
#include "KeyValue/KeyValueModel.h"

#include <QJsonObject>
#include <QString>

namespace orvanta {

// One sender or recipient as Outlook writes it: an "EmailAddress" object
// with "Name" and "Address".
struct Office365Email {
    QString name;
    QString address;

    Office365Email() = default;
    // Never fails: what is missing or not a string is empty.
    explicit Office365Email(const QJsonObject &json);

    // The header form: name, " <", address, ">" (a leading blank without a
    // name).
    QString addressText() const { return name + QStringLiteral(" <") + address + QLatin1Char('>'); }

    // {"name", "address"}, both always present.
    // Read back, it gives two empty fields: the input shape differs.
    QJsonObject json() const;
};

static_assert(APIInitable<Office365Email> && KeyValueModel<Office365Email>);

} // namespace orvanta

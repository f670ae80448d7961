#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// One thread of the user's mail, as far as the history stream carries it.
struct Thread {
    // "id" when it is a string; never fails.
    explicit Thread(const QJsonObject &json);

    QString id;
};

} // namespace orvanta

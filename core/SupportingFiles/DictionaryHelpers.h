#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <utility>

namespace orvanta {

// Usage-event properties for display: "threadCount" becomes "Thread Count",
// "isHTML" becomes "Is Html"; the Boolean true becomes the text "true", every
// other value stays as it is. Keys that become equal keep one of the values.
QVariantMap asUsageEventParameters(const QVariantMap &dictionary);

// Whether key holds a text equal to value as Unicode text (canonically
// equivalent forms are equal); false for a value of any other type.
bool hasStringValue(const QVariantMap &dictionary, const QString &value, const QString &key);

// Whether hasStringValue() holds for every key and text; true for none.
bool hasKeyStringValuePairs(const QVariantMap &dictionary, const QList<std::pair<QString, QString>> &pairs);

} // namespace orvanta

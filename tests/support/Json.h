#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta::test {

// The JSON object or array written as text in a test. Text that does not
// parse, or holds the other kind, fails the running test and gives an empty
// value.
QJsonObject jsonObject(const char *text);
QJsonArray jsonArray(const char *text);

} // namespace orvanta::test

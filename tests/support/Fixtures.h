#pragma once

#include <gtest/gtest.h>

#include "support/Json.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QString>

namespace orvanta::test {

inline QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace orvanta::test

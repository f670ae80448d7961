/*
 * Supplies one shared logging category, built on first use, with debug messages off by default.
 */
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

const QLoggingCategory &systemLog()
{
    static const QLoggingCategory category("orvanta.system", QtInfoMsg);
    return category;
}

} // namespace orvanta

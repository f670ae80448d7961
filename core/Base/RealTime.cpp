/*
 * Makes the shared event bus in a function-local static, which C++ initialises once even when
 * threads race to the first call.
 */
#include "Base/RealTime.h"

namespace orvanta {

RealTime &RealTime::sharedInstance()
{
    static RealTime *const instance = new RealTime();
    return *instance;
}

} // namespace orvanta

#include "Mail/MailDispatcher.h"

namespace orvanta {

MailDispatcher &MailDispatcher::sharedInstance()
{
    static auto *dispatcher = new MailDispatcher;
    return *dispatcher;
}

} // namespace orvanta

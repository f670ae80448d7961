#include "imapkit/Address.h"

#include <cctype>
#include <cstring>

namespace imapkit {

namespace {

// Characters a display name can hold without quotes: RFC 5322 atext, the
// spaces between words, the dot that obsolete phrases allow, and any
// non-ASCII character.
bool needsQuotes(const std::string &name)
{
    if (name.front() == ' ' || name.back() == ' ')
        return true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)))
            continue;
        if (c == ' ' || c == '.' || std::strchr("!#$%&'*+-/=?^_`{|}~", c))
            continue;
        return true;
    }
    return false;
}

} // namespace

std::string Address::nonEncodedRFC822String() const
{
    if (displayName.empty())
        return mailbox;
    if (mailbox.empty())
        return displayName;
    std::string name;
    if (needsQuotes(displayName)) {
        name = "\"";
        for (const char c : displayName) {
            if (c == '"' || c == '\\')
                name += '\\';
            name += c;
        }
        name += '"';
    } else {
        name = displayName;
    }
    return name + " <" + mailbox + ">";
}

} // namespace imapkit

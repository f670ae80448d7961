/*
 * Tests a text unit by unit against a fixed ASCII set and stops at the first unit outside it.
 */
#include "SupportingFiles/PlainIdentifier.h"

namespace orvanta {

bool isPlainIdentifier(QStringView identifier)
{
    if (identifier.isEmpty())
        return false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        // Surrogate halves fall outside these ranges, so characters beyond U+FFFF are refused too.
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace orvanta

/*
 * Writes an address, an error or a MIME part as text in braces, so that a failed comparison shows
 * its values and not raw bytes.
 */
#pragma once

// Readable test failures for the IMAP kit's values (found by GoogleTest
// through argument-dependent lookup).
#include "imapkit/Address.h"
#include "imapkit/Error.h"
#include "imapkit/Part.h"

#include <ostream>

namespace imapkit {

inline void PrintTo(const Address &address, std::ostream *out)
{
    *out << "{\"" << address.displayName << "\" <" << address.mailbox << ">}";
}

inline void PrintTo(const Error &error, std::ostream *out)
{
    *out << "{" << error.numericCode() << ": " << error.description << "}";
}

// Calls itself for the children, so a nested part prints its whole tree, with the children in one
// pair of brackets.
inline void PrintTo(const Part &part, std::ostream *out)
{
    *out << "{" << part.partID << " " << part.mimeType << " size " << part.size << " encoding " << int(part.encoding);
    // An unset field is left out, which tells it from an empty name, printed as "".
    if (part.filename)
        *out << " filename \"" << *part.filename << "\"";
    if (part.contentID)
        *out << " cid " << *part.contentID;
    if (part.charset)
        *out << " charset " << *part.charset;
    if (!part.parts.empty()) {
        *out << " [";
        for (const Part &child : part.parts)
            PrintTo(child, out);
        *out << "]";
    }
    *out << "}";
}

} // namespace imapkit

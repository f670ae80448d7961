#pragma once

#include <QDateTime>
#include <QString>

namespace orvanta {

// A new 24-digit lower-case hex identifier for a record made on this device:
// four bytes of Unix seconds (big-endian), three random bytes, the two high
// bytes of the process id, three random bytes. Seconds before 1970 are
// written as 0 and seconds past 2^32 - 1 as ffffffff.
QString MongoObjectId();
// The same with the given moment in place of the current one.
QString MongoObjectId(const QDateTime &now);

} // namespace orvanta

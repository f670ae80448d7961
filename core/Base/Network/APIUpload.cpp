/*
 * Reads an upload event's payload; std::get_if yields null for the other alternative, so a
 * mismatched accessor returns a default instead of throwing.
 */
#include "Base/Network/APIUpload.h"

namespace orvanta {

double APIUpload::fraction() const
{
    const auto *progress = std::get_if<Progress>(&m_value);
    return progress ? progress->fraction : 0;
}

QString APIUpload::cloudFile() const
{
    const auto *result = std::get_if<Result>(&m_value);
    return result ? result->cloudFile : QString();
}

} // namespace orvanta

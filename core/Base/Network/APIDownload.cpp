/*
 * Each accessor probes the variant for the one alternative that holds its value; get_if yields
 * null for the other, so asking the wrong kind of event never throws, and kind() tells a real zero
 * from a fallback.
 */
#include "Base/Network/APIDownload.h"

namespace orvanta {

double APIDownload::fraction() const
{
    const auto *progress = std::get_if<Progress>(&m_value);
    return progress ? progress->fraction : 0;
}

double APIDownload::totalCompleted() const
{
    const auto *progress = std::get_if<Progress>(&m_value);
    return progress ? progress->totalCompleted : 0;
}

QByteArray APIDownload::data() const
{
    const auto *result = std::get_if<Result>(&m_value);
    return result ? result->data : QByteArray();
}

std::optional<QUrl> APIDownload::url() const
{
    const auto *result = std::get_if<Result>(&m_value);
    return result ? result->url : std::nullopt;
}

} // namespace orvanta

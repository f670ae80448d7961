#include "Base/Commits/BatchSettlement.h"

#include "Base/Network/APIError.h"
#include "Base/Network/BatchResponse.h"

#include <QJsonArray>

namespace orvanta {

namespace {

BatchSettlement all(BatchSettlement::Outcome outcome, std::size_t sent, bool answered, bool backOff, QString fault = {})
{
    return BatchSettlement { std::vector<BatchSettlement::Outcome>(sent, outcome), std::vector<bool>(sent, answered),
        backOff, std::move(fault) };
}

} // namespace

BatchSettlement::Outcome BatchSettlement::outcomeForCode(int code, bool *backOff)
{
    if (code >= 200 && code <= 299)
        return Outcome::Delivered;
    switch (code) {
    case 400:
        return Outcome::Rejected;
    case 401:
        *backOff = true;
        return Outcome::Rejected;
    case 404:
        return Outcome::Removed;
    default:
        *backOff = true;
        return Outcome::Retry;
    }
}

BatchSettlement BatchSettlement::fromReply(const std::optional<QJsonValue> &reply, std::size_t sent)
{
    if (!reply || !reply->isArray())
        return all(Outcome::Retry, sent, true, true, QStringLiteral("the answer is not a JSON list"));
    const QJsonArray elements = reply->toArray();
    if (std::size_t(elements.size()) != sent) {
        return all(Outcome::Retry, sent, true, true,
            QStringLiteral("the answer has %1 elements for %2 requests").arg(elements.size()).arg(sent));
    }
    BatchSettlement settlement;
    settlement.outcomes.reserve(sent);
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            return all(
                Outcome::Retry, sent, true, true, QStringLiteral("an element of the answer is not a JSON object"));
        const int code = BatchResponse(element.toObject()).code;
        settlement.outcomes.push_back(outcomeForCode(code, &settlement.backOff));
        settlement.answered.push_back(code < 500 || code > 599);
    }
    return settlement;
}

BatchSettlement BatchSettlement::fromFailure(const Error &failure, std::size_t sent)
{
    const APIError *error = failure.as<APIError>();
    if (error && error->kind() == APIError::Case::badRequest)
        return all(Outcome::Rejected, sent, true, false);
    if (error && error->kind() == APIError::Case::unauthorized)
        return all(Outcome::Rejected, sent, true, true);
    const bool answered = error
        && (error->kind() == APIError::Case::clientError || error->kind() == APIError::Case::reauthenticate
            || error->kind() == APIError::Case::notFound);
    return all(Outcome::Retry, sent, answered, true);
}

} // namespace orvanta

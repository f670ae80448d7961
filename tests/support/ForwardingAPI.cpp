#include "support/ForwardingAPI.h"

#include "Base/Network/API.h"

namespace orvanta::test {

ForwardingAPI::ForwardingAPI(std::shared_ptr<const APIProtocol> inner)
    : m_inner(inner ? std::move(inner) : API::create())
{
}

Observable<Empty> ForwardingAPI::requestEmpty(
    HTTPMethod method, const QString &url, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    return m_inner->requestEmpty(method, url, parameters, queue);
}

Observable<std::optional<QJsonValue>> ForwardingAPI::request(
    HTTPMethod method, const QString &url, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    return m_inner->request(method, url, parameters, queue);
}

Observable<std::optional<QByteArray>> ForwardingAPI::requestData(
    HTTPMethod method, const QString &url, const std::optional<QJsonObject> &parameters, const Scheduler &queue) const
{
    return m_inner->requestData(method, url, parameters, queue);
}

Observable<Empty> ForwardingAPI::requestFile(
    const QString &url, const QString &destination, const Scheduler &queue) const
{
    return m_inner->requestFile(url, destination, queue);
}

Observable<std::optional<QJsonValue>> ForwardingAPI::requestPostForm(
    const QString &url, const std::optional<StringDictionary> &parameters, const Scheduler &queue) const
{
    return m_inner->requestPostForm(url, parameters, queue);
}

void ForwardingAPI::handleError(const Error &failure, const std::optional<SentRequest> &request,
    const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
    const std::function<void(const APIError &)> &callback) const
{
    m_inner->handleError(failure, request, response, result, callback);
}

Observable<std::optional<QJsonValue>> ForwardingAPI::googleCalendarRequest(
    HTTPMethod method, const QString &url, const QString &token, const std::optional<QJsonObject> &parameters) const
{
    return m_inner->googleCalendarRequest(method, url, token, parameters);
}

Observable<std::optional<QJsonValue>> ForwardingAPI::office365Request(HTTPMethod method, const QString &url,
    const QString &token, const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const
{
    return m_inner->office365Request(method, url, token, email, parameters);
}

Observable<std::optional<QJsonValue>> ForwardingAPI::gmailRequest(HTTPMethod method, const QString &url,
    const QString &token, const std::optional<StringDictionary> &parameters) const
{
    return m_inner->gmailRequest(method, url, token, parameters);
}

Observable<APIUpload> ForwardingAPI::upload(const QUrl &fileURL, const Scheduler &queue) const
{
    return m_inner->upload(fileURL, queue);
}

Observable<APIUpload> ForwardingAPI::upload(const QByteArray &contents, const Scheduler &queue) const
{
    return m_inner->upload(contents, queue);
}

Observable<APIDownload> ForwardingAPI::download(HTTPMethod method, AccountType provider, const QString &url,
    const QString &token, const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const
{
    return m_inner->download(method, provider, url, token, email, parameters);
}

} // namespace orvanta::test

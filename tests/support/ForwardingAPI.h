#pragma once

#include "Base/Network/APIProtocol.h"

#include <memory>

namespace orvanta::test {

// A service client that hands every call to another one (the real API unless
// told otherwise), so that a test overrides only the calls it watches.
class ForwardingAPI : public APIProtocol {
public:
    explicit ForwardingAPI(std::shared_ptr<const APIProtocol> inner = nullptr);

    Observable<Empty> requestEmpty(HTTPMethod method, const QString &url, const std::optional<QJsonObject> &parameters,
        const Scheduler &queue) const override;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override;
    Observable<std::optional<QByteArray>> requestData(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override;
    Observable<Empty> requestFile(
        const QString &url, const QString &destination, const Scheduler &queue) const override;
    Observable<std::optional<QJsonValue>> requestPostForm(
        const QString &url, const std::optional<StringDictionary> &parameters, const Scheduler &queue) const override;
    void handleError(const Error &failure, const std::optional<SentRequest> &request,
        const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &result,
        const std::function<void(const APIError &)> &callback) const override;
    Observable<std::optional<QJsonValue>> googleCalendarRequest(HTTPMethod method, const QString &url,
        const QString &token, const std::optional<QJsonObject> &parameters) const override;
    Observable<std::optional<QJsonValue>> office365Request(HTTPMethod method, const QString &url, const QString &token,
        const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const override;
    Observable<std::optional<QJsonValue>> gmailRequest(HTTPMethod method, const QString &url, const QString &token,
        const std::optional<StringDictionary> &parameters) const override;
    Observable<APIUpload> upload(const QUrl &fileURL, const Scheduler &queue) const override;
    Observable<APIUpload> upload(const QByteArray &contents, const Scheduler &queue) const override;
    Observable<APIDownload> download(HTTPMethod method, AccountType provider, const QString &url, const QString &token,
        const std::optional<QString> &email, const std::optional<StringDictionary> &parameters) const override;

protected:
    const APIProtocol &inner() const { return *m_inner; }

private:
    std::shared_ptr<const APIProtocol> m_inner;
};

} // namespace orvanta::test

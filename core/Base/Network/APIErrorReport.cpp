/*
 * Condenses one failed request into what the log shows and which APIError results. make() fills
 * the report in layers, where a later one may overwrite an earlier one: the failure itself, then
 * the received status, then the reply's text, and last the network failures that outrank the
 * status. The lookups in the unnamed namespace depend on nothing but their arguments. logBlock()
 * formats the finished report and passes the address through redactedUrlText() on the way, so
 * urlText itself still holds the address in full.
 */
#include "Base/Network/APIErrorReport.h"

#include "Base/Network/NetworkError.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvanta {

namespace {

// The standard reason phrase of an HTTP status, in lower case; by class for
// the rest.
QString statusPhrase(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("ok");
    case 201:
        return QStringLiteral("created");
    case 202:
        return QStringLiteral("accepted");
    case 204:
        return QStringLiteral("no content");
    case 300:
        return QStringLiteral("multiple choices");
    case 301:
        return QStringLiteral("moved permanently");
    case 302:
        return QStringLiteral("found");
    case 304:
        return QStringLiteral("not modified");
    case 400:
        return QStringLiteral("bad request");
    case 401:
        return QStringLiteral("unauthorized");
    case 402:
        return QStringLiteral("payment required");
    case 403:
        return QStringLiteral("forbidden");
    case 404:
        return QStringLiteral("not found");
    case 405:
        return QStringLiteral("method not allowed");
    case 408:
        return QStringLiteral("request timeout");
    case 409:
        return QStringLiteral("conflict");
    case 410:
        return QStringLiteral("gone");
    case 413:
        return QStringLiteral("payload too large");
    case 415:
        return QStringLiteral("unsupported media type");
    case 422:
        return QStringLiteral("unprocessable entity");
    case 429:
        return QStringLiteral("too many requests");
    case 500:
        return QStringLiteral("internal server error");
    case 501:
        return QStringLiteral("not implemented");
    case 502:
        return QStringLiteral("bad gateway");
    case 503:
        return QStringLiteral("service unavailable");
    case 504:
        return QStringLiteral("gateway timeout");
    default:
        break;
    }
    // Reached by statuses without a phrase of their own: 206 gives "success", 418 "client error".
    if (status >= 100 && status < 200)
        return QStringLiteral("informational");
    if (status >= 200 && status < 300)
        return QStringLiteral("success");
    if (status >= 300 && status < 400)
        return QStringLiteral("redirected");
    if (status >= 400 && status < 500)
        return QStringLiteral("client error");
    // Also the answer for numbers outside 100-599, so the phrase is never empty.
    return QStringLiteral("server error");
}

QString addressText(const QUrl &url)
{
    return url.isEmpty() ? QStringLiteral("Unknown") : url.toString(QUrl::FullyEncoded);
}

// One switch serves both HTTP statuses and NetworkError values, which make() passes in turn. The
// reply matters for 400 alone. A code without a case, 0 and 200 included, ends as serverError.
APIError errorForCode(int code, const std::optional<QJsonObject> &reply)
{
    switch (code) {
    case 400:
        return APIError::badRequest(reply);
    case 401:
        return APIError::unauthorized();
    case 403:
    case 5: // an APIError.reauthenticate passed through again
        return APIError::reauthenticate();
    case 404:
        return APIError::notFound();
    case int(NetworkError::Code::NotConnectedToInternet):
        return APIError::offline(APIError::OfflineReason::noConnection);
    case int(NetworkError::Code::TimedOut):
        return APIError::offline(APIError::OfflineReason::timedOut);
    default:
        return APIError::serverError();
    }
}

} // namespace

APIErrorReport APIErrorReport::make(const Error &failure, const std::optional<SentRequest> &request,
    const std::optional<ReceivedResponse> &response, const std::optional<QJsonObject> &reply)
{
    APIErrorReport report;
    report.method = request ? QString::fromLatin1(rawValue(request->method)) : QString();
    report.code = errorCode(failure);
    report.description = failure.description();
    // A received status replaces the failure's own code, and its address the request's, which may
    // differ after a redirect.
    if (response) {
        report.code = response->statusCode;
        report.description = statusPhrase(response->statusCode);
        report.urlText = addressText(response->url);
    } else {
        report.urlText = request ? addressText(request->url) : QStringLiteral("Unknown");
    }
    // Only the text changes here; an empty "description" string still counts and replaces the
    // phrase.
    if (reply) {
        const QJsonValue description = reply->value(QLatin1String("description"));
        if (description.isString())
            report.description = description.toString();
    }
    // Needs the final code, so it follows the response block above.
    report.error = errorForCode(report.code, reply);
    const NetworkError *networkError = failure.as<NetworkError>();
    // A success or redirect whose transfer then failed (cut short, too large,
    // too slow, sent elsewhere): the failure says what went wrong.
    if (response && response->statusCode < 400 && networkError
        && networkError->code != NetworkError::Code::BadServerResponse) {
        // Must come after the reply's text was taken, since the failure's description is to win
        // over it. With status 200 and a TimedOut failure, code stays 200, the description changes
        // from "ok" to the failure's, and the error from serverError to offline(timedOut).
        report.description = failure.description();
        report.error = errorForCode(networkError->value(), reply);
    }
    // Checked last so that no code-based choice above can replace it.
    if (networkError && networkError->code == NetworkError::Code::BadURL)
        report.error = APIError::edgeCase(QStringLiteral("af: invalidurl"));
    return report;
}

QString APIErrorReport::logBlock() const
{
    return QStringLiteral("\n### ❌ API Error ❌ ") + QString(40, QLatin1Char('#')) + QStringLiteral("\n Request Url: ")
        + method + QLatin1Char(' ') + redactedUrlText(urlText) + QStringLiteral("\n Status Code: ")
        + QString::number(code) + QStringLiteral("\n Description: ") + description + QLatin1Char('\n')
        + QString(60, QLatin1Char('#')) + QStringLiteral("\nDumping Results:\n");
}

QString redactedUrlText(const QString &urlText)
{
    const QUrl url(urlText);
    // Text without a scheme is cut by hand: "v1/me?x=1" becomes "v1/me", and the placeholder
    // "Unknown" passes through whole.
    if (!url.isValid() || url.scheme().isEmpty()) {
        const qsizetype cut = urlText.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        return cut < 0 ? urlText : urlText.left(cut);
    }
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace orvanta

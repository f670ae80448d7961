/*
 * Splits a written pattern into a path or prefix and an optional query, then compares requests
 * with the result.
 */
#include "support/ServiceRoute.h"

#include <QUrl>

#include <algorithm>

namespace orvanta::test {

namespace {

QList<QPair<QString, QString>> sorted(QList<QPair<QString, QString>> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

ServiceRoute::ServiceRoute(QByteArray method_, const QString &pattern_, bool required_)
    : method(std::move(method_))
    , pattern(pattern_)
    , required(required_)
{
    const qsizetype question = pattern.indexOf(QLatin1Char('?'));
    QString pathPart = question < 0 ? pattern : pattern.left(question);
    if (pathPart.endsWith(QLatin1Char('*'))) {
        prefix = true;
        pathPart.chop(1);
    }
    // Written as the test would read it; encoded as a client would send it.
    path = normalisedPath(QUrl(pathPart).path(QUrl::FullyEncoded).toLatin1());
    if (question >= 0)
        query = sorted(decodeQuery(pattern.mid(question + 1).toUtf8()));
}

bool ServiceRoute::matches(const HttpRequest &request) const
{
    if (request.method != method)
        return false;
    if (prefix ? !request.path.startsWith(path) : request.path != path)
        return false;
    // Both sides are sorted, so "b=2&a=1" matches "a=1&b=2", while an extra or repeated item makes
    // them differ.
    return !query || *query == sorted(request.query);
}

QString ServiceRoute::describe() const
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + pattern;
}

} // namespace orvanta::test

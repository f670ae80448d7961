/*
 * Looks up header fields and query items of a received request, and turns the raw path and query
 * of a target into the forms stored in it. Lookups walk the lists in arrival order and stop at the
 * first match; header names ignore case, query names do not. hasHeader() and hasQueryItem() tell
 * an empty value from an absent one.
 */
#include "localservice/wire/HttpRequest.h"

#include <QUrl>

namespace orvanta::loopback {

namespace {

// Compares whole comma-separated items: "keep-alive, Close" has "close", but "closed" does not.
bool headerListHas(QByteArrayView value, QByteArrayView token)
{
    for (const QByteArray &item : value.toByteArray().split(',')) {
        if (QByteArrayView(item).trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[field, value] : headers) {
        if (QByteArrayView(field).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &field : headers) {
        if (QByteArrayView(field.first).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString HttpRequest::queryItem(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

bool HttpRequest::hasQueryItem(const QString &name) const
{
    for (const auto &item : query) {
        if (item.first == name)
            return true;
    }
    return false;
}

bool HttpRequest::wantsClose() const
{
    const QByteArray connectionField = header("Connection");
    if (headerListHas(connectionField, "close"))
        return true;
    // HTTP/1.1 connections persist unless told otherwise, while 1.0 ones close unless keep-alive
    // is asked for.
    return version == "HTTP/1.0" && !headerListHas(connectionField, "keep-alive");
}

QString HttpRequest::summary() const
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + QString::fromLatin1(target);
}

QString normalisedPath(QByteArrayView rawPath)
{
    // QUrl decodes escapes of characters that need none and keeps escaped
    // delimiters, so "%7E" and "~" compare equal while "%2F" and "/" do not.
    const QUrl url = QUrl::fromEncoded(QByteArray("http://h") + rawPath.toByteArray(), QUrl::StrictMode);
    // A broken escape such as "%zz" fails the strict parse; the path is then kept as sent.
    if (!url.isValid())
        return QString::fromLatin1(rawPath);
    return url.path(QUrl::FullyEncoded);
}

QList<QPair<QString, QString>> decodeQuery(QByteArrayView rawQuery)
{
    QList<QPair<QString, QString>> items;
    if (rawQuery.isEmpty())
        return items;
    for (const QByteArray &pair : rawQuery.toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' separates: "a=b=c" gives a and "b=c", and a bare "flag" gets an empty
        // value. Decoding comes after both splits, so an escaped "%26" or "%3D" stays inside its
        // item.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.append({ QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value) });
    }
    return items;
}

} // namespace orvanta::loopback

/*
 * Sorts a followed link by its fully encoded text. The first matching test returns, so "mailto:"
 * anywhere wins over a leading "javascript:", and only links past both are treated differently for
 * a click and a new window.
 */
#include "reading/MessageLinkPolicy.h"

#include "kit/MessageBodyProfile.h"

namespace orvanta {

MessageLinkDecision decideMessageLink(const QUrl &url, MessageLinkRequest request, const QString &ownToken)
{
    MessageLinkDecision decision;
    if (url.isEmpty())
        return decision;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (text.contains(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        decision.kind = MessageLinkDecision::Kind::newDraft;
        decision.mailTo = text.mid(text.indexOf(QLatin1String("mailto:"), 0, Qt::CaseInsensitive));
        return decision;
    }
    if (text.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
        return decision;
    decision.kind = MessageLinkDecision::Kind::open;
    decision.url = url;
    if (request == MessageLinkRequest::clicked) {
        const QString last = url.fileName(QUrl::FullyDecoded);
        if (last.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
            && !text.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
            const QUrl web(QStringLiteral("http://") + last, QUrl::StrictMode);
            if (web.isValid() && !web.host().isEmpty())
                decision.url = web;
        }
        return decision;
    }
    // A link whose host is ownToken points into the view's own documents and stays unchanged;
    // another host was written in the link itself, so only the scheme is replaced.
    if (url.scheme() == QLatin1String(MessageBodyProfile::scheme) && url.host() != ownToken) {
        QUrl web;
        web.setScheme(QStringLiteral("https"));
        web.setHost(url.host());
        web.setPath(url.path());
        web.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        if (web.isValid() && !web.host().isEmpty())
            decision.url = web;
    }
    return decision;
}

} // namespace orvanta

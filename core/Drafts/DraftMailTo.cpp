// New drafts by kind, and the reading of "mailto:" links.
#include "Drafts/Draft.h"

#include "SupportingFiles/HtmlTextHelpers.h"
#include "User/Account.h"

#include <QStringDecoder>

namespace orvanta {

namespace {

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Percent-decoded as UTF-8; the text as written when an escape is broken or
// the bytes are not UTF-8.
QString percentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        if (i + 2 >= utf8.size())
            return text;
        const int high = hexValue(QChar::fromLatin1(utf8[i + 1]));
        const int low = hexValue(QChar::fromLatin1(utf8[i + 2]));
        if (high < 0 || low < 0)
            return text;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? text : decoded;
}

QStringList addresses(const QString &list)
{
    QStringList found;
    for (const QString &piece : list.split(u',')) {
        const QString address = percentDecoded(piece).trimmed();
        if (!address.isEmpty())
            found << address;
    }
    return found;
}

} // namespace

Draft::Draft(const MessageNewDraftOptions &options, const std::optional<QStringList> &recipients,
    const std::shared_ptr<Account> &fromAccount)
    : Draft()
{
    if (fromAccount)
        accountId = fromAccount->id();
    if (const std::shared_ptr<Account> sender = account())
        from = sender->email();
    if (recipients)
        to = *recipients;
    if (options.kind() == MessageNewDraftOptions::Kind::forward && options.message())
        subject = QStringLiteral("Fwd: ") + options.message()->subject;
    if (options.kind() != MessageNewDraftOptions::Kind::mailTo)
        return;

    const QString &link = options.link();
    const qsizetype question = link.indexOf(u'?');
    const QString head = question < 0 ? link : link.left(question);
    to << addresses(head.mid(head.lastIndexOf(u':') + 1));
    if (question < 0)
        return;
    for (const QString &parameter : link.mid(question + 1).split(u'&')) {
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = parameter.left(equals).toLower();
        const QString value = parameter.mid(equals + 1);
        if (name.startsWith(u"subject"))
            subject = percentDecoded(value);
        else if (name.startsWith(u"cc"))
            cc = addresses(value);
        else if (name.startsWith(u"bcc"))
            bcc = addresses(value);
        else if (name.startsWith(u"body"))
            // The link's body is plain text from anywhere: it is shown, never
            // taken as markup.
            body = plainTextToHtml(percentDecoded(value));
    }
}

} // namespace orvanta

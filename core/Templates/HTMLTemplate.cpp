#include "Templates/HTMLTemplate.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/ServiceBases.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/StringHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "Templates/CardTemplates.h"

#include <ctemplate/template.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <mutex>

namespace orvanta {

namespace {

const char *const cardTemplateName = "orvanta-core-html/link_preview.html";

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// A cut page may end inside a character: its last whole one ends the text.
QByteArray wholeCharacters(QByteArray bytes)
{
    qsizetype end = bytes.size();
    for (qsizetype back = 0; back < 4 && end > 0; ++back) {
        const auto byte = quint8(bytes.at(end - 1));
        if (byte < 0x80)
            break;
        --end;
        if (byte >= 0xC0)
            break;
    }
    bytes.truncate(end);
    return bytes;
}

std::optional<QString> attribute(const HtmlNode &element, const char *name)
{
    const QString attributeName = QString::fromLatin1(name);
    if (!element.hasAttribute(attributeName))
        return std::nullopt;
    return element.attribute(attributeName);
}

} // namespace

std::shared_ptr<HTMLTemplate> HTMLTemplate::make(const QString &string)
{
    std::shared_ptr<HTMLTemplate> card(new HTMLTemplate());
    card->id = MongoObjectId();
    card->url = string;
    return card;
}

std::shared_ptr<HTMLTemplate> HTMLTemplate::make(const Attachment &attachment, const MessageTemplate *messageTemplate)
{
    std::shared_ptr<HTMLTemplate> card(new HTMLTemplate());
    card->id = attachment.id;
    card->url = attachment.expectedFilePath();
    if (messageTemplate)
        card->template_ = messageTemplate->id;
    if (!attachment.cloudUrl.isEmpty())
        card->url = attachment.cloudUrl;
    card->title = attachment.name;
    // The shortest decimal that reads back the same, always with a fraction.
    QString size = QString::number(double(attachment.fileSize) / 1000.0, 'f', QLocale::FloatingPointShortest);
    if (!size.contains(QLatin1Char('.')))
        size += QStringLiteral(".0");
    card->siteName = QStringLiteral("DOWNLOAD | ") + size + QStringLiteral(" KB");
    return card;
}

HTMLTemplate::~HTMLTemplate()
{
    forever.dispose();
}

Observable<Empty> HTMLTemplate::parseUrl(const QString &text)
{
    const QString cleaned = trim(stripNewLineCharacters(text, QString()));
    const QUrl address(cleaned, QUrl::StrictMode);
    // Only web pages: anything else (file:, qrc:, data:...) would be read
    // locally and go out in a draft.
    if (cleaned.isEmpty() || !isWebAddress(address))
        return ImmediateErrorObservable<Empty>(APIError::clientError());
    url = cleaned;
    const std::weak_ptr<HTMLTemplate> weak = weak_from_this();
    const Observable<Empty> fetch = Observable<Empty>::create([weak, address](const Observer<Empty> &observer) {
        auto *manager = new QNetworkAccessManager();
        manager->moveToThread(QCoreApplication::instance()->thread());
        const QPointer<QNetworkAccessManager> guard(manager);
        QMetaObject::invokeMethod(manager, [manager, weak, address, observer] {
            // A fetch still running when the application object goes goes
            // with it: its manager's HTTP thread must not outlive the process's
            // static objects.
            manager->setParent(QCoreApplication::instance());
            QNetworkRequest request(address);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
            request.setMaximumRedirectsAllowed(10);
            QNetworkReply *reply = manager->get(request);
            auto body = std::make_shared<QByteArray>();
            auto cut = std::make_shared<bool>(false);
            auto refused = std::make_shared<bool>(false);
            QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, refused](const QUrl &target) {
                if (isWebAddress(target)) {
                    Q_EMIT reply->redirectAllowed();
                } else {
                    *refused = true;
                    reply->abort();
                }
            });
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, cut] {
                if (*cut)
                    return;
                *body += reply->read(pageLimit - body->size());
                if (body->size() >= pageLimit) {
                    // The metadata is in the head: the rest is not needed.
                    *cut = true;
                    reply->abort();
                }
            });
            QObject::connect(
                reply, &QNetworkReply::finished, reply, [reply, manager, body, cut, refused, weak, observer] {
                    reply->deleteLater();
                    manager->deleteLater();
                    // Qt refuses a redirect to a scheme it cannot fetch itself; the
                    // address asked for was a web page, so such an error is a redirect's.
                    const QNetworkReply::NetworkError failure = reply->error();
                    if (failure == QNetworkReply::ProtocolUnknownError
                        || failure == QNetworkReply::InsecureRedirectError)
                        *refused = true;
                    if (*refused) {
                        observer.onError(Error(APIError::clientError()));
                        return;
                    }
                    if (!*cut)
                        *body += reply->readAll();
                    const QNetworkReply::NetworkError error = reply->error();
                    if (!*cut && error != QNetworkReply::NoError && !NetworkError::isStatusError(error)) {
                        observer.onError(Error(NetworkError::fromReplyError(error)));
                        return;
                    }
                    const std::shared_ptr<HTMLTemplate> card = weak.lock();
                    if (!card)
                        return;
                    if (const std::optional<Error> failure = card->readPage(*body, *cut)) {
                        observer.onError(*failure);
                        return;
                    }
                    observer.onNext(Empty());
                    observer.onCompleted();
                });
        });
        return Disposable::create([guard] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [guard] {
                if (guard)
                    guard->deleteLater();
            });
        });
    });
    return fetch.timeout(pageTimeout, Scheduler::main()).observeOn(Scheduler::main());
}

std::optional<Error> HTMLTemplate::readPage(const QByteArray &bytes, bool cut)
{
    const QByteArray text = cut ? wholeCharacters(bytes) : bytes;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString page = decoder.decode(text);
    if (text.isEmpty() || decoder.hasError())
        return Error(APIError::clientError());
    const std::optional<HtmlDocument> document = HtmlDocument::parse(page);
    if (!document || document->head().isNull())
        return Error(APIError::clientError());
    if (const QString host = QUrl(*url).host(); !host.isEmpty())
        siteName = host.toUpper();
    if (const QList<HtmlNode> titles = document->select(QStringLiteral("title")); !titles.isEmpty())
        title = titles.first().text();
    for (const HtmlNode &meta : document->select(QStringLiteral("meta"))) {
        parseFacebook(meta);
        parseTwitter(meta);
    }
    for (const HtmlNode &link : document->select(QStringLiteral("link"))) {
        if (siteIcon)
            break;
        parseAppleTouchIcon(link);
    }
    if (!url || !title || !description)
        return Error(APIError::clientError());
    return std::nullopt;
}

void HTMLTemplate::parseFacebook(const HtmlNode &element)
{
    const std::optional<QString> property = attribute(element, "property");
    const std::optional<QString> content = attribute(element, "content");
    if (!property || !content)
        return;
    const QString key = property->toLower();
    if (key == QLatin1String("og:image"))
        imageUrl = content;
    else if (key == QLatin1String("og:title"))
        title = content;
    else if (key == QLatin1String("og:description"))
        description = content;
    else if (key == QLatin1String("og:type"))
        type = content;
}

void HTMLTemplate::parseTwitter(const HtmlNode &element)
{
    const std::optional<QString> name = attribute(element, "name");
    const std::optional<QString> content = attribute(element, "content");
    if (!name || !content)
        return;
    const QString key = name->toLower();
    if (key == QLatin1String("title"))
        title = content;
    else if (key == QLatin1String("author"))
        author = content;
    else if (key == QLatin1String("description") || key == QLatin1String("twitter:description"))
        description = content;
    else if (key == QLatin1String("twitter:image") || key == QLatin1String("twitter:image:src"))
        imageUrl = content;
    else if (key == QLatin1String("twitter:creator"))
        twitterCreator = content;
    else if (key == QLatin1String("twitter:site"))
        twitterSite = content;
}

void HTMLTemplate::parseAppleTouchIcon(const HtmlNode &element)
{
    const std::optional<QString> href = attribute(element, "href");
    const std::optional<QString> rel = attribute(element, "rel");
    if (!href || !rel || !rel->startsWith(QLatin1String("apple-touch-icon")))
        return;
    const QUrl page(url.value_or(QString()));
    if (page.isValid() && !page.isEmpty() && href->startsWith(QLatin1String("//"))) {
        qsizetype start = 0;
        while (start < href->size() && href->at(start).isPunct())
            ++start;
        siteIcon = page.scheme() + QStringLiteral("://") + href->mid(start);
    } else if (page.isValid() && !page.host().isEmpty() && href->startsWith(QLatin1Char('/'))) {
        siteIcon = page.scheme() + QStringLiteral("://") + page.host() + *href;
    } else {
        siteIcon = href;
    }
}

QString HTMLTemplate::toHtml() const
{
    if (!cardtemplates::registered(cardTemplateName)) {
        qCWarning(systemLog) << "Failed to retrieve bundle";
        return {};
    }
    ctemplate::TemplateDictionary dictionary("card");
    cardtemplates::setValue(dictionary, "id", id);
    cardtemplates::setValue(dictionary, "url", url.value_or(QString()));
    cardtemplates::setSection(dictionary, "IMAGE", "imageUrl", imageUrl);
    cardtemplates::setSection(dictionary, "DESCRIPTION", "description", description);
    cardtemplates::setSection(dictionary, "TITLE", "title", title);
    cardtemplates::setSection(dictionary, "SITE", "siteName", siteName);
    std::string output;
    if (!ctemplate::ExpandTemplate(cardTemplateName, ctemplate::DO_NOT_STRIP, &dictionary, &output)) {
        qCWarning(systemLog) << "Failed to render link_preview.html";
        return {};
    }
    return QString::fromStdString(output);
}

QString HTMLTemplate::toAttachmentHtml() const
{
    const QString rendered = toHtml();
    if (rendered.isEmpty())
        return rendered;
    std::optional<HtmlDocument> document = HtmlDocument::parse(rendered);
    if (!document)
        return rendered;
    for (HtmlNode link : document->select(QStringLiteral("[href]"))) {
        link.setAttribute(QStringLiteral("data-ov-attachment-id"), id);
        if (template_)
            link.setAttribute(QStringLiteral("data-ov-template-id"), *template_);
    }
    const QString markup = document->toHtml();
    return markup.isEmpty() ? rendered : markup;
}

QString HTMLTemplate::closeButtonsJSString()
{
    // The service's images; the base is a setting, written as a JS string.
    const QString images = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList { serviceBaseUrl(ServiceBase::Service) + "v1/img/link-preview/" })
            .toJson(QJsonDocument::Compact));
    return QStringLiteral(R"js((function () {
    var images = %1[0];
    var escape = function (text) {
        return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/'/g, "&#39;")
            .replace(/</g, "&lt;").replace(/>/g, "&gt;");
    };
    var cards = document.body.getElementsByClassName("ov-preview-div");
    for (var i = 0; i < cards.length; i++) {
        var card = cards[i];
        var id = escape(card.id);
        var url = card.getAttribute("url");
        var linkOnly = "<a class=btn href=\"linkonly-" + id + "\"><img src=\"" + images + "link@3x.png\" style=\"width:14px;position:absolute;right:14px;top:38px;\"></a>";
        if (card.parentElement && card.parentElement.className === "data-ov-attachment")
            linkOnly = "";
        var buttons = "<div class=ov-lp-close-buttons style=\"position:relative; right: -1px;\"><a href=\"close-" + id + "\"><img src=\"" + images + "close@3x.png\" style=\"width:11px;position:absolute;right:15px;top:15px;\"></a>" + linkOnly + "</div>";
        if (card.getElementsByClassName("ov-lp-close-buttons").length === 0)
            card.innerHTML = buttons + card.innerHTML;
    }
})();
)js")
        .arg(images);
}

} // namespace orvanta

#pragma once

#include "Mail/Records/Attachment.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"
#include "Templates/MessageTemplate.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class HtmlNode;

// The cards the editors insert into a draft's or a template's body: the
// preview of a pasted web address, read from a stranger's page, and the card
// of a template's attachment. Both render our own "link_preview.html" (a
// ctemplate file compiled in as a Qt resource), an element of class
// "ov-preview-div" with the card's id and its address in "url"; every value is
// escaped for where it stands, and an address of another scheme than http or
// https (a path without one stays) becomes harmless. The escaping comes from
// the file's opening {{%AUTOESCAPE context="HTML"}}, which every card file
// needs.
//
// A pasted page is read with a QNetworkAccessManager of its own, never the
// service client, so no session header reaches a stranger's server. The
// manager is a child of the application object, so that it, and the HTTP
// thread Qt keeps for it, go with the application object.
//
// A link card goes from made (id and url) through fetching (parseUrl()
// subscribed) to read or failed; what was read before a failure stays.
// Used on the main thread; owned by a shared_ptr (the fetch holds it weakly).
class HTMLTemplate : public std::enable_shared_from_this<HTMLTemplate> {
public:
    // The longest a page may take, and the most of it that is read.
    static constexpr std::chrono::seconds pageTimeout { 15 };
    static constexpr qint64 pageLimit = 2 * 1024 * 1024;

    // A link card: a new object id, url the text as given.
    static std::shared_ptr<HTMLTemplate> make(const QString &string);
    // The card of an attachment of template (if any): its id, its cloud
    // address (else where its file is kept), its name and the size line
    // "DOWNLOAD | <kB> KB".
    static std::shared_ptr<HTMLTemplate> make(const Attachment &attachment, const MessageTemplate *messageTemplate);

    ~HTMLTemplate();

    // Fetches the page at the pasted text (line breaks and tabs removed,
    // blanks trimmed): only http and https, redirects too, at most pageLimit
    // bytes, within pageTimeout of the time source. Yields once the page gave
    // a title and a description; fails with clientError for text that is not
    // such an address (before any request), a page that is no UTF-8 HTML with
    // a head, or one without title or description; with the transport's error
    // (an HTTP status alone is no failure) or a time-out. Disposing it aborts
    // the request. Answers on the main thread.
    Observable<Empty> parseUrl(const QString &url);

    // One element of the fetched page read into the card.
    void parseAppleTouchIcon(const HtmlNode &element);
    void parseFacebook(const HtmlNode &element);
    void parseTwitter(const HtmlNode &element);

    // The rendered card; empty (and logged) when the template cannot be had.
    QString toHtml() const;
    // The rendered card whose links carry "data-ov-attachment-id" and, with a
    // template, "data-ov-template-id".
    QString toAttachmentHtml() const;
    // The script the editors run after inserting cards: each card gets its
    // close button and, unless it is an attachment's, its link-only button
    // (once, however often it runs).
    static QString closeButtonsJSString();

    QString id;
    std::optional<QString> url;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> siteName;
    std::optional<QString> author;
    std::optional<QString> imageUrl;
    std::optional<QString> date;
    std::optional<QString> type;
    std::optional<QString> twitterCreator;
    std::optional<QString> twitterSite;
    std::optional<QString> siteIcon;
    std::optional<QString> template_;
    CompositeDisposable forever;

private:
    HTMLTemplate() = default;
    // Reads the fetched page into the card; the failure, if any.
    std::optional<Error> readPage(const QByteArray &bytes, bool cut);
};

} // namespace orvanta

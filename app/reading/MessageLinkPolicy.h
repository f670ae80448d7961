#pragma once

#include <QString>
#include <QUrl>

namespace orvanta {

// What a link in a message body does when the user follows it: a "mailto:"
// anywhere in it starts a new draft from the link, "javascript:" does
// nothing, anything else goes to the opener (which hands on only http, https
// and mailto). The body's view never follows a link itself.
struct MessageLinkDecision {
    enum class Kind { nothing, newDraft, open };
    Kind kind = Kind::nothing;
    // newDraft: the link as text.
    QString mailTo;
    // open: the address.
    QUrl url;
};

enum class MessageLinkRequest {
    // Clicked in the view: a host name written without scheme ("www.") opens
    // as "http://" followed by it.
    clicked,
    // Asked to open in a new window: a link of the body scheme with another
    // host than the view's token (a scheme-relative link) opens as "https".
    newWindow,
};

// ownToken: the host of the view's documents on the body scheme.
MessageLinkDecision decideMessageLink(const QUrl &url, MessageLinkRequest request, const QString &ownToken);

} // namespace orvanta

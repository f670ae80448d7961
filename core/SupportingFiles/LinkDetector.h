#pragma once

#include "SupportingFiles/TextRange.h"

#include <QList>
#include <QString>

namespace orvanta {

// Finds the links a reader sees in plain text:
// - "http://", "https://" and "ftp://" followed by a host, and "mailto:"
//   followed by an address, in any letter case; the URL is the text as written;
// - bare host names that begin "www." and have at least one more label, with
//   an optional port and path; the URL is "http://" and the text;
// - e-mail addresses (local part of letters, digits and "._%+-", a domain of
//   at least two labels ending in two or more letters); the URL is "mailto:"
//   and the address.
// A link never contains white space, control characters, '<', '>' or '"'.
// Trailing ".,:;!?'*", closing quotes and ellipses are left out of a link, and
// so is a closing bracket that has no opening partner inside the link, so
// "(see www.example.com/a_(b))." yields "www.example.com/a_(b)". A link
// starts only where no letter or digit (for addresses also none of "._%+-")
// stands right before it. Matches never overlap and come in text order.
class LinkDetector {
public:
    struct Match {
        TextRange range;
        QString url;

        // The URL's scheme as written, for example "mailto".
        QString scheme() const;
    };

    static QList<Match> matches(const QString &text);
};

} // namespace orvanta

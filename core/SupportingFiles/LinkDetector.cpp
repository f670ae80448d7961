#include "SupportingFiles/LinkDetector.h"

#include "SupportingFiles/IcuSupport.h"
#include "SupportingFiles/SystemLog.h"

#include <algorithm>
#include <mutex>

namespace orvanta {

namespace {

// One alternative per kind of link, tried in this order at each position.
// Each begins with a literal ("http", "ftp", "mailto", "www", "@"), so the
// engine skips ordinary text quickly; none repeats a group, so backtracking
// needs no memory per character, and each refuses to start inside a run of
// what it consumes, so a search stays linear in the length of the text. An
// address is found at its "@"; its local part is read backwards in code.
const char16_t LinkPattern[] =
    // 1: a URL with a scheme and a host
    u"(?<![\\p{L}\\p{N}])((?i:https?|ftp)://[\\p{L}\\p{N}\\[][^\\s\\p{Cc}<>\"]*)"
    // 2: a mailto URL
    u"|(?<![\\p{L}\\p{N}])((?i:mailto):[^\\s\\p{Cc}<>\"]+)"
    // 3: a bare www host of two or more further labels, optional port and path
    u"|(?<![\\p{L}\\p{N}._@-])((?i:www)\\.[\\p{L}\\p{N}-]+\\.[\\p{L}\\p{N}][\\p{L}\\p{N}.-]*(?::[0-9]+)?"
    u"(?:[/?#][^\\s\\p{Cc}<>\"]*)?)"
    // 4: the "@" and domain of an address, ending in two or more letters
    u"|(?<=[\\p{L}\\p{N}._%+-])(@[\\p{L}\\p{N}-][\\p{L}\\p{N}.-]*\\.\\p{L}{2,}(?![\\p{L}\\p{N}-]))";

enum Group { SchemeUrl = 1, MailtoUrl = 2, WwwHost = 3, EmailAddress = 4 };

const icu::RegexPattern *linkPattern()
{
    static icu::RegexPattern *pattern = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        pattern
            = icu::RegexPattern::compile(icu::UnicodeString(LinkPattern), UREGEX_CASE_INSENSITIVE, parseError, status);
        if (U_FAILURE(status))
            qFatal("LinkDetector: pattern does not compile (%s at offset %d)", u_errorName(status), parseError.offset);
    });
    return pattern;
}

bool isTrailingPunctuation(char16_t c)
{
    switch (c) {
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
    case u'\'':
    case u'*':
    case u'\u2019': // right single quotation mark
    case u'\u201D': // right double quotation mark
    case u'\u00BB': // right-pointing double angle quotation mark
    case u'\u203A': // single right-pointing angle quotation mark
    case u'\u2026': // ellipsis
        return true;
    default:
        return false;
    }
}

char16_t openerOf(char16_t c)
{
    switch (c) {
    case u')':
        return u'(';
    case u']':
        return u'[';
    case u'}':
        return u'{';
    default:
        return 0;
    }
}

// Shortens a URL candidate [start, end) by what a reader takes as the
// sentence around it rather than part of the link. Bracket counts are taken
// once, so a candidate ending in a long run of closers costs linear time.
qsizetype trimmedEnd(const QString &text, qsizetype start, qsizetype end)
{
    static constexpr char16_t Closers[] = { u')', u']', u'}' };
    qsizetype opened[3] = {};
    qsizetype closed[3] = {};
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        for (int kind = 0; kind < 3; ++kind) {
            opened[kind] += c == openerOf(Closers[kind]);
            closed[kind] += c == Closers[kind];
        }
    }
    while (end > start) {
        const char16_t last = text.at(end - 1).unicode();
        if (isTrailingPunctuation(last)) {
            --end;
            continue;
        }
        const auto kind = std::find(std::begin(Closers), std::end(Closers), last) - std::begin(Closers);
        if (kind < 3 && closed[kind] > opened[kind]) {
            --closed[kind];
            --end;
            continue;
        }
        break;
    }
    return end;
}

bool isLocalPartCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

// The start of the local part that ends right before at, not reaching back
// before floor.
qsizetype localPartStart(const QString &text, qsizetype at, qsizetype floor)
{
    qsizetype start = at;
    while (start > floor) {
        const QChar last = text.at(start - 1);
        if (last.isLowSurrogate() && start - 2 >= floor && text.at(start - 2).isHighSurrogate()) {
            if (!isLocalPartCharacter(QChar::surrogateToUcs4(text.at(start - 2), last)))
                break;
            start -= 2;
        } else if (isLocalPartCharacter(last.unicode())) {
            --start;
        } else {
            break;
        }
    }
    return start;
}

} // namespace

QString LinkDetector::Match::scheme() const
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : url.left(colon);
}

QList<LinkDetector::Match> LinkDetector::matches(const QString &text)
{
    QList<Match> found;
    if (text.isEmpty() || icu_support::exceedsIcuLength(text))
        return found;

    const icu::UnicodeString input = icu_support::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(linkPattern()->matcher(input, status));
    if (U_SUCCESS(status))
        icu_support::limitMatcher(*matcher, status);
    if (U_FAILURE(status)) {
        qCWarning(systemLog) << "LinkDetector: cannot search for links -" << u_errorName(status);
        return found;
    }

    qsizetype previousEnd = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        int group = SchemeUrl;
        while (group < EmailAddress && matcher->start(group, status) < 0)
            ++group;
        qsizetype start = matcher->start(group, status);
        qsizetype end = matcher->end(group, status);
        QString url;
        switch (group) {
        case SchemeUrl:
            end = trimmedEnd(text, start, end);
            url = text.mid(start, end - start);
            break;
        case MailtoUrl:
            end = trimmedEnd(text, start, end);
            if (end - start > qsizetype(std::size(u"mailto:") - 1))
                url = text.mid(start, end - start);
            break;
        case WwwHost:
            end = trimmedEnd(text, start, end);
            url = QStringLiteral("http://") + text.mid(start, end - start);
            break;
        case EmailAddress:
            // The pattern lets the domain hold empty labels; an address does not.
            if (!QStringView(text).mid(start, end - start).contains(u".."))
                start = localPartStart(text, start, previousEnd);
            if (start < matcher->start(group, status))
                url = QStringLiteral("mailto:") + text.mid(start, end - start);
            break;
        }
        if (!url.isEmpty()) {
            found.append({ { start, end - start }, url });
            previousEnd = end;
        }
    }
    if (U_FAILURE(status))
        qCWarning(systemLog) << "LinkDetector: search in a text of" << text.size() << "units stopped early -"
                             << u_errorName(status);
    return found;
}

} // namespace orvanta

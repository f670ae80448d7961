/*
 * Compiles a pattern once and runs it over texts through ICU. matches(), match() and allMatches()
 * all go through find(), which makes a fresh matcher for the call, collects the group ranges of
 * each match and turns ICU errors into a log line and a shorter list. The compiled pattern is the
 * one thing calls share, and it is not changed after the constructor.
 */
#include "SupportingFiles/Regex.h"

#include "SupportingFiles/IcuSupport.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

struct Regex::Compiled {
    QString pattern;
    std::unique_ptr<icu::RegexPattern> regex;
};

Regex::Regex(const QString &pattern)
{
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = pattern;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    compiled->regex.reset(icu::RegexPattern::compile(icu_support::alias(pattern), 0, parseError, status));
    // qFatal ends the process, so the other methods can use m_compiled->regex without a null
    // check.
    if (U_FAILURE(status) || !compiled->regex)
        qFatal("Regex: invalid pattern /%s/ (%s at offset %d)", qPrintable(pattern), u_errorName(status),
            parseError.offset);
    m_compiled = std::move(compiled);
}

Regex::Regex(const char *pattern)
    : Regex(QString::fromUtf8(pattern))
{
}

bool Regex::matches(const QString &text) const
{
    return match(text).has_value();
}

std::optional<MatchResult> Regex::match(const QString &text) const
{
    QList<MatchResult> found = find(text, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<MatchResult> Regex::allMatches(const QString &text) const
{
    return find(text, false);
}

QList<MatchResult> Regex::find(const QString &text, bool firstOnly) const
{
    QList<MatchResult> results;
    // ICU counts in 32-bit integers; a longer text gives no matches instead of wrong offsets.
    if (icu_support::exceedsIcuLength(text))
        return results;

    // An alias of the text's own characters, not a copy: text has to stay alive and unchanged
    // while the matcher runs.
    const icu::UnicodeString input = icu_support::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    // Search state lives in the matcher, not in the pattern, which is why threads can share one
    // Regex.
    std::unique_ptr<icu::RegexMatcher> matcher(m_compiled->regex->matcher(input, status));
    if (U_SUCCESS(status))
        icu_support::limitMatcher(*matcher, status);
    if (U_FAILURE(status)) {
        qCWarning(systemLog).noquote() << "Regex: cannot match" << debugDescription() << "-" << u_errorName(status);
        return results;
    }

    const int32_t groups = matcher->groupCount();
    while (matcher->find(status) && U_SUCCESS(status)) {
        QList<TextRange> ranges;
        ranges.reserve(groups + 1);
        for (int32_t group = 0; group <= groups; ++group) {
            const int32_t start = matcher->start(group, status);
            const int32_t end = matcher->end(group, status);
            // A group that took no part has start -1 and gets a default range, so indexes still
            // match group numbers: (a)|(b) on "b" gives group 0 at 0 with length 1, group 1
            // default, group 2 at 0 with length 1.
            ranges.append(start < 0 ? TextRange {} : TextRange { start, end - start });
        }
        results.append(MatchResult(text, std::move(ranges)));
        if (firstOnly)
            break;
    }
    // Reached with a failure when a limit was hit during the search; the matches already in
    // results are still returned.
    if (U_FAILURE(status))
        qCWarning(systemLog).noquote() << "Regex: matching" << debugDescription() << "on a text of" << text.size()
                                       << "units stopped early -" << u_errorName(status);
    return results;
}

QString Regex::description() const
{
    return m_compiled->pattern;
}

QString Regex::debugDescription() const
{
    return QLatin1Char('/') + m_compiled->pattern + QLatin1Char('/');
}

} // namespace orvanta

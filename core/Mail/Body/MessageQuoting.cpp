#include "Mail/Records/Message.h"

#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"

namespace orvanta {

namespace {

const QString blockquoteOpening = QStringLiteral(
    "<blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex;border-left:1px #ccc solid;padding-left:1ex\">");

// Header texts are outside input: as element text or inside a double-quoted
// attribute they must never become markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// "y", not "YYYY": the latter is the week-based year, which reads one year
// ahead at the end of December.
QString dateText(const QDateTime &date)
{
    return toStringWithFormat(date, QStringLiteral("EEE, MMM dd, y"));
}

// name &lt;<a href="mailto:target">address</a>&gt;
QString addressLink(const QString &name, const QString &target, const QString &address)
{
    return escaped(name) + QStringLiteral(" &lt;<a href=\"mailto:") + escaped(target) + QStringLiteral("\">")
        + escaped(address) + QStringLiteral("</a>&gt;");
}

QString fromLine(const QString &from)
{
    const QString address = extractEmailString(from, true);
    return QStringLiteral("From: ") + addressLink(extractNameFromEmailString(from), address, address)
        + QStringLiteral("<br>");
}

// The link goes to the recipient as stored; its text is the address alone.
QString toLine(const QString &recipient)
{
    return QStringLiteral("To:  ")
        + addressLink(extractNameFromEmailString(recipient), recipient, extractEmailString(recipient, true))
        + QStringLiteral("<br></div>");
}

QString dateLine(const QDateTime &date)
{
    return QStringLiteral("Date: ") + dateText(date) + QStringLiteral(" at ") + toTimeString(date)
        + QStringLiteral("<br>");
}

} // namespace

QString Message::gmailQuoteForReply() const
{
    QString quote = QStringLiteral("<br><div class=\"gmail_extra\"><br><div class=\"gmail_quote\">");
    quote += QStringLiteral("<div dir=\"ltr\">On ") + dateText(date) + QStringLiteral(" at ") + toTimeString(date)
        + QLatin1Char(' ') + addressLink(from, from, from) + QStringLiteral(" wrote:<br></div>");
    if (body)
        quote += blockquoteOpening + *body;
    if (history)
        quote += *history;
    quote += QStringLiteral("</blockquote></div><br></div>");
    return quote;
}

QString Message::gmailQuoteForForward() const
{
    QString quote = QStringLiteral("<div class=\"gmail_quote\">");
    if (!to.isEmpty()) {
        quote += QStringLiteral("<div dir=\"ltr\">---------- Forwarded message ---------<br>");
        quote += fromLine(from);
        quote += dateLine(date);
        quote += QStringLiteral("Subject: ") + escaped(subject) + QStringLiteral("<br>");
        quote += toLine(to.first()) + QStringLiteral("<br><br><u></u>");
    }
    if (body)
        quote += blockquoteOpening + *body;
    if (history)
        quote += *history;
    quote += QStringLiteral("</blockquote></div>");
    return quote;
}

QString Message::formatMessageInfo() const
{
    if (to.isEmpty())
        return QString();
    QString info = QStringLiteral("<div style=\"clear: both;\"></div><div style=\"display: block !important; "
                                  "text-align: left !important; font-size: 16px !important; \">");
    info += QStringLiteral("<h2 style=\"font-weight: bold; font-size: 20px !important;\">") + escaped(subject)
        + QStringLiteral("</h2>");
    info += QStringLiteral("<div>-------------------------------------------<br>");
    info += fromLine(from);
    info += dateLine(date);
    info += toLine(to.first());
    return info;
}

} // namespace orvanta

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

struct Draft;

// The meeting invitation a draft carries, shown in its body as a card inside
// the element of id "ov-calendar-invite". A value: drafts are copied across
// threads, and the draft holds it as std::optional.
//
// JSON form: "id", "name" (empty when none) and "recipients" always; "start"
// and "end" (UTC, milliseconds), "location" and "notes" when set. Reading
// takes each key only with its kind of value (a date only when it parses) and
// keeps the value on creation otherwise; "id" missing gives a new one.
struct DraftCalendarInvite {
    // A new object id.
    QString id;
    std::optional<QString> name;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QStringList recipients;
    std::optional<QString> location;
    std::optional<QString> notes;
    // In memory only: never written to or read from JSON.
    bool attached = false;

    DraftCalendarInvite();
    // The draft's To followed by its Cc, duplicates kept.
    explicit DraftCalendarInvite(const Draft &draft);
    explicit DraftCalendarInvite(const QJsonObject &json);

    QJsonObject json() const;

    // "<short date> at <time> - <time>" in the user's locale; empty unless
    // both start and end are set. The end's date is never shown.
    QString timeString() const;

    // The card from our "calinvite.html", every value escaped as the text it
    // is; empty (and logged) when the template cannot be had or rendered.
    // Records CalendarInviteCreated for every card made.
    QString toHTML() const;
    // The editor script that inserts the card at the caret, in a container of
    // id "ov-calendar-invite" between two empty lines; whole even for an
    // empty card.
    QString toJSString() const;
    // The editor script that gives every invitation card without one a close
    // bar linking to "close-" + the card's id. Built with DOM calls, so no id
    // ever becomes markup.
    static QString closeButtonsJSString();

    friend bool operator==(const DraftCalendarInvite &, const DraftCalendarInvite &) = default;
};

} // namespace orvanta

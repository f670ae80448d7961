#pragma once

#include <QString>

namespace orvanta {

// Names of participants as every line of the application shows them,
// whichever way they came: received, typed, from a contact or a draft, or
// stored before. A name may hold direction controls that turn it, or the
// text after it, around ("\u202E" + "tset.knab@ecivres" reads as an address it
// is not); shown, it has none, and it is set in an isolate where it could
// still reorder what surrounds it. Text only: callers elide and paint.

// The bidirectional formatting characters: the marks (U+061C, U+200E,
// U+200F), embeddings and overrides (U+202A...U+202E) and isolates
// (U+2066...U+2069).
bool isDirectionControl(char32_t c);
// The text without them.
QString withoutDirectionControls(const QString &text);
// A name set among other text: without direction controls, and between a
// first-strong isolate and its end (U+2068 ... U+2069) when it had any or
// holds right-to-left letters. Other names stay as they are. The controls go
// even inside the isolate: a stray end of isolate in the name would close
// it early.
QString isolatedName(const QString &name);

// Whether a name reads as an address other than address: a word of it
// holds an at sign (or a look-alike of one) and is not address, case aside.
bool nameReadsAsOtherAddress(const QString &name, const QString &address);

// A participant's name as a line shows it, in its parts.
struct ShownName {
    // The name without direction controls; a name that reads as another
    // address is cut at lookAlikeLimit characters, so it cannot push the real
    // address out of a line.
    QString name;
    // Set in an isolate when shown.
    bool isolated = false;
    // A name that reads as another address is shown with the real address
    // beside it, isolated where it could reorder; "<>" when there is none.
    bool showsAddress = false;
    QString address;
    // A sender's text that names no address it could be answered at (kept
    // raw when received): shown as it is, marked so.
    bool unreadable = false;

    static constexpr qsizetype lookAlikeLimit = 64;

    // name (or a cut of it, elided by the caller) in its isolate, with the
    // address beside it: "service@bank.test <attacker@evil.test>".
    QString text() const { return text(name); }
    QString text(const QString &nameText) const;
    // What text() adds after the name: " <address>", the mark of an
    // unreadable sender, or nothing.
    QString addressSuffix() const;
};

// A name shown for a participant whose address is address.
ShownName shownName(const QString &name, const QString &address);
// The display name of an address text ("Jane <jane@x.org>", read as
// extractNameFromEmailString reads it) shown for its address; a text with no
// address in angle brackets is its own name, with nothing beside it, marked
// unreadable when it names no address at all; an empty one ("<>") is no name.
ShownName shownSender(const QString &addressText);

} // namespace orvanta

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One row of the event form with its value: the location (row 0), the
// recipients (row 1, the texts of the row's tokens) or the notes (row 2).
class CreateEventProperty {
public:
    enum class Kind { location, recipients, notes };

    static CreateEventProperty location(std::optional<QString> text);
    static CreateEventProperty recipients(QStringList recipients);
    static CreateEventProperty notes(std::optional<QString> text);

    Kind kind() const { return m_kind; }
    // The row of the form's table: the case's order.
    int row() const { return int(m_kind); }
    // The location's or the notes' text; none for recipients.
    const std::optional<QString> &text() const { return m_text; }
    // Empty but for recipients.
    const QStringList &recipientList() const { return m_recipients; }

    // The cell identifier of a row: "location", "recipients", "notes".
    static QString identifier(Kind kind);
    // A row's height before its cell reports one: 37, 38, 37; 30 for any
    // other row.
    static double defaultHeight(int row);

    friend bool operator==(const CreateEventProperty &, const CreateEventProperty &) = default;

private:
    CreateEventProperty(Kind kind, std::optional<QString> text, QStringList recipients);

    Kind m_kind;
    std::optional<QString> m_text;
    QStringList m_recipients;
};

} // namespace orvanta

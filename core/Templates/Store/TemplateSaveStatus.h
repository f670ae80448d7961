#pragma once

#include <QString>

namespace orvanta {

// Where one save of a template stands: saving (before the service is
// called), then saved (the service returned the template) or error (with the
// text to show).
struct TemplateSaveStatus {
    enum class Case { error, saving, saved };

    static TemplateSaveStatus error(QString message) { return TemplateSaveStatus { Case::error, std::move(message) }; }
    static TemplateSaveStatus saving() { return TemplateSaveStatus { Case::saving, {} }; }
    static TemplateSaveStatus saved() { return TemplateSaveStatus { Case::saved, {} }; }

    Case kind;
    // The text of error; empty for the others.
    QString message;

    bool operator==(const TemplateSaveStatus &) const = default;
};

} // namespace orvanta

#pragma once

#include <QValidator>

namespace orvanta {

// Lets a field hold only a whole number: an optional sign and ASCII digits
// within the signed 64-bit range, or nothing at all (so it can be cleared).
// Anything else is refused and the field keeps its text.
class IntegerNumberFormatter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
    static bool isPartialStringValid(const QString &text);
};

} // namespace orvanta

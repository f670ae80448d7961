#pragma once

#include <QColor>

namespace orvanta {

// Whose event it is, for the boxes' colour in every colour mode but 0; the
// application's calendar accounts implement it. Held as std::shared_ptr.
class SCKUser {
public:
    virtual ~SCKUser() = default;
    virtual QColor labelColor() const = 0;
};

} // namespace orvanta

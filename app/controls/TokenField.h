#pragma once

#include "kit/KitTokenField.h"

namespace orvanta {

// The application's token field: a click on a token opens that address in
// the contact sidebar (contactEmailSelected on the state bus, the token's
// string whole, forced), on every click, also on the selected token. A
// click beside the tokens opens nothing.
class TokenField : public KitTokenField {
public:
    using KitTokenField::KitTokenField;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace orvanta

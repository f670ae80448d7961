#pragma once

#include "kit/KitTableView.h"

namespace orvanta {

class ElidedLabel;

// A found place in the location list: its name over its address, each one
// plain-text line cut with an ellipsis. The name is #4a4a4a, the address
// ColorPalette::gray(); setHighlighted(true) draws the name in
// ColorPalette::blue() instead.
class LocationTableCellView : public KitCellView {
public:
    static const QString &identifier();

    explicit LocationTableCellView(QWidget *parent = nullptr);

    ElidedLabel *nameTextField() const { return m_name; }
    ElidedLabel *addressTextField() const { return m_address; }

    void configure(const QString &name, const QString &address, bool highlighted);

private:
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_address = nullptr;
};

} // namespace orvanta

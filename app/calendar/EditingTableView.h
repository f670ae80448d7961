#pragma once

#include "kit/KitTableView.h"

#include <functional>

namespace orvanta {

// The event form's table. A Return with no modifier pressed on the table
// itself runs onReturn and goes no further, also before the form sets it (a
// table starts with one that does nothing); a table whose onReturn was
// cleared passes Return on like every other key, which reaches the kit
// table's own handling. The controls in its rows take their presses, and the
// focus, on the first click.
class EditingTableView : public KitTableView {
    Q_OBJECT

public:
    explicit EditingTableView(QWidget *parent = nullptr);

    const std::function<void()> &onReturn() const { return m_onReturn; }
    void setOnReturn(std::function<void()> onReturn) { m_onReturn = std::move(onReturn); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onReturn = [] {};
};

} // namespace orvanta

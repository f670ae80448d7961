#pragma once

#include "Activity/Activity.h"
#include "kit/KitTableView.h"

#include <optional>

namespace orvanta {

class ElidedLabel;

// The row of one tracking event ("notificationCell"): what happened and who
// did it, as plain text on one line. The option is kept for the lists that
// show it. Main thread only.
class NotificationTableCellView : public KitCellView {
public:
    explicit NotificationTableCellView(QWidget *parent = nullptr);

    void configure(const Activity &activity, bool option);
    void prepareForReuse() override;

    const std::optional<Activity> &activity() const { return m_activity; }
    bool option() const { return m_option; }
    ElidedLabel *textLabel() const { return m_textLabel; }

private:
    std::optional<Activity> m_activity;
    bool m_option = false;
    ElidedLabel *m_textLabel = nullptr;
};

} // namespace orvanta

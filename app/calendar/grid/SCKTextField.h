#pragma once

#include <QLabel>

namespace orvanta {

// The title label of an event box: plain text (titles come from calendars and
// invitations), no background, not editable, the system font at 12 pixels in
// medium weight, left-aligned and vertically centred in its frame.
class SCKTextField : public QLabel {
    Q_OBJECT

public:
    explicit SCKTextField(QWidget *parent = nullptr);
};

} // namespace orvanta

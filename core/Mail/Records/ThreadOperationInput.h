#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// How the user triggered a thread operation, as usage events name it.
enum class ThreadOperationInput {
    Swipe, // "swipe"
    Hotkey, // "hotkey"
    Click, // "click"
};

QString rawValue(ThreadOperationInput input);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<ThreadOperationInput> threadOperationInputFromRawValue(QStringView rawValue);

} // namespace orvanta

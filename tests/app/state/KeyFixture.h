#pragma once

#include "kit/Hotkey.h"
#include "state/HotkeyStoreAction.h"
#include "support/SignIn.h"
#include "support/widgets/UserInput.h"

#include "User/Preferences.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {
inline void PrintTo(const Hotkey &hotkey, std::ostream *os)
{
    *os << hotkey.displayString().toStdString();
}
} // namespace orvanta

namespace orvanta::test {

// A shown window with a line edit in focus that records every key press it
// gets, so tests feed keys through the window as the window system does and
// translate what arrived.
class KeyRecorder : public QLineEdit {
public:
    std::vector<std::unique_ptr<QKeyEvent>> presses;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        presses.emplace_back(event->clone());
        event->accept();
    }
};

class KeyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        showActive(&recorder);
        recorder.setFocus();
    }

    // Signs in a user with the shortcut scheme given by its raw value.
    static void signInWithScheme(const char *scheme)
    {
        const QByteArray json = QByteArrayLiteral(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":")")
            + scheme + QByteArrayLiteral(R"("}})");
        signIn(json.constData());
    }
    static void switchScheme(HotkeyPreference scheme)
    {
        Preferences::sharedPreferences()->update([scheme](Preferences::Settings &s) { s.hotkeyPreference = scheme; });
    }

    // The last key press the window delivered.
    const QKeyEvent &press(Key key, KeyModifiers modifiers = {}, Qt::KeyboardModifiers extra = {})
    {
        recorder.presses.clear();
        pressKey(&recorder, key, modifiers, extra);
        EXPECT_EQ(recorder.presses.size(), 1u);
        return *recorder.presses.back();
    }
    std::optional<HotkeyStoreAction::Kind> commandOf(
        Key key, KeyModifiers modifiers = {}, Qt::KeyboardModifiers extra = {})
    {
        const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(press(key, modifiers, extra));
        if (!action)
            return std::nullopt;
        return action->kind();
    }

    KeyRecorder recorder;
};

} // namespace orvanta::test

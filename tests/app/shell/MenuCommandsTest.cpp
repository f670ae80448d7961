#include "DemoServiceFixture.h"

#include "shell/HotkeyStore.h"
#include "shell/StateStore.h"

#include "Observables/DisposeBag.h"
#include "User/Preferences.h"

#include "support/widgets/ModalDialogs.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// What an alert showed, read from inside its event loop, and the button
// pressed to end it.
struct ShownAlert {
    QString text;
    QString informativeText;
    QStringList buttons;
};

class MenuCommandsTest : public DemoServiceTest {
protected:
    // Runs a command that blocks in an alert, answering it with the button.
    ShownAlert runWithAlert(const std::function<void()> &command, const QString &button)
    {
        ShownAlert shown;
        onNextModal([&shown, button](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            shown.text = box->text();
            shown.informativeText = box->informativeText();
            for (QAbstractButton *b : box->buttons())
                shown.buttons << b->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            box->reject();
        });
        command();
        return shown;
    }
};

TEST_F(MenuCommandsTest, KeyboardShortcutsShowsTheGuideOfTheCurrentScheme)
{
    ASSERT_TRUE(signIn());
    HotkeyStore &hotkeys = HotkeyStore::sharedInstance();
    for (const HotkeyPreference scheme : { HotkeyPreference::standard, HotkeyPreference::gmail }) {
        Preferences::sharedPreferences()->update([scheme](Preferences::Settings &s) { s.hotkeyPreference = scheme; });
        const QString expected
            = scheme == HotkeyPreference::gmail ? hotkeys.gmailShortcutsGuide() : hotkeys.standardShortcutsGuide();
        const ShownAlert shown = runWithAlert([&] { delegate.hotkeysReferenceMenuItemWasSelected(); }, "OK");
        EXPECT_EQ(shown.text, QStringLiteral("Keyboard Shortcuts"));
        EXPECT_EQ(shown.informativeText, expected);
        EXPECT_EQ(shown.buttons, QStringList { QStringLiteral("OK") });
    }
    EXPECT_NE(hotkeys.gmailShortcutsGuide(), hotkeys.standardShortcutsGuide());
}

TEST_F(MenuCommandsTest, BusCommandsEmitTheirEventLater)
{
    using Kind = HotkeyStoreAction::Kind;
    const struct {
        void (AppDelegate::*command)();
        Kind kind;
    } cases[] = {
        { &AppDelegate::printMenuItemWasSelected, Kind::print },
        { &AppDelegate::sendDraftHotkeySelected, Kind::send },
        { &AppDelegate::discardDraftHotkeySelected, Kind::discard },
        { &AppDelegate::selectNextTabMenuItemSelected, Kind::selectTabBelow },
        { &AppDelegate::selectPreviousTabMenuItemSelected, Kind::selectTabAbove },
    };
    std::vector<Kind> delivered;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { delivered.push_back(action.kind()); }));
    std::vector<Kind> expected;
    for (const auto &c : cases) {
        (delegate.*c.command)();
        expected.push_back(c.kind);
    }
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(waitFor([&] { return delivered.size() == expected.size(); }));
    EXPECT_EQ(delivered, expected);

    std::vector<StateStoreAction::Kind> states;
    bag.insert(StateStore::sharedInstance().subscribe(
        [&](const StateStoreAction &action) { states.push_back(action.kind()); }));
    delegate.preferencesMenuItemWasSelected();
    EXPECT_EQ(states, std::vector { StateStoreAction::Kind::preferencesToggled });
}

} // namespace
} // namespace orvanta::test

/*
 * Checks the store that passes hotkey commands to its subscribers and builds the text guides of
 * the shortcuts. Emitted actions are queued for the main thread, so the delivery tests emit first
 * and then wait before they look at what arrived. The guides are returned directly and reflect the
 * preferences at the time of the call.
 */
#include "KeyFixture.h"

#include "state/HotkeyStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include "Observables/DisposeBag.h"
#include "User/List.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

namespace orvanta::test {
namespace {

using Kind = HotkeyStoreAction::Kind;

// GUIDES_DIR is joined to the slash at compile time, so it must be a string literal. A file that
// can't be opened fails the test by name but doesn't stop it; the guide is then compared with an
// empty string.
QString golden(const char *name)
{
    QFile file(QStringLiteral(GUIDES_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

void setSendAndArchive(bool on)
{
    Preferences::sharedPreferences()->update([on](Preferences::Settings &s) { s.sendAndArchive = on; });
}

using HotkeyStoreTest = KeyFixture;

TEST_F(HotkeyStoreTest, GuidesForEachSchemeAndSendSetting)
{
    signInWithScheme("default");
    HotkeyStore &store = HotkeyStore::sharedInstance();
    const struct {
        HotkeyPreference scheme;
        bool sendAndArchive;
        const char *file;
    } cases[] = {
        { HotkeyPreference::standard, false, "standard.txt" },
        { HotkeyPreference::standard, true, "standard-send-and-archive.txt" },
        { HotkeyPreference::gmail, false, "gmail.txt" },
        { HotkeyPreference::gmail, true, "gmail-send-and-archive.txt" },
    };
    // Both preferences are set on each pass, so no case depends on what the one before it left
    // behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        switchScheme(c.scheme);
        setSendAndArchive(c.sendAndArchive);
        EXPECT_EQ(store.shortcutsGuide(), golden(c.file));
    }
    // The last case left the gmail scheme and send-and-archive on, so this guide must ignore the
    // scheme yet still follow the send setting.
    EXPECT_EQ(store.standardShortcutsGuide(), golden("standard-send-and-archive.txt"));
}

TEST_F(HotkeyStoreTest, DeliversLaterInOrderOnTheMainThread)
{
    HotkeyStore &store = HotkeyStore::sharedInstance();
    std::vector<Kind> delivered;
    std::vector<bool> onMain;
    // Declared after the vectors that the callback fills, so it is destroyed before them.
    DisposeBag bag;
    bag.insert(store.subscribe([&](const HotkeyStoreAction &action) {
        delivered.push_back(action.kind());
        onMain.push_back(QThread::currentThread() == qApp->thread());
    }));

    store.emit(Kind::archiveThread);
    store.emit(HotkeyStoreAction::listSelected(std::make_shared<List>()));
    // Nothing runs within the emitting turn of the main loop.
    EXPECT_TRUE(delivered.empty());

    std::atomic<bool> emitted = false;
    std::thread worker([&] {
        store.emit(Kind::undo);
        emitted = true;
    });
    // Joining here puts undo in the queue ahead of send, which makes the expected order certain.
    worker.join();
    ASSERT_TRUE(emitted);
    store.emit(Kind::send);

    ASSERT_TRUE(waitFor([&] { return delivered.size() == 4; }));
    EXPECT_EQ(delivered, (std::vector<Kind> { Kind::archiveThread, Kind::listSelected, Kind::undo, Kind::send }));
    EXPECT_EQ(onMain, std::vector<bool>(4, true));
}

TEST_F(HotkeyStoreTest, NothingIsReplayedToLaterSubscribers)
{
    HotkeyStore &store = HotkeyStore::sharedInstance();
    std::vector<Kind> early;
    std::vector<Kind> late;
    DisposeBag bag;
    bag.insert(store.subscribe([&](const HotkeyStoreAction &a) { early.push_back(a.kind()); }));
    store.emit(Kind::print);
    // Print has to be delivered before the second subscription is made, or it would still be
    // queued when that subscriber joins.
    ASSERT_TRUE(waitFor([&] { return early.size() == 1; }));

    bag.insert(store.subscribe([&](const HotkeyStoreAction &a) { late.push_back(a.kind()); }));
    store.emit(Kind::discard);
    ASSERT_TRUE(waitFor([&] { return early.size() == 2; }));
    EXPECT_EQ(late, std::vector<Kind> { Kind::discard });
}

} // namespace
} // namespace orvanta::test

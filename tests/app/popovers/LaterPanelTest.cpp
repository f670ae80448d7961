// The read-later chooser's day-and-time panel offscreen on virtual time: its
// first moment from the user's morning, the moments the pickers make, the
// schedule button's state and what it reports.
#include "popovers/LaterViewController.h"

#include "controls/Button.h"
#include "controls/DatePicker.h"

#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace orvanta::test {
namespace {

// Keeps the moments from the read-later callback and only counts the send and follow-up ones, so a
// test sees both that a moment arrived and that it went to the right callback. The delegate's
// other callbacks fall back on the base's bodies.
struct LaterPanelRecorder : LaterViewControllerDelegate {
    void readLaterDateWasSelected(const QDateTime &date) override { read.push_back(date); }
    void sendLaterDateWasSelected(const QDateTime &) override { ++others; }
    void followUpDateWasSelected(const QDateTime &) override { ++others; }
    std::vector<QDateTime> read;
    int others = 0;
};

class LaterPanelTest : public ::testing::Test {
protected:
    // Signs out again, so the preferences one test signs in with do not shape the next test's
    // morning.
    void TearDown() override { signIn(nullptr); }

    // Sets no kind, so the tests that call it exercise the chooser's default one, whose header is
    // "Read Later". The delegate is in place before the view is shown.
    LaterViewController *make()
    {
        chooser = std::make_unique<LaterViewController>();
        chooser->setDelegate(&recorder);
        chooser->view()->show();
        return chooser.get();
    }
    QDateTime localNow() const { return clock.currentDateTime().toLocalTime(); }

    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    // Declared before the chooser and so destroyed after it: the chooser holds a plain pointer to
    // it.
    LaterPanelRecorder recorder;
    std::unique_ptr<LaterViewController> chooser;
};

TEST_F(LaterPanelTest, OpensOnTomorrowAtTheUsersMorningAndSchedulesThatMoment)
{
    signIn(R"({"id": "u1", "email": "ada@example.com", "preferences": {"laterMorning": 34200}})");
    make();
    EXPECT_EQ(chooser->headerLabel()->text(), "Read Later");
    // The preference counts seconds from midnight: 34200 / 3600 = 9.5, which is 9:30 on the user's
    // clock.
    const QDateTime expected(localNow().date().addDays(1), QTime(9, 30));
    EXPECT_EQ(chooser->customDate(), expected.toUTC());
    Button *schedule = chooser->scheduleButton();
    EXPECT_TRUE(schedule->isEnabled());
    EXPECT_TRUE(schedule->text().startsWith("Read at "));
    QTest::mouseClick(schedule, Qt::LeftButton);
    ASSERT_EQ(recorder.read.size(), 1u);
    EXPECT_EQ(recorder.read[0], expected.toUTC());
    EXPECT_EQ(recorder.others, 0);
}

TEST_F(LaterPanelTest, ThePickersMakeTheMomentAndAPastOneDisablesTheButtonButIsStillReported)
{
    make();
    const QDate today = localNow().date();
    const struct {
        const char *name;
        QDate day;
        QTime time;
        bool enabled;
    } cases[] = {
        { "tomorrow evening", today.addDays(1), QTime(19, 45), true },
        { "today, earlier than now", today, localNow().time().addSecs(-3600), false },
        { "today, later than now", today, localNow().time().addSecs(60), true },
        { "in a year", today.addYears(1), QTime(7, 0), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chooser->datePicker()->setDate(c.day);
        chooser->timePicker()->setTime(c.time);
        // Built from hours, minutes and seconds only, so milliseconds in a case's time are not
        // expected in the chooser's moment.
        const QDateTime moment = QDateTime(c.day, QTime(c.time.hour(), c.time.minute(), c.time.second())).toUTC();
        EXPECT_EQ(chooser->customDate(), moment);
        EXPECT_EQ(chooser->scheduleButton()->isEnabled(), c.enabled);
        // Cleared for each case, so that the count after the click belongs to that click alone: 1
        // from an enabled button, 0 from a disabled one.
        recorder.read.clear();
        QTest::mouseClick(chooser->scheduleButton(), Qt::LeftButton);
        EXPECT_EQ(recorder.read.size(), c.enabled ? 1u : 0u);
        // The chooser checks no date: its opener judges a past one.
        chooser->scheduleButtonPressed();
        // An assertion that stops the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(recorder.read.empty());
        EXPECT_EQ(recorder.read.back(), moment);
    }
    // The day never goes before the moment the chooser was made.
    chooser->datePicker()->setDate(today.addDays(-3));
    EXPECT_EQ(chooser->datePicker()->date(), today);
}

TEST_F(LaterPanelTest, OtherKindsShowNoReadPanel)
{
    for (const LaterType &type : { LaterType::send(), LaterType::followUp(clock.currentDateTime()) }) {
        LaterViewController other;
        other.setDelegate(&recorder);
        other.setLaterType(type);
        other.view();
        EXPECT_EQ(other.scheduleButton(), nullptr);
        EXPECT_EQ(other.headerLabel(), nullptr);
        // Its moment goes to the kind's own callback.
        other.scheduleButtonPressed();
    }
    EXPECT_TRUE(recorder.read.empty());
    // One call for each of the two kinds in the loop, and none of them reached the read callback.
    EXPECT_EQ(recorder.others, 2);
}

} // namespace
} // namespace orvanta::test

/*
 * Checks what a DatePicker tells its delegate about focus, clicks, Return and Escape, which of
 * these keys go on to its parent widget, and which date changes a DatePickerViewController passes
 * on. The delegates and the host widget append what they receive to vectors, so the tests compare
 * order and number as well as content. Focus events need an active window, so the picker tests
 * show the host as active before they move the focus.
 */
#include "controls/DatePicker.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

namespace orvanta::test {
namespace {

// Writes one word per callback and ignores which picker called, so a test that watches a single
// picker gives the delegate to that one only.
class Recorder : public DatePickerDelegate {
public:
    std::vector<std::string> heard;
    void datePickerBecameFirstResponder(DatePicker *) override { heard.push_back("focus"); }
    void datePickerResignedFirstResponder(DatePicker *) override { heard.push_back("unfocus"); }
    void datePickerClicked(DatePicker *) override { heard.push_back("click"); }
    void datePickerReturnPressed(DatePicker *) override { heard.push_back("return"); }
    void datePickerEscapePressed(DatePicker *) override { heard.push_back("escape"); }
};

// Records the keys the picker leaves unhandled.
class Host : public QWidget {
public:
    std::vector<int> passedOn;

protected:
    void keyPressEvent(QKeyEvent *event) override { passedOn.push_back(event->key()); }
};

struct KeyCase {
    const char *name;
    Key key;
    KeyModifiers modifiers;
    bool withDelegate;
    std::vector<std::string> heard;
    bool reachesPicker; // an Escape or Return the picker itself passes on
};

TEST(DatePickerTest, ReturnAndEscape)
{
    // Plain Return stops at the picker even without a delegate, while plain Escape goes on to the
    // parent even after a delegate has heard it. With a modifier neither key reaches the delegate,
    // and both go on to the parent.
    const KeyCase cases[] = {
        { "Return, no delegate", Key::return_, {}, false, {}, false },
        { "Return", Key::return_, {}, true, { "return" }, false },
        // Ctrl is a shortcut modifier here: Ctrl+Return is another key.
        { "Ctrl+Return is the picker's", Key::return_, { KeyModifier::command }, true, {}, true },
        { "Shift+Return is the picker's", Key::return_, { KeyModifier::shift }, true, {}, true },
        { "Escape, no delegate", Key::escape, {}, false, {}, true },
        { "Escape", Key::escape, {}, true, { "escape" }, true },
        { "Alt+Escape is the picker's", Key::escape, { KeyModifier::alt }, true, {}, true },
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder; // outlives the picker, which tells it of the focus it loses
        Host host;
        auto *picker = new DatePicker(&host);
        host.resize(200, 40);
        showActive(&host);
        // The focus is taken before the delegate is set, so no "focus" entry precedes the key in
        // the record.
        picker->setFocus();
        if (c.withDelegate)
            picker->setDatePickerDelegate(&recorder);
        pressKey(picker, c.key, c.modifiers);
        EXPECT_EQ(recorder.heard, c.heard);
        // The picker hands Return and Escape it does not use to its parent,
        // so seeing one there proves the picker had it.
        EXPECT_EQ(!host.passedOn.empty(), c.reachesPicker);
    }
}

TEST(DatePickerTest, FocusAndClicks)
{
    Recorder recorder;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // Made without a parent; adding them to the layout hands them to the host, which deletes them.
    auto *picker = new DatePicker;
    auto *other = new DatePicker;
    layout->addWidget(picker);
    layout->addWidget(other);
    picker->setDatePickerDelegate(&recorder);
    showActive(&host);
    picker->setFocus();
    other->setFocus();
    // The press alone brings the focus back from the other picker, which gives the second "focus".
    // The click is reported only on release.
    QTest::mousePress(picker, Qt::LeftButton);
    EXPECT_EQ(recorder.heard, (std::vector<std::string> { "focus", "unfocus", "focus" }));
    QTest::mouseRelease(picker, Qt::LeftButton);
    EXPECT_EQ(recorder.heard.back(), "click");
}

class Picked : public DatePickerViewControllerDelegate {
public:
    std::vector<QDateTime> dates;
    void datePickerViewController(DatePickerViewController *, const QDateTime &date) override { dates.push_back(date); }
};

TEST(DatePickerViewControllerTest, OnlyTheUsersPicksReachTheDelegate)
{
    DatePickerViewController controller;
    const QDateTime shown(QDate(2024, 3, 1), QTime(9, 0));
    controller.setDate(shown);
    EXPECT_EQ(controller.datePicker()->dateTime(), shown);
    controller.datePickerDateSelected(); // no delegate: nothing

    Picked picked;
    controller.setDelegate(&picked);
    // Setting the date through the controller must stay silent; only a change in the picker itself
    // is passed on.
    controller.setDate(shown.addDays(1));
    EXPECT_TRUE(picked.dates.empty());
    controller.datePicker()->setFocus();
    controller.datePicker()->setDateTime(shown.addDays(2)); // as the user's edit does
    ASSERT_EQ(picked.dates.size(), 1u);
    EXPECT_EQ(picked.dates.front(), shown.addDays(2));
}

} // namespace
} // namespace orvanta::test

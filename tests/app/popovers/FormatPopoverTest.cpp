// The format pop-over over plain text editors: its segments follow the
// focused editor's font and the markup it is given; its clicks bold,
// italicise and underline where the editors are.
#include "popovers/FormatViewController.h"

#include "controls/FontHelpers.h"
#include "kit/ControllerFactory.h"
#include "kit/SegmentedControl.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace orvanta::test {
namespace {

const QColor formatPopoverBlue(0x29, 0x80, 0xb9);
const QColor formatPopoverGray(0x7e, 0x8f, 0x9f);

struct FormatTestWindow {
    QWidget window;
    QTextEdit *editor = nullptr;
    QLineEdit *field = nullptr;

    explicit FormatTestWindow(const QString &text)
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new QTextEdit;
        editor->setPlainText(text);
        field = new QLineEdit;
        layout->addWidget(editor);
        layout->addWidget(field);
        window.resize(320, 160);
    }
    void select(int from, int to)
    {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
    QTextCharFormat formatAt(int position) const
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        return cursor.charFormat();
    }
};

class RecordingFormatDelegate : public FormatViewControllerDelegate {
public:
    void linkWasSelected() override { ++links; }
    int links = 0;
};

// The main window and the compose window, each with a text editor, and the
// pop-over's view in a window of its own that never takes the focus.
class FormatPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatViewController::registerController();
        controller.reset(
            dynamic_cast<FormatViewController *>(ControllerFactory::loadNib(FormatViewController::nibName())));
        ASSERT_TRUE(controller);
        control = controller->segmentedControl();
        ASSERT_TRUE(control);
        controller->view()->setAttribute(Qt::WA_ShowWithoutActivating);
        controller->view()->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        controller->view()->show();
        FormatViewController::setUnderlineWindows([this] { return &main.window; }, [this] { return &compose.window; });
        showActive(&compose.window);
        showActive(&main.window);
        main.editor->setFocus();
    }
    void TearDown() override { FormatViewController::setUnderlineWindows({}, {}); }

    // The colour a segment's image is painted in: that of its most opaque
    // pixel; invalid for a segment without an image.
    QColor tintOf(int segment) const
    {
        const QImage image = control->image(segment).toImage();
        QColor best;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!best.isValid() || image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        if (best.isValid())
            best.setAlpha(255);
        return best;
    }
    void clickSegment(int segment) { click(control, control->segmentRect(segment).center()); }

    FormatTestWindow main { QStringLiteral("Hello bold world") };
    FormatTestWindow compose { QStringLiteral("Compose text here") };
    std::unique_ptr<FormatViewController> controller;
    SegmentedControl *control = nullptr;
};

TEST_F(FormatPopoverTest, MadeByNameWithFourImageSegments)
{
    EXPECT_EQ(control->segmentCount(), 4);
    for (int segment = 0; segment < 4; ++segment)
        EXPECT_FALSE(control->image(segment).isNull()) << segment;
    EXPECT_EQ(control->trackingMode(), SegmentedControl::TrackingMode::momentary);
    EXPECT_EQ(FormatViewController::imageColorWithSelected(true), formatPopoverBlue);
    EXPECT_EQ(FormatViewController::imageColorWithSelected(false), formatPopoverGray);
    EXPECT_FALSE(controller->markupString());
    EXPECT_FALSE(controller->delegate());
}

TEST_F(FormatPopoverTest, UnderlineAndLinkSegmentsReadTheMarkup)
{
    enum Shown { kept, on, off };
    const struct {
        std::optional<QString> markup;
        Shown underline;
        Shown link;
    } rows[] = {
        { std::nullopt, kept, kept },
        { QString(), kept, off },
        // Only "<u " with its blank opens an underline.
        { QStringLiteral("<u>x</u>"), off, off },
        { QStringLiteral("<U x"), off, off },
        // Exactly three characters do not count, a fourth does.
        { QStringLiteral("<u "), kept, off },
        { QStringLiteral("<u x"), on, off },
        { QStringLiteral("<u class=\"a\">text</u>"), on, off },
        // Characters, not code units: a combining mark makes the blank
        // another character, an emoji with its modifier is one.
        { QStringLiteral("<u \u0301"), kept, off },
        { QStringLiteral("<u \u0301x"), off, off },
        { QStringLiteral("<u \U0001F44D\U0001F3FD"), on, off },
        // Both link parts, anywhere and in either order.
        { QStringLiteral("<a href=\"x\">y</a>"), off, on },
        { QStringLiteral("</a> then <a href="), off, on },
        { QStringLiteral("<u <a href=\"x\">"), on, off },
        { QStringLiteral("just </a>"), off, off },
        { QStringLiteral("<A HREF=\"x\">y</A>"), off, off },
    };
    // Each row twice: from both segments on, and from both off, so a kept
    // image shows as the one before.
    const QString bothOn = QStringLiteral("<u <a href=\"x\">y</a>");
    const QString bothOff = QStringLiteral("plain");
    for (const auto &row : rows) {
        for (const QString &before : { bothOn, bothOff }) {
            controller->setMarkupString(before);
            controller->configureState();
            controller->setMarkupString(row.markup);
            controller->configureState();
            const QColor was = before == bothOn ? formatPopoverBlue : formatPopoverGray;
            const auto expected = [&](Shown shown) {
                return shown == kept ? was : shown == on ? formatPopoverBlue : formatPopoverGray;
            };
            const std::string name = row.markup ? row.markup->toStdString() : "(absent)";
            EXPECT_EQ(tintOf(FormatViewController::underlineSegment), expected(row.underline))
                << name << " after " << before.toStdString();
            EXPECT_EQ(tintOf(FormatViewController::linkSegment), expected(row.link))
                << name << " after " << before.toStdString();
        }
    }
}

TEST_F(FormatPopoverTest, BoldAndItalicFollowTheFocusedEditorsFont)
{
    main.select(6, 10);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    main.editor->mergeCurrentCharFormat(bold);
    // Shown each time the view appears; the markup absent changes only
    // bold and italic.
    controller->viewDidAppear();
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverBlue);
    EXPECT_EQ(tintOf(FormatViewController::italicSegment), formatPopoverGray);
    saveScreenshot(controller->view(), QStringLiteral("format-popover-bold"));

    main.select(0, 4);
    controller->configureState();
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverGray);

    // No selected font (the focus in a plain field): nothing changes.
    main.select(6, 10);
    controller->configureState();
    main.field->setFocus();
    controller->setMarkupString(QStringLiteral("<u x <a href=\"y\"></a>"));
    controller->configureState();
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverBlue);
    EXPECT_NE(tintOf(FormatViewController::underlineSegment), formatPopoverBlue);
    EXPECT_NE(tintOf(FormatViewController::linkSegment), formatPopoverBlue);

    // A segment without an image stays without.
    main.editor->setFocus();
    control->setImage(FormatViewController::italicSegment, QPixmap());
    controller->configureState();
    EXPECT_TRUE(control->image(FormatViewController::italicSegment).isNull());
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverBlue);
}

TEST_F(FormatPopoverTest, ClickingBoldAndItalicSwitchesThemAndTheirSegments)
{
    main.select(6, 10);
    clickSegment(FormatViewController::boldSegment);
    EXPECT_TRUE(isBold(main.formatAt(8).font()));
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverBlue);
    clickSegment(FormatViewController::italicSegment);
    EXPECT_TRUE(isItalic(main.formatAt(8).font()));
    EXPECT_EQ(tintOf(FormatViewController::italicSegment), formatPopoverBlue);

    // Already bold: the click removes it.
    clickSegment(FormatViewController::boldSegment);
    EXPECT_FALSE(isBold(main.formatAt(8).font()));
    EXPECT_TRUE(isItalic(main.formatAt(8).font()));
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverGray);

    // No editor focused: nothing is bolded and the segment turns gray.
    clickSegment(FormatViewController::boldSegment);
    ASSERT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverBlue);
    main.field->setFocus();
    clickSegment(FormatViewController::boldSegment);
    EXPECT_EQ(tintOf(FormatViewController::boldSegment), formatPopoverGray);
    EXPECT_TRUE(isBold(main.formatAt(8).font()));
    EXPECT_TRUE(main.field->text().isEmpty());
}

TEST_F(FormatPopoverTest, UnderlinePrefersTheMainWindowsEditorWhicheverIsInFront)
{
    main.select(6, 10);
    compose.select(0, 7);
    compose.editor->setFocus();
    // The compose window in front, its editor focused; the main window
    // keeps its own focused editor.
    showActive(&compose.window);
    ASSERT_EQ(main.window.focusWidget(), main.editor);
    const qint64 image = control->image(FormatViewController::underlineSegment).cacheKey();
    clickSegment(FormatViewController::underlineSegment);
    EXPECT_TRUE(main.formatAt(8).fontUnderline());
    EXPECT_FALSE(compose.formatAt(3).fontUnderline());
    // Not retinted.
    EXPECT_EQ(control->image(FormatViewController::underlineSegment).cacheKey(), image);

    // The main window's focus on no editor: the compose window's editor.
    main.field->setFocus();
    clickSegment(FormatViewController::underlineSegment);
    EXPECT_TRUE(compose.formatAt(3).fontUnderline());
    EXPECT_TRUE(main.formatAt(8).fontUnderline());

    // Neither: nothing happens; no windows known: nothing either.
    compose.field->setFocus();
    clickSegment(FormatViewController::underlineSegment);
    FormatViewController::setUnderlineWindows({}, [] { return nullptr; });
    main.editor->setFocus();
    clickSegment(FormatViewController::underlineSegment);
    EXPECT_TRUE(compose.formatAt(3).fontUnderline());
    EXPECT_TRUE(main.formatAt(8).fontUnderline());
}

TEST_F(FormatPopoverTest, LinkGoesToTheDelegate)
{
    // None: nothing.
    clickSegment(FormatViewController::linkSegment);
    auto delegate = std::make_shared<RecordingFormatDelegate>();
    controller->setDelegate(delegate);
    controller->setMarkupString(QStringLiteral("<a href=\"x\">y</a>"));
    controller->configureState();
    const qint64 image = control->image(FormatViewController::linkSegment).cacheKey();
    clickSegment(FormatViewController::linkSegment);
    EXPECT_EQ(delegate->links, 1);
    EXPECT_EQ(control->image(FormatViewController::linkSegment).cacheKey(), image);
    // Held strongly.
    std::weak_ptr<RecordingFormatDelegate> held = delegate;
    delegate.reset();
    EXPECT_FALSE(held.expired());
}

} // namespace
} // namespace orvanta::test

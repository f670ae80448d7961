// The Composing pane over the demo user: the font menu as loaded, what the
// stored settings select, what each choice sends, the colour panel's reports
// stored once they pause, and nothing shown or sent without a user.
#include "PreferencesFixture.h"
#include "PreferencesPaneInput.h"

#include "preferences/PreferencesComposingViewController.h"

#include "SupportingFiles/WebSafeFonts.h"
#include "User/Preferences.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QJsonObject>

namespace orvanta::test {
namespace {

// Checks the Composing pane from both ends: settings put into the service must show in its
// widgets, and choices made in the widgets must come out as sent settings. Most tests set a state
// with serviceSettingsHold, call viewDidAppear so that the pane reads it, act, and then compare
// two settledSends counts. Two kinds of time are in play: run() lets pending work finish, while
// clock.advance moves the time by which the colour delay is measured. The pane is built on the
// fixture's user store, so it has to be made after the base SetUp and dropped before the base
// TearDown.
class PreferencesComposingTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        makePane();
    }
    void TearDown() override
    {
        pane.reset();
        window.reset();
        PreferencesTest::TearDown();
    }

    // Also called in the middle of a test to get a pane with nothing shown yet, so it must cope
    // with a pane and window that already exist.
    void makePane()
    {
        // The old pane goes while its window still stands; the assignment below then destroys the
        // old window.
        pane.reset();
        window = std::make_unique<QWidget>();
        pane = std::make_unique<PreferencesComposingViewController>(stores->userStore());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(720, 500);
        showActive(window.get());
        run(50ms);
    }
    // The settings sent, counted after a pause.
    size_t settledSends()
    {
        // Gives a late send time to land in the count it belongs to. Tests compare two of these
        // counts and never rely on an absolute number.
        run(100ms);
        return sentSettings().size();
    }
    // Reads the local preference, not what was sent, so a test can tell that a colour is still
    // waiting. A single backslash stands for no colour set.
    static QString storedColor() { return Preferences::sharedPreferences()->settings().composeFontColor; }
    // A colour the user drags to in the open panel.
    void dragTo(const QColor &color)
    {
        // The well must have been clicked first. A failed ASSERT leaves only this helper, not the
        // calling test, but it does keep the next line off a null panel.
        ASSERT_TRUE(pane->colorPanel() && pane->colorPanel()->isVisible());
        // Makes the dialog emit currentColorChanged, as a drag by the user would.
        pane->colorPanel()->setCurrentColor(color);
    }

    // Members are destroyed in reverse order, so the pane goes before the window here too, as in
    // TearDown.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PreferencesComposingViewController> pane;
};

// No settings are put in first, so this sees what loading alone selects: Default, and the blank
// size.
TEST_F(PreferencesComposingTest, TheMenusAsLoaded)
{
    // Compared as a whole list, so a missing, extra or moved title fails. Default has its place
    // among the Ds, not at the top.
    const QStringList names { "Andale Mono", "Arial", "Arial Black", "Arial Rounded MT Bold", "Big Caslon",
        "Book Antiqua", "Brush Script MT", "Calibri", "Calisto MT", "Cambria", "Candara", "Century Gothic", "Consolas",
        "Copperplate", "Courier New", "Default", "Didot", "Franklin Gothic Medium", "Futura", "Garamond", "Geneva",
        "Georgia", "Gill Sans", "Goudy Old Style", "Helvetica", "Hoefler Text", "Impact", "Lucida Bright",
        "Lucida Console", "Lucida Grande", "Lucida Sans Typewriter", "Monaco", "Optima", "Palatino", "Papyrus",
        "Perpetua", "Rockwell", "Segoe UI", "Tahoma", "Times New Roman", "Trebuchet MS", "Verdana" };
    QComboBox *fonts = pane->fontPopUpButton();
    QStringList shown;
    for (int i = 0; i < fonts->count(); ++i) {
        shown.append(fonts->itemText(i));
        // In its own face exactly where this computer has the family.
        const QVariant face = fonts->itemData(i, Qt::FontRole);
        // Worked out from the fonts installed here, so the test holds on computers with different
        // fonts.
        const bool known = fonts->itemText(i) != u"Default" && QFontDatabase::hasFamily(fonts->itemText(i));
        EXPECT_EQ(face.isValid(), known) << fonts->itemText(i).toStdString();
        if (known) {
            EXPECT_EQ(face.value<QFont>().family(), fonts->itemText(i));
            // Read only when the item has a face: an invalid QVariant would convert to a default
            // QFont and say nothing about the item.
            EXPECT_EQ(face.value<QFont>().pointSizeF(), 14.0);
        }
    }
    EXPECT_EQ(shown, names);
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Default"));
    EXPECT_FALSE(fonts->itemData(fonts->currentIndex(), Qt::FontRole).isValid());

    QStringList sizes;
    for (int i = 0; i < pane->fontSizePopUpButton()->count(); ++i)
        sizes.append(pane->fontSizePopUpButton()->itemText(i));
    // The first title is blank and stands for no size, which is why index 0 is the one selected.
    EXPECT_EQ(sizes, (QStringList { "", "9", "10", "11", "12", "13", "14", "16", "18", "20", "24" }));
    EXPECT_EQ(pane->fontSizePopUpButton()->currentIndex(), 0);
}

// One pane goes through all the rows, so their order matters: a value without a title leaves what
// an earlier row selected. "Comic Neue" and -12 still show Georgia and 9 because the row before
// them chose those.
TEST_F(PreferencesComposingTest, StoredSettingsSelectTheirItems)
{
    const QString longFamily = QString(10000, QLatin1Char('A'));
    // The title is the text before the first comma without its quotes: "'Arial Black', 'Arial
    // Bold', ..." selects Arial Black. Blanks are not trimmed, so " Georgia" matches no title and
    // Times New Roman stays from the row above. Size 15 is not in the menu, so 9 stays.
    const struct {
        const char *name;
        QJsonObject preferences;
        QString font; // the selected title, which a value with no title leaves
        QString size;
        // The opposite of the stored disableLinkPreviews. Unlike the menus it does not carry over:
        // the row after "no previews" leaves the key out and expects the box checked again.
        bool previews;
    } cases[] = {
        { "a quoted first family", { { "composeFontFamily", "'Arial Black', 'Arial Bold', Gadget, sans-serif" } },
            "Arial Black", "", true },
        { "a plain first family, size 14",
            { { "composeFontFamily", "Consolas, monaco, monospace" }, { "composeFontSize", 14 } }, "Consolas", "14",
            true },
        { "the unset family, no previews",
            { { "composeFontFamily", "\\" }, { "composeFontSize", 0 }, { "disableLinkPreviews", true } }, "Consolas",
            "14", false },
        { "one family alone", { { "composeFontFamily", "Georgia" }, { "composeFontSize", 9 } }, "Georgia", "9", true },
        { "no title, a negative size", { { "composeFontFamily", "Comic Neue, cursive" }, { "composeFontSize", -12 } },
            "Georgia", "9", true },
        { "ten thousand characters", { { "composeFontFamily", longFamily }, { "composeFontSize", 15 } }, "Georgia", "9",
            true },
        { "only quotes and commas", { { "composeFontFamily", "'',,'','" } }, "Georgia", "9", true },
        { "a list of the table", { { "composeFontFamily", WebSafeFonts().value("Times New Roman") } },
            "Times New Roman", "9", true },
        { "blanks kept", { { "composeFontFamily", " Georgia, serif" } }, "Times New Roman", "9", true },
    };
    const size_t sent = settledSends();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serviceSettingsHold(c.preferences);
        // The window is already on screen, so the call is made by hand to have the pane read the
        // settings again.
        pane->viewDidAppear();
        EXPECT_EQ(pane->fontPopUpButton()->currentText(), c.font);
        EXPECT_EQ(pane->fontSizePopUpButton()->currentText(), c.size);
        EXPECT_EQ(pane->linkPreviewsCheckbox()->isChecked(), c.previews);
    }
    // Selecting items from code must not count as a choice, or merely opening the pane would send
    // settings back.
    EXPECT_EQ(settledSends(), sent);
}

// The rows build on each other: the size starts at 12 so that 14, blank and 24 are each a change,
// and the previews box is toggled by a click, so "off" has to come before "on".
TEST_F(PreferencesComposingTest, EachChoiceSendsItsSetting)
{
    serviceSettingsHold({ { "composeFontSize", 12 } });
    pane->viewDidAppear();
    const struct {
        const char *name;
        // Run inside the loop and not while the table is built, so that the count taken before it
        // is a true starting point.
        std::function<void()> act;
        const char *key;
        // A font title sends its whole fallback list, not the title; Default sends the backslash
        // marker and the blank size sends 0.
        QJsonValue value;
    } cases[] = {
        { "Times New Roman", [&] { chooseInMenu(pane->fontPopUpButton(), QStringLiteral("Times New Roman")); },
            "composeFontFamily", "'Times New Roman', Times, Baskerville, Georgia, serif" },
        { "Default", [&] { chooseInMenu(pane->fontPopUpButton(), QStringLiteral("Default")); }, "composeFontFamily",
            "\\" },
        { "Georgia", [&] { chooseInMenu(pane->fontPopUpButton(), QStringLiteral("Georgia")); }, "composeFontFamily",
            WebSafeFonts().value("Georgia") },
        { "size 14", [&] { chooseInMenu(pane->fontSizePopUpButton(), QStringLiteral("14")); }, "composeFontSize", 14 },
        { "no size", [&] { chooseInMenu(pane->fontSizePopUpButton(), QString()); }, "composeFontSize", 0 },
        { "size 24", [&] { chooseInMenu(pane->fontSizePopUpButton(), QStringLiteral("24")); }, "composeFontSize", 24 },
        { "previews off", [&] { click(pane->linkPreviewsCheckbox()); }, "disableLinkPreviews", true },
        { "previews on", [&] { click(pane->linkPreviewsCheckbox()); }, "disableLinkPreviews", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = settledSends();
        c.act();
        ASSERT_TRUE(serviceSettingHolds(c.key, c.value)) << serviceSettings().value(c.key).toString().toStdString();
        // Exactly one send for each choice; the value check above would not notice a second,
        // identical one.
        EXPECT_EQ(settledSends(), before + 1);
    }
    // The same item chosen again stores it again.
    const size_t before = settledSends();
    chooseInMenu(pane->fontSizePopUpButton(), QStringLiteral("24"));
    // Waits for the count because 24 is already stored: a wait for the value would succeed before
    // anything was sent.
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return sentSettings().size() == before + 1;
    }));
    EXPECT_EQ(sentSettings().back().value("composeFontSize"), 24);
}

TEST_F(PreferencesComposingTest, SizeTitlesAndFontTitlesOutsideTheTables)
{
    const struct {
        const char *title;
        // Empty where the title is not a whole number. A sign is accepted, blanks and units are
        // not, and twenty nines exceed the range of qint64 and give nothing instead of a clamped
        // value.
        std::optional<qint64> size;
    } sizes[] = {
        { "14", 14 },
        { "+9", 9 },
        { "-3", -3 },
        { "", std::nullopt },
        { " 14", std::nullopt },
        { "14px", std::nullopt },
        { "1.5", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const auto &c : sizes)
        EXPECT_EQ(PreferencesComposingViewController::sizeFromTitle(QString::fromLatin1(c.title)), c.size) << c.title;

    // A menu whose selected title is no key stores nothing; a size menu with
    // no selection, or a title that is no number, stores 0.
    serviceSettingsHold({ { "composeFontSize", 16 } });
    // A combo box that is not the pane's own. Adding items to an empty one selects the first, so
    // "Comic Neue" is the current title for the font call.
    QComboBox foreign;
    foreign.addItems({ "Comic Neue", "large" });
    const size_t before = settledSends();
    pane->fontPopUpButtonPressed(&foreign);
    pane->fontPopUpButtonPressed(nullptr);
    EXPECT_EQ(settledSends(), before);
    foreign.setCurrentIndex(1);
    pane->fontSizePopUpButtonPressed(&foreign);
    ASSERT_TRUE(serviceSettingHolds("composeFontSize", 0));
    // Back to 16, so that the 0 expected next can only come from the empty menu and not from the
    // step before.
    serviceSettingsHold({ { "composeFontSize", 16 } });
    // With no items its current index is -1, the case of no selection.
    QComboBox empty;
    pane->fontSizePopUpButtonPressed(&empty);
    ASSERT_TRUE(serviceSettingHolds("composeFontSize", 0));
}

TEST_F(PreferencesComposingTest, ColourReportsAreStoredOnceTheyPause)
{
    click(pane->fontColorWell());
    ASSERT_TRUE(pane->colorPanel());
    EXPECT_TRUE(pane->colorPanel()->isVisible());
    // The pane stays usable while the panel is open.
    EXPECT_FALSE(pane->colorPanel()->isModal());
    EXPECT_TRUE(pane->colorPanel()->testOption(QColorDialog::DontUseNativeDialog));
    const size_t before = settledSends();
    ASSERT_EQ(storedColor(), QStringLiteral("\\"));

    // Three reports within a second: only the last is stored, a second after it.
    dragTo(QColor(0, 0, 255));
    clock.advance(0.4);
    dragTo(QColor(0, 128, 0));
    clock.advance(0.4);
    dragTo(QColor(255, 0, 0));
    // The reports came at 0, 0.4 and 0.8 seconds and it is now 1.7, so the first is long past a
    // second old but the last only 0.9. Nothing is stored yet because each report starts the wait
    // again; at 1.9 the last one is due.
    clock.advance(0.9);
    EXPECT_EQ(storedColor(), QStringLiteral("\\"));
    // The pane and its well follow the report at once; only the storing waits.
    EXPECT_EQ(pane->fontColor(), QColor(255, 0, 0));
    EXPECT_EQ(pane->fontColorWell()->backgroundColor(), QColor(255, 0, 0));
    clock.advance(0.2);
    EXPECT_EQ(storedColor(), QStringLiteral("#FF0000"));
    ASSERT_TRUE(serviceSettingHolds("composeFontColor", "#FF0000"));
    EXPECT_EQ(settledSends(), before + 1);

    // After a quiet second, another report is stored again; a grey of
    // another colour model still travels as red, green and blue.
    clock.advance(1.5);
    // Saturation 0 and value 128 make red, green and blue all 128, which is 80 in hexadecimal.
    dragTo(QColor::fromHsv(0, 0, 128));
    clock.advance(1.1);
    ASSERT_TRUE(serviceSettingHolds("composeFontColor", "#808080"));
    EXPECT_EQ(settledSends(), before + 2);
    // Looks through everything sent, so the blue and green passed over on the way must not appear.
    // A send without the colour key would read as an empty string and fail as well.
    for (const QJsonObject &sent : sentSettings()) {
        const QString color = sent.value("composeFontColor").toString();
        EXPECT_TRUE(color == u"\\" || color == u"#FF0000" || color == u"#808080") << color.toStdString();
    }

    // A report from anything but the well's panel is ignored.
    QColorDialog stranger;
    pane->changeColor(&stranger);
    pane->changeColor(nullptr);
    pane->changeColor(pane->fontColorWell());
    // Longer than the one-second wait, so a report wrongly accepted would have been sent by now.
    clock.advance(1.5);
    EXPECT_EQ(settledSends(), before + 2);

    // Appearing closes the panel.
    pane->viewDidAppear();
    EXPECT_FALSE(pane->colorPanel()->isVisible());
}

TEST_F(PreferencesComposingTest, AStoredColourShowsWithoutAReport)
{
    const LogCapture log;
    // The rows run in order: the unset marker keeps the green of the row before it. Three digits
    // are doubled, so #36c becomes 33, 66, cc. Text that cannot be read gives black and one log
    // line.
    const struct {
        const char *name;
        const char *stored;
        QColor shown; // the one before stays for the unset marker
        bool logged;
    } cases[] = {
        { "green", "#00ff00", QColor(0, 255, 0), false },
        { "the unset marker", "\\", QColor(0, 255, 0), false },
        { "short form", "#36c", QColor(0x33, 0x66, 0xcc), false },
        { "a name", "red", QColor(0, 0, 0), true },
        { "two digits", "#12", QColor(0, 0, 0), true },
        { "not hexadecimal", "#GGGGGG", QColor(0, 0, 0), true },
    };
    // Opens the panel before the colours are set, so that a report caused by setting them would
    // show up in the final count.
    click(pane->fontColorWell());
    ASSERT_TRUE(pane->colorPanel());
    const size_t before = settledSends();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only records added during this row are searched below.
        const size_t lines = log.records().size();
        serviceSettingsHold({ { "composeFontColor", c.stored } });
        pane->viewDidAppear();
        // Compared as rgb() because QColor's own equality also takes the colour model into
        // account.
        EXPECT_EQ(pane->fontColor().rgb(), c.shown.rgb());
        EXPECT_EQ(pane->fontColorWell()->backgroundColor().rgb(), c.shown.rgb());
        EXPECT_FALSE(pane->colorPanel()->isVisible());
        int said = 0;
        const std::vector<LogRecord> records = log.records();
        for (size_t i = lines; i < records.size(); ++i)
            said += records[i].message.contains(u"RGB string") || records[i].message.contains(u"Scan hex");
        EXPECT_EQ(said, c.logged ? 1 : 0);
    }
    // Opened again, the panel starts on the well's colour, and nothing was
    // reported while the colours were set.
    serviceSettingsHold({ { "composeFontColor", "#3366CC" } });
    pane->viewDidAppear();
    click(pane->fontColorWell());
    EXPECT_EQ(pane->colorPanel()->currentColor().rgb(), QColor(0x33, 0x66, 0xcc).rgb());
    // Past the one-second wait, so a report made by any of the steps above would have been stored.
    clock.advance(2.0);
    EXPECT_EQ(settledSends(), before);
}

TEST_F(PreferencesComposingTest, AColourWaitingWhenThePaneGoesIsNotStored)
{
    click(pane->fontColorWell());
    dragTo(QColor(255, 0, 0));
    const size_t before = settledSends();
    // Only the pane goes, with the red still waiting; the window stays until TearDown. The clock
    // then passes the moment at which the colour would have been stored.
    pane.reset();
    clock.advance(2.0);
    EXPECT_EQ(settledSends(), before);
    EXPECT_NE(serviceSettings().value("composeFontColor"), QJsonValue("#FF0000"));
}

TEST_F(PreferencesComposingTest, SignedOutShowingChangesNothing)
{
    serviceSettingsHold({ { "composeFontFamily", "Georgia" }, { "composeFontSize", 18 },
        { "composeFontColor", "#112233" }, { "disableLinkPreviews", true } });
    pane->viewDidAppear();
    ASSERT_EQ(pane->fontPopUpButton()->currentText(), QStringLiteral("Georgia"));
    // The order is needed: the first pass takes the preferences from the current user, and the
    // second clears the store, after which there is no user to take them from.
    for (const bool signedOut : { false, true }) {
        SCOPED_TRACE(signedOut ? "nobody signed in" : "a user without preferences");
        if (signedOut)
            UserStore::sharedInstance().clear();
        else
            UserStore::sharedInstance().currentUser()->setPreferences(nullptr);
        pane->viewDidAppear();
        EXPECT_EQ(pane->fontPopUpButton()->currentText(), QStringLiteral("Georgia"));
        EXPECT_EQ(pane->fontSizePopUpButton()->currentText(), QStringLiteral("18"));
        EXPECT_EQ(pane->fontColor().rgb(), QColor(0x11, 0x22, 0x33).rgb());
        // Unchecked is what the stored disableLinkPreviews gave before the user went, so the box
        // has been left alone.
        EXPECT_FALSE(pane->linkPreviewsCheckbox()->isChecked());
    }
    // A first showing with nobody signed in leaves the loaded selections.
    makePane();
    // The user store is still cleared from the last pass above, so the new pane has nothing to
    // read.
    pane->viewDidAppear();
    EXPECT_EQ(pane->fontPopUpButton()->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(pane->fontSizePopUpButton()->currentText(), QString());
}

} // namespace
} // namespace orvanta::test

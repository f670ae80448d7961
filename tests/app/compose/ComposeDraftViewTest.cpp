/*
 * Drives a real ComposeDraftView, web page included, and checks what its controls and page show
 * for a given draft. The fixture makes the composer; a test loads a draft, waits for the page's
 * first report, then changes the draft and calls the view's update methods, because the view does
 * not watch the draft by itself. Time comes from a test clock, so fades and hours of the day move
 * just when a test advances it. Onboarding records and the in-onboarding flag are shared by the
 * whole process and are therefore reset around each test. Scripts run through evaluateInEditor
 * read the page's state back.
 */
#include "app/compose/RecipientsHeaderFixture.h"

#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageWebView.h"
#include "controls/ProgressIndicator.h"
#include "controls/Spinner.h"
#include "kit/LayoutConstraint.h"
#include "kit/MessageBodyProfile.h"
#include "kit/ViewAlpha.h"
#include "popovers/GemButton.h"
#include "state/StateStore.h"

#include "Drafts/DraftCalendarInvite.h"
#include "Mail/Records/AttachmentFiles.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Session/UserStore.h"
#include "User/SignatureFolders.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimeZone>
#include <QWebEngineScript>

namespace orvanta::test {
namespace {

class ComposeDraftViewTest : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        RecipientsHeaderFixture::SetUp();
        // With no onboarding record no gem appears, so each test starts with plain buttons unless
        // it sets a record itself.
        UserStore::setOnboarding(std::nullopt);
        StateStore::sharedInstance().setInOnboarding(false);
    }
    void TearDown() override
    {
        // The view is deleted before the base teardown, so it is not alive while the base takes
        // down what it set up.
        delete composer;
        UserStore::setOnboarding(std::nullopt);
        RecipientsHeaderFixture::TearDown();
    }

    // The page reports its content asynchronously after a load, so this waits for the first
    // report. Tests that read or change the page's elements call it first, as the elements may not
    // exist before.
    bool waitForContent()
    {
        return waitFor([&] { return composer->pageReport().content.has_value(); });
    }
    // Frames until the lines' fades are done.
    void runAnimations()
    {
        QCoreApplication::processEvents();
        // The limit of 200 frames at 0.016 seconds is 3.2 seconds of test time. A fade that never
        // ends thus fails the check that follows and does not hang the test.
        for (int frame = 0; frame < 200
             && (kit::isAnimatingAlpha(composer->sendLaterView()) || kit::isAnimatingAlpha(composer->reminderView()));
             ++frame) {
            QCoreApplication::processEvents();
            clock->advance(0.016);
        }
    }

    // The picture is 8 pixels wide, which is the width the page tests look for. The format is
    // named because the files have no suffix to tell it from. A failed assertion in here leaves
    // just this helper, and the calling test goes on.
    static void writePicture(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path, "PNG"));
    }
};

TEST_F(ComposeDraftViewTest, AFreshViewHasItsInitialValuesAndStyledButtons)
{
    makeComposer();
    EXPECT_FALSE(composer->draft());
    EXPECT_TRUE(composer->enabled());
    EXPECT_TRUE(composer->contentEditable());
    EXPECT_FALSE(composer->sending());
    EXPECT_FALSE(composer->newWindow());
    EXPECT_TRUE(composer->availabilities().empty());
    EXPECT_FALSE(composer->webView());
    EXPECT_TRUE(composer->attachmentCollectionViewItemIsEditable());
    for (GemButton *button :
        { composer->remindButton(), composer->messageTemplateButton(), composer->saveAsTemplateButton() }) {
        EXPECT_EQ(button->borderColor(), colorWithRgba(u"#eceff3"));
        EXPECT_EQ(button->borderWidth(), 1.0);
        EXPECT_EQ(button->backgroundColor(), QColor(Qt::white));
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), colorWithRgba(u"#7d8fa0"));
        EXPECT_EQ(button->cornerRadius(), 2.0);
    }
    EXPECT_EQ(composer->sendLaterButton()->palette().color(QPalette::ButtonText), ColorPalette::blue());
    EXPECT_EQ(composer->sendButton()->backgroundColor(), colorWithRgba(u"#53a0fd"));
    EXPECT_EQ(composer->sendButton()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_TRUE(composer->trackButton()->isCheckable());
    // The progress indicator: a spinner while indeterminate, a bar otherwise.
    ProgressIndicator *progress = composer->progressIndicator();
    EXPECT_FALSE(progress->isIndeterminate());
    progress->setIndeterminate(true);
    EXPECT_TRUE(progress->spinner()->isVisibleTo(progress));
    EXPECT_FALSE(progress->bar()->isVisibleTo(progress));
    // The bar's value is limited to 1.0 at the top, so 7 is stored as 1.0.
    progress->setDoubleValue(7);
    EXPECT_EQ(progress->doubleValue(), 1.0);
}

TEST_F(ComposeDraftViewTest, NewWindowHidesThePopOutButtonAndMovesTheSaveAsTemplateButtonOnce)
{
    makeComposer();
    showActive(&window);
    // The constraint is read before any change, so that the first check can show that
    // setNewWindow(false) on a fresh view leaves the button where it was.
    kit::LayoutConstraint *trailing = composer->saveAsTemplateTrailingConstraint();
    const double before = trailing->constant();
    composer->setNewWindow(false);
    EXPECT_FALSE(composer->popOutButton()->isHidden());
    EXPECT_EQ(trailing->constant(), before);
    composer->setNewWindow(true);
    EXPECT_TRUE(composer->popOutButton()->isHidden());
    EXPECT_EQ(trailing->constant(), -20.0);
    composer->setNewWindow(false);
    EXPECT_FALSE(composer->popOutButton()->isHidden());
    // The move is not undone: the pop-out button comes back, but the constant stays at -20 once it
    // has been set.
    EXPECT_EQ(trailing->constant(), -20.0);

    // And through a load, both ways.
    composer->load(headerDraft({ QStringLiteral("a@x.example") }), true);
    EXPECT_TRUE(composer->newWindow());
    EXPECT_TRUE(composer->popOutButton()->isHidden());
    composer->load(composer->draft(), false);
    EXPECT_FALSE(composer->newWindow());
    EXPECT_FALSE(composer->popOutButton()->isHidden());
}

TEST_F(ComposeDraftViewTest, AnOutletAssignedAgainIsStyledAgain)
{
    makeComposer();
    using Setter = void (ComposeDraftView::*)(GemButton *);
    // The look belongs to the setter and not to the buttons made at creation, so a button put in
    // later must get the same border and corners. The new buttons are children of the composer and
    // are deleted with it.
    for (Setter setter : { &ComposeDraftView::setRemindButton, &ComposeDraftView::setMessageTemplateButton,
             &ComposeDraftView::setSaveAsTemplateButton }) {
        auto *second = new GemButton(UserStore::sharedInstance(), composer);
        (composer->*setter)(second);
        EXPECT_EQ(second->borderWidth(), 1.0);
        EXPECT_EQ(second->borderColor(), colorWithRgba(u"#eceff3"));
        EXPECT_EQ(second->cornerRadius(), 2.0);
    }
    auto *sendLater = new GemButton(UserStore::sharedInstance(), composer);
    composer->setSendLaterButton(sendLater);
    EXPECT_EQ(sendLater->palette().color(QPalette::ButtonText), ColorPalette::blue());
    // The send-later button takes the blue text alone and has no border, unlike the three above.
    EXPECT_EQ(sendLater->borderWidth(), 0.0);
}

TEST_F(ComposeDraftViewTest, ThePageRunsNoScriptOfTheMailAndShowsOnlyTheDraftsOwnFiles)
{
    makeComposer();
    showActive(&window);
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    // The attachments folder is derived from the draft's id, so the id has to be set before the
    // folder is asked for and the pictures are written.
    draft->id = QStringLiteral("d-page");
    const QString folder = attachmentsDirectory(std::nullopt, draft->id);
    writePicture(folder + QStringLiteral("logo"));
    // This file really exists next to the draft's folder, so a width of 0 for it later shows that
    // it was refused and not that it was missing.
    writePicture(folder + QStringLiteral("../outside.png"));
    const std::optional<QString> signatures = signaturesDirectory(draft->accountId);
    ASSERT_TRUE(signatures);
    writePicture(*signatures + QStringLiteral("sig1"));
    // Each element tries one way out of the page: a script, an error handler, a javascript: link,
    // a refresh, a frame and a path that leaves the folder. The script attempts leave a data
    // attribute on the body if they run. The signature picture names a path that is not used; its
    // id alone leads to the file.
    draft->body = QStringLiteral(
        "<p>acid: 5</p><script>document.body.setAttribute('data-ran', '1')</script>"
        "<img id=\"logo\" src=\"cid:logo\"><img id=\"outside\" src=\"../outside.png\">"
        "<img id=\"broken\" src=\"missing\" onerror=\"document.body.setAttribute('data-error', '1')\">"
        "<a id=\"run\" href=\"javascript:document.body.setAttribute('data-link','1')\">x</a>"
        "<meta http-equiv=\"refresh\" content=\"0;url=https://x.example/\"><iframe src=\"https://x.example/\"></iframe>"
        "<div id=\"osignature\"><img id=\"sig\" data-ov-signature-image-id=\"sig1\" src=\"/elsewhere/sig1\"></div>");
    composer->load(draft, false);
    ASSERT_TRUE(waitForContent());
    EXPECT_TRUE(composer->pageReport().content->contains(QStringLiteral("acid: 5")));
    // Loading copies the account's picture into the draft's own folder, since that folder is the
    // one the page can read from.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("signatures/sig1")));
    // Gives -1 while the image is still loading, 0 when loading failed and the real width when it
    // worked. Telling -1 from 0 keeps the checks for refused pictures from passing too early.
    const auto loaded = [&](const QString &id) {
        return evaluateInEditor(QStringLiteral("(function(){var i=document.getElementById('%1');"
                                               "return i.complete ? i.naturalWidth : -1;})()")
                                    .arg(id))
            .toInt();
    };
    EXPECT_TRUE(waitFor([&] { return loaded(QStringLiteral("logo")) == 8 && loaded(QStringLiteral("sig")) == 8; }));
    EXPECT_TRUE(waitFor([&] { return loaded(QStringLiteral("outside")) == 0; }));
    EXPECT_TRUE(waitFor([&] { return loaded(QStringLiteral("broken")) == 0; }));
    // Clicking the javascript: link goes nowhere.
    evaluateInEditor(QStringLiteral("document.getElementById('run').click()"));
    settle();
    // A missing attribute reads as null, and join turns null into an empty string, so three
    // missing ones give ",,". Any handler that ran would put a "1" between the commas.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("[document.body.getAttribute('data-ran'),"
                                              "document.body.getAttribute('data-error'),"
                                              "document.body.getAttribute('data-link')].join(',')"))
                  .toString(),
        QStringLiteral(",,"));
    // The refresh and the frame went nowhere either.
    clock->advance(1.0);
    settle();
    // The page still has its own scheme and its content block, which it would have lost had the
    // refresh led it elsewhere.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("location.protocol")).toString(), QStringLiteral("ov-message:"));
    EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.getElementById('ov-content') !== null")).toBool());
    // The folder is served, and nothing beside it.
    const QString token = composer->webView()->token();
    EXPECT_TRUE(MessageBodyProfile::filePath(token, QStringLiteral("signatures/sig1")));
    EXPECT_FALSE(MessageBodyProfile::filePath(token, QStringLiteral("../outside.png")));

    // A second load: one editor, the first cleaned up and its token gone.
    QPointer<MessageWebView> first = composer->webView();
    composer->load(draft, false);
    EXPECT_NE(composer->webView(), first.data());
    EXPECT_TRUE(!first || first->isCleanedUp());
    EXPECT_FALSE(MessageBodyProfile::isRegistered(token));
    settle();
    // Counted after settling, so that a view deleted later is already gone. Two editors in the
    // container would mean that the old one was left behind.
    EXPECT_EQ(
        composer->webViewContainer()->findChildren<MessageWebView *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    ASSERT_TRUE(waitForContent());
}

// The account's signature pictures reach the draft's folder only as its own
// files: a symbolic link planted at a picture, in place of the account's
// folder, of the draft's pictures folder or of a copy is never read or
// written through, and what it points at stays as it was.
TEST_F(ComposeDraftViewTest, SignaturePicturesAreNeverCopiedThroughALink)
{
    makeComposer();
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    const std::optional<QString> signatures = signaturesDirectory(draft->accountId);
    ASSERT_TRUE(signatures);
    // The cleaned path has no trailing slash, which matters when the folder itself is replaced by
    // a link of that name.
    const QString account = QDir::cleanPath(*signatures);
    const QByteArray theirs = "someone else's bytes";
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    enum class At { picture, accountFolder, picturesFolder, copy };
    const struct {
        const char *name;
        At at;
        // A link on the account's side leaves nothing of its own to copy, so the draft gets no
        // picture. A link on the draft's side is replaced by a real folder or file, and the
        // account's picture still arrives.
        bool copied; // the account's own picture reaches the draft
    } cases[] = {
        { "a link at the account's picture", At::picture, false },
        { "a link in place of the account's folder", At::accountFolder, false },
        { "a link in place of the draft's pictures folder", At::picturesFolder, true },
        { "a link at the draft's copy", At::copy, true },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round has its own draft id and its own outside folder, so a copy left by an earlier
        // round cannot make a later one pass.
        draft->id = QStringLiteral("d-link-%1").arg(++number);
        const QString pictures = attachmentsDirectory(std::nullopt, draft->id) + QStringLiteral("signatures");
        const QString copy = pictures + QStringLiteral("/sig1");
        const QString outside = QDir::homePath() + QStringLiteral("/outside/%1").arg(number);
        ASSERT_TRUE(QDir().mkpath(outside));
        {
            QFile file(outside + QStringLiteral("/sig1"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(theirs);
        }
        // The account's folder is built anew in each round, because the first two cases remove or
        // replace what is in it.
        QDir(account).removeRecursively();
        writePicture(account + QStringLiteral("/sig1"));
        // Read before the switch, since two of its cases delete this file.
        const QByteArray own = contents(account + QStringLiteral("/sig1"));
        QString link;
        switch (c.at) {
        case At::picture:
            link = account + QStringLiteral("/sig1");
            ASSERT_TRUE(QFile::remove(link));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/sig1"), link));
            break;
        case At::accountFolder:
            link = account;
            ASSERT_TRUE(QDir(account).removeRecursively());
            ASSERT_TRUE(QFile::link(outside, link));
            break;
        case At::picturesFolder:
            link = pictures;
            // Just the parent is created here, because the link has to take the name of the
            // pictures folder itself.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(pictures).absolutePath()));
            ASSERT_TRUE(QFile::link(outside, link));
            break;
        case At::copy:
            link = copy;
            ASSERT_TRUE(QDir().mkpath(pictures));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/sig1"), link));
            break;
        }
        // Confirms that the link works and leads to the other bytes. Without this, a broken link
        // would make the checks after the load pass for the wrong reason.
        ASSERT_EQ(contents(link.endsWith(QStringLiteral("sig1")) ? link : link + QStringLiteral("/sig1")), theirs);
        {
            // The refusal must be logged with the path of the link, and the block ties that
            // expectation to this one load.
            ExpectLog refused(QStringLiteral("orvanta.system"), link);
            composer->load(draft, false);
            ASSERT_TRUE(waitForContent());
        }
        EXPECT_EQ(contents(outside + QStringLiteral("/sig1")), theirs);
        // The outside folder still holds its one file, so nothing was written into it through the
        // link, not even under another name.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "sig1" });
        EXPECT_FALSE(QFileInfo(pictures).isSymLink());
        EXPECT_FALSE(QFileInfo(copy).isSymLink());
        if (c.copied)
            EXPECT_EQ(contents(copy), own);
        else
            EXPECT_FALSE(QFileInfo::exists(copy));
        // QFile::remove takes away a link but leaves a real folder alone. If the link stayed, the
        // next round would clear and write the account's folder through it, inside the outside
        // folder.
        QFile::remove(account); // the link, when it is one
    }
}

TEST_F(ComposeDraftViewTest, TheEnabledStateFollowsTheDraftAndWritesTheBlocksOnlyWhenApplied)
{
    makeComposer();
    showActive(&window);
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    draft->history = QStringLiteral("<blockquote>Before</blockquote>");
    // The history has to be on the page as a block, as the check below reads the attribute of both
    // elements.
    composer->load(draft, false, true);
    ASSERT_TRUE(waitForContent());
    const auto editable = [&] {
        return evaluateInEditor(
            QStringLiteral("document.getElementById('ov-content').getAttribute('contentEditable')"
                           "+','+document.getElementById('ov-history').getAttribute('contentEditable')"))
            .toString();
    };
    EXPECT_TRUE(waitFor([&] { return editable() == QStringLiteral("true,true"); }));

    struct Case {
        DraftStatus status;
        bool enabled;
        QString title;
    };
    // "Sending..." needs both the Sending status and a disabled view; either one alone keeps
    // "Send". The last row leaves the view enabled for the steps that follow.
    const Case cases[] = {
        { DraftStatus::Draft, false, QStringLiteral("Send") },
        { DraftStatus::Sending, false, QStringLiteral("Sending...") },
        { DraftStatus::Sending, true, QStringLiteral("Send") },
        { DraftStatus::Failed, true, QStringLiteral("Send") },
    };
    for (const Case &c : cases) {
        // The view holds this same draft object, so a new status needs no new load, just the call
        // that makes the view read it again.
        draft->status = c.status;
        composer->setEnabled(c.enabled);
        EXPECT_EQ(composer->sendButton()->text(), c.title) << int(c.status) << c.enabled;
        EXPECT_EQ(composer->sending(), !c.enabled);
        EXPECT_EQ(composer->contentEditable(), c.enabled);
        for (QWidget *button :
            std::initializer_list<QWidget *> { composer->attachmentButton(), composer->discardButton(),
                composer->sendLaterButton(), composer->sendButton(), composer->recipientsView()->summaryButton() })
            EXPECT_EQ(button->isEnabled(), c.enabled) << button->objectName().toStdString();
    }

    // Disabled: the page stays editable until the state is applied, then
    // both blocks say "false", and again.
    composer->setEnabled(false);
    settle();
    EXPECT_EQ(editable(), QStringLiteral("true,true"));
    // Applied twice to show that the state is written and not toggled: a toggle would give
    // "true,true" in the second round.
    for (int i = 0; i < 2; ++i) {
        composer->applyContentEditable();
        EXPECT_TRUE(waitFor([&] { return editable() == QStringLiteral("false,false"); })) << i;
    }

    // The calendar icon: blue with an invitation or proposed times.
    const QImage gray = composer->calendarInviteButton()->icon().pixmap(20).toImage();
    draft->calendarInvite = DraftCalendarInvite {};
    composer->setEnabled(true);
    const QImage blue = composer->calendarInviteButton()->icon().pixmap(20).toImage();
    EXPECT_NE(blue, gray);
    draft->calendarInvite.reset();
    composer->setEnabled(true);
    EXPECT_EQ(composer->calendarInviteButton()->icon().pixmap(20).toImage(), gray);
    // The proposed times live in the page and not in the draft, so the view learns of them through
    // the page's report. Hence the order: add the element, apply, wait for the report, then call
    // setEnabled, which chooses the icon's color.
    evaluateInEditor(QStringLiteral("var a=document.createElement('div');a.id='ov-calendar-availability';"
                                    "document.getElementById('ov-content').appendChild(a);"));
    composer->applyContentEditable();
    EXPECT_TRUE(waitFor([&] { return composer->pageReport().calendarAvailability; }));
    composer->setEnabled(true);
    EXPECT_EQ(composer->calendarInviteButton()->icon().pixmap(20).toImage(), blue);
}

TEST_F(ComposeDraftViewTest, OneGemGoesOnTheFirstButtonWhoseFeatureWasNotShown)
{
    enum Gem { none, remind, messageTemplate, sendLater, saveAsTemplate, calendar };
    struct Case {
        const char *name;
        std::optional<Onboarding> record;
        int hour;
        int minute;
        bool remindEnabled;
        bool fromTemplate;
        Gem gem;
    };
    // Each record copies the one before and adds one seen feature, following the order in which
    // the buttons get their turn.
    Onboarding fresh;
    Onboarding seenFollowUp;
    seenFollowUp.followUpGem = true;
    Onboarding seenTwo = seenFollowUp;
    seenTwo.accessMessageTemplateGem = true;
    Onboarding seenThree = seenTwo;
    seenThree.sendLaterGem = true;
    Onboarding onlyCalendar = seenThree;
    onlyCalendar.saveMessageTemplateGem = true;
    Onboarding seenAll = onlyCalendar;
    seenAll.calInviteGem = true;
    // In order of the time of day: the clock only goes forward.
    const Case cases[] = {
        { "no record", std::nullopt, 3, 59, true, false, none },
        { "nothing seen", fresh, 3, 59, true, false, remind },
        { "nothing seen, remind disabled", fresh, 3, 59, false, false, messageTemplate },
        { "two seen, before four", seenTwo, 3, 59, true, false, sendLater },
        { "two seen, at four", seenTwo, 4, 0, true, false, saveAsTemplate },
        { "two seen, at four, from a template", seenTwo, 4, 0, true, true, calendar },
        { "two seen, at noon", seenTwo, 12, 0, true, false, saveAsTemplate },
        { "three seen, from a template", seenThree, 12, 0, true, true, calendar },
        { "only the calendar left", onlyCalendar, 12, 0, false, false, calendar },
        { "two seen, at seven", seenTwo, 19, 0, true, false, sendLater },
        { "two seen, at eight", seenTwo, 20, 0, true, true, sendLater },
        { "all seen", seenAll, 20, 0, true, false, none },
    };
    for (const Case &c : cases) {
        // Taken as local time because the rule goes by the local hour. The clock is moved by the
        // distance to the wanted time: from 3:59 to 4:00 that is 60000 milliseconds, or 60
        // seconds.
        const QDateTime now = TimeSource::instance().currentDateTime().toLocalTime();
        const QDateTime at(now.date(), QTime(c.hour, c.minute), now.timeZone());
        // A row placed out of order would need the clock to go back, and this stops the test
        // there.
        ASSERT_GE(at, now) << c.name;
        clock->advance(double(now.msecsTo(at)) / 1000.0);
        ASSERT_EQ(ComposeDraftView::currentHour(), c.hour) << c.name;
        UserStore::setOnboarding(c.record);
        // A new view for each row, so that a gem from the row before cannot be counted.
        std::unique_ptr<ComposeDraftView> view(ComposeDraftView::create(*stores));
        auto draft = headerDraft({});
        if (c.fromTemplate)
            draft->template_ = QStringLiteral("t1");
        view->setDraft(draft);
        // Set after the draft and before configureGems, which passes over the remind button when
        // it is disabled.
        view->remindButton()->setEnabled(c.remindEnabled);
        view->configureGems();
        const std::pair<Gem, GemButton *> buttons[] = { { remind, view->remindButton() },
            { messageTemplate, view->messageTemplateButton() }, { sendLater, view->sendLaterButton() },
            { saveAsTemplate, view->saveAsTemplateButton() }, { calendar, view->calendarInviteButton() } };
        // All five buttons are checked, so a second gem would fail as well as a missing one. No
        // button is paired with none, so those rows demand five buttons without a gem.
        for (const auto &[gem, button] : buttons)
            EXPECT_EQ(button->gem() != nullptr, gem == c.gem) << c.name << " " << button->objectName().toStdString();
    }

    // During the first-run onboarding none at all.
    StateStore::sharedInstance().setInOnboarding(true);
    // A fresh record would put a gem on the remind button, as the second row above shows, so its
    // absence here comes from the onboarding flag alone.
    UserStore::setOnboarding(Onboarding {});
    std::unique_ptr<ComposeDraftView> view(ComposeDraftView::create(*stores));
    view->configureGems();
    for (GemButton *button : { view->remindButton(), view->messageTemplateButton(), view->sendLaterButton(),
             view->saveAsTemplateButton(), view->calendarInviteButton() })
        EXPECT_FALSE(button->gem());
    StateStore::sharedInstance().setInOnboarding(false);
}

TEST_F(ComposeDraftViewTest, TheToolbarAndLinesFollowTheDraftsStatus)
{
    makeComposer();
    showActive(&window);
    const QDateTime scheduled = TimeSource::instance().currentDateTime().addDays(3);
    struct Case {
        const char *name;
        DraftStatus status;
        std::optional<QDateTime> scheduledDate;
        std::optional<QString> error;
        QString title;
        double sendLaterAlpha;
        // A priority of 999 lets the reminder line's trailing constraint hold, while 1 lets it
        // give way when the send-later line is shown.
        float reminderPriority;
        bool errorShown;
        QString errorText;
        bool editable;
    };
    // Ten characters repeated 10000 times make 100000, which tests two things: the markup must be
    // shown as plain text, and the label must not ask for more width than the composer has.
    const QString longError = QStringLiteral("<b>bad</b>").repeated(10000);
    // The rows run on one view, so the order matters: the last one repeats the first to show that
    // everything changed by a failure goes back.
    const Case cases[] = {
        { "plain", DraftStatus::Draft, std::nullopt, std::nullopt, QStringLiteral("Send"), 0, 999, false, {}, true },
        { "scheduled", DraftStatus::Scheduled, scheduled, std::nullopt, QStringLiteral("Send Now"), 1, 1, false, {},
            true },
        { "scheduled without a date", DraftStatus::Scheduled, std::nullopt, std::nullopt, QStringLiteral("Send Now"), 1,
            1, false, {}, true },
        { "failed", DraftStatus::Failed, std::nullopt, std::nullopt, QStringLiteral("Retry Send"), 0, 999, true,
            QStringLiteral("Error Sending. Please try again"), false },
        { "failed with its error", DraftStatus::Failed, std::nullopt, longError, QStringLiteral("Retry Send"), 0, 999,
            true, longError, false },
        { "plain again", DraftStatus::Draft, std::nullopt, std::nullopt, QStringLiteral("Send"), 0, 999, false, {},
            true },
    };
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    composer->load(draft, false);
    for (const Case &c : cases) {
        // Cleared so that a text left by an earlier row cannot satisfy the check for the scheduled
        // date.
        composer->sendLaterLabel()->clear();
        draft->status = c.status;
        draft->scheduledDate = c.scheduledDate;
        draft->error = c.error;
        // The indicator is put into a busy, visible state first, so the later checks prove that
        // updateSendState resets and hides it in every status.
        composer->progressIndicator()->setIndeterminate(true);
        composer->progressIndicator()->show();
        composer->updateSendState();
        // The alpha changes in a fade, and the exact values below hold once it has ended.
        runAnimations();
        EXPECT_EQ(composer->sendButton()->text(), c.title) << c.name;
        EXPECT_EQ(kit::alpha(composer->sendLaterView()), c.sendLaterAlpha) << c.name;
        EXPECT_EQ(composer->reminderViewTrailingConstraint()->priority(), c.reminderPriority) << c.name;
        EXPECT_EQ(composer->errorView()->isVisibleTo(composer), c.errorShown) << c.name;
        EXPECT_EQ(composer->attachmentButton()->isVisibleTo(composer), !c.errorShown) << c.name;
        EXPECT_EQ(composer->trackButton()->isEnabled(), !c.errorShown) << c.name;
        EXPECT_EQ(composer->contentEditable(), c.editable) << c.name;
        EXPECT_FALSE(composer->progressIndicator()->isIndeterminate()) << c.name;
        EXPECT_FALSE(composer->progressIndicator()->isVisibleTo(composer)) << c.name;
        EXPECT_FALSE(composer->statusLabel()->isVisibleTo(composer)) << c.name;
        EXPECT_TRUE(composer->recipientsView()->subjectTextField()->isEnabled()) << c.name;
        EXPECT_EQ(composer->sendButton()->backgroundColor(), colorWithRgba(u"#53a0fd")) << c.name;
        if (c.errorShown) {
            // The label may show a shortened text, so the comparison uses the full text that it
            // keeps.
            auto *label = static_cast<ElidedLabel *>(composer->errorLabel());
            EXPECT_EQ(label->fullText(), c.errorText) << c.name;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorPalette::red());
            // Drawn in red.
            const QImage drawn = label->grab().toImage();
            bool red = false;
            for (int y = 0; y < drawn.height() && !red; ++y)
                for (int x = 0; x < drawn.width() && !red; ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    // Text edges are blended with the background, so the test looks for one
                    // clearly red pixel and not for the exact palette color. Both loops stop at
                    // the first one found.
                    red = pixel.red() > 150 && pixel.green() < 120 && pixel.blue() < 120;
                }
            EXPECT_TRUE(red) << c.name;
            EXPECT_LE(label->sizeHint().width(), composer->width()) << c.name;
            EXPECT_FALSE(composer->recipientsView()->expanded()) << c.name;
        }
        // A scheduled draft without a date still gets the "Send Now" title and the visible line,
        // but there is no date text to compare.
        if (c.scheduledDate) {
            EXPECT_EQ(static_cast<ElidedLabel *>(composer->sendLaterLabel())->fullText(),
                QStringLiteral("Scheduled to send ")
                    + toFullTimeStampString(*c.scheduledDate, true, false, TimeSource::instance().currentDateTime()))
                << c.name;
        }
    }

    // The reminder line, for today, this year and another year: each in
    // its form of the time stamp, against the time source's now.
    const QDateTime now = TimeSource::instance().currentDateTime();
    const QDateTime reminders[] = { now.addSecs(60), now.addDays(40), now.addYears(2) };
    QStringList texts;
    for (const QDateTime &date : reminders) {
        composer->updateReminder(date);
        runAnimations();
        const QString text = static_cast<ElidedLabel *>(composer->reminderLabel())->fullText();
        EXPECT_EQ(text,
            QStringLiteral("Remind me ") + toFullTimeStampString(date, true, false, now)
                + QStringLiteral(" if no one replies"));
        EXPECT_EQ(kit::alpha(composer->reminderView()), 1.0);
        texts << text;
    }
    // Today's is the time alone.
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Mon")));
    // removeDuplicates returns how many entries it took out, so 0 means that the three dates gave
    // three different texts.
    EXPECT_EQ(texts.removeDuplicates(), 0);
    // Without a date the line fades out again, so the fade has to run before the alpha is 0.
    composer->updateReminder(std::nullopt);
    runAnimations();
    EXPECT_EQ(kit::alpha(composer->reminderView()), 0.0);
}

} // namespace
} // namespace orvanta::test

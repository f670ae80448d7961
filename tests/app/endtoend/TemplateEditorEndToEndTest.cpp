// The template editor as a user reaches it: Ctrl+, after the sign-in, the
// menu's Templates row, the demo's "Thanks": a word typed into its subject
// is saved at the service; a new template typed into a blank form becomes a
// row of the list; a private template's banner shares it with the team; the
// demo's "Project update" takes a chosen file and a dropped image and loses
// a removed one; in the demo's "Meeting request" the demo page's address and
// Return give a filled preview, Tab indents a typed bulleted list, and
// Escape's prompt deletes the template.
#include "EndToEndFixture.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/TableView.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"
#include "templates/PreferencesTemplatesViewController.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The service's own record of a template, the user's or the team's, asked
// for as the client asks.
std::optional<QJsonObject> serviceTemplate(const QString &id, const std::optional<QString> &team = std::nullopt)
{
    // Asks for the whole list and picks the id out below. With a team the query carries that
    // team's id; without one it is an empty object, which is how the user's own templates are
    // asked for.
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/templates"),
        team ? QJsonObject { { QStringLiteral("team"), *team } } : QJsonObject {}));
    // A request that does not end in time, one that gives no value or more than one, and one that
    // ends without a body all give nullopt, the same result as an id that is not in the list. A
    // caller that needs the record therefore asserts on the optional before reading it.
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return std::nullopt;
    for (const QJsonValue &value : answer.values().front()->toArray()) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject();
    }
    return std::nullopt;
}

// Returns an index into the filtered list, which the tests use as the table's row number, or -1
// when the name is not there. With two templates of one name the first wins. The index goes stale
// once the list is searched, shared from or deleted from, so look it up again after such a step.
int rowNamed(const PreferencesTemplatesViewController *pane, const QString &name)
{
    for (size_t row = 0; row < pane->filteredTemplates().size(); ++row) {
        if (pane->filteredTemplates()[row].name == name)
            return int(row);
    }
    return -1;
}

// The body's renderer paints in real time: the editor once two looks a
// moment apart agree.
void waitForPainting(QWidget *view)
{
    // The loop ends after two agreements in a row, that is three equal looks about 250 ms apart.
    // If the looks are A, A, B, B, B, the count goes 1, 0, 1, 2 and the loop stops after its
    // fourth round, roughly one second in.
    QImage shown = view->grab().toImage();
    QElapsedTimer painting;
    painting.start();
    int agreeing = 0;
    // The 5000 ms limit is tested only between rounds, and running into it fails nothing: the
    // caller goes on with whatever is painted by then.
    while (agreeing < 2 && painting.elapsed() < 5000) {
        QElapsedTimer moment;
        moment.start();
        // The condition looks only at the real clock, so this is a plain pause of 250 ms made
        // through waitFor.
        waitFor([&] { return moment.elapsed() >= 250; });
        const QImage now = view->grab().toImage();
        // A look that differs sets the count back to zero, so a pause between two paint steps is
        // less likely to pass for the finished picture.
        agreeing = now == shown ? agreeing + 1 : 0;
        shown = now;
    }
}

// The templates pane of the signed-in main window, reached by Ctrl+, and the
// menu's Templates row.
class TemplateEditorEndToEndTest : public EndToEndFixture {
protected:
    // Hands its results back through the two reference parameters, because gtest's ASSERT macros
    // need a function returning void. A failed ASSERT leaves only this function, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void openTemplatesPane(BaseViewController *&main, PreferencesTemplatesViewController *&pane)
    {
        PreferencesViewController *preferences = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            openPreferencesPane(QSize(1200, 760), PreferenceCategory::Templates, main, preferences));
        ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
        // The cast gives null when the controller is of another type, and the check after it keeps
        // callers from using such a pane.
        pane = dynamic_cast<PreferencesTemplatesViewController *>(preferences->templatesViewController());
        ASSERT_TRUE(pane);
    }
};

TEST_F(EndToEndTest, TheTemplateEditorSavesWhatIsTypedAndABlankFormBecomesATemplate)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesPane(QSize(1200, 760), PreferenceCategory::Templates, main, preferences));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
    auto *pane = dynamic_cast<PreferencesTemplatesViewController *>(preferences->templatesViewController());
    ASSERT_TRUE(pane);
    // The list fills some time after the pane opens. Until then rowNamed gives -1, which must not
    // reach the table calls below.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Thanks")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int thanks = rowNamed(pane, QStringLiteral("Thanks"));
    table->scrollRowToVisible(thanks);
    table->layoutSubtreeIfNeeded();
    // The row's rectangle is moved up by the scroll bar's value to get a point in the viewport: a
    // row at 400 with the table scrolled by 150 is clicked at 250. The value is read here, after
    // scrolling and layout, because both can change it.
    click(table->viewport(), table->rectOfRow(thanks).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    // Makes sure the click hit the intended row before anything is typed, as typing changes the
    // template that is open.
    ASSERT_EQ(editor->template_()->id, "tpl-thanks");

    QLineEdit *subject = editor->subjectField();
    click(subject);
    // Puts the caret at the end without selecting, so the typed text is appended: "Thank you" and
    // " kindly" give the subject expected below. The leading space belongs to the typed text.
    subject->end(false);
    type(subject, QStringLiteral(" kindly"));
    // Typing and saving are apart in time, so the service is asked only after the label reports
    // the save. Both the text and the visibility count, since a hidden label can still hold a
    // text.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->saveStatusLabel()->text() == "Saved!" && editor->saveStatusLabel()->isVisible();
    })) << editor->saveStatusLabel()->text().toStdString();
    const std::optional<QJsonObject> saved = serviceTemplate(QStringLiteral("tpl-thanks"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("subject").toString(), "Thank you kindly");
    // Only the subject was edited; the body must come through that save with its text still in it.
    EXPECT_TRUE(saved->value("body").toString().contains("get back to you shortly"));
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-saved"));

    // A blank form typed into is created, and the list shows it.
    click(pane->createTemplateButton());
    run(400ms);
    // The same editor object serves the blank form, and the subject field fetched for the first
    // template is used again below. Both pointers hold across a change of template.
    QLineEdit *name = editor->nameTextField();
    click(name);
    type(name, QStringLiteral("Follow-up"));
    click(subject);
    type(subject, QStringLiteral("Checking in"));
    // The row's name alone is not enough to go on: the next step looks the template up by its id,
    // so the wait also asks for an editor template whose id is no longer empty.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Follow-up")) >= 0 && editor->template_()
            && !editor->template_()->id.isEmpty();
    }));
    // Looking up the id the editor holds also shows that the editor took over the id under which
    // the service stored the new template.
    const std::optional<QJsonObject> created = serviceTemplate(editor->template_()->id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("name").toString(), "Follow-up");
    EXPECT_EQ(created->value("subject").toString(), "Checking in");
    run(2000ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-new"));
}

TEST_F(TemplateEditorEndToEndTest, APrivateTemplatesBannerSharesItWithTheTeam)
{
    BaseViewController *main = nullptr;
    PreferencesTemplatesViewController *pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatesPane(main, pane));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Thanks")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int thanks = rowNamed(pane, QStringLiteral("Thanks"));
    table->scrollRowToVisible(thanks);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(thanks).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    // The starting point of the test: a private template is one without a team id. Were it shared
    // already, the banner checks below would have nothing to show.
    ASSERT_FALSE(editor->template_()->teamId);
    ASSERT_TRUE(editor->bodyView());
    // The body counts as ready once its page has reported a state; until then lastState is empty.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->bodyView()->lastState().has_value();
    }));
    ASSERT_TRUE(editor->bannerView()->isVisible());
    EXPECT_EQ(editor->bannerLabel()->text(), "This Template is private to you.");
    EXPECT_EQ(editor->shareButton()->text(), "Share with Porthaven Studio");
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-private-banner"));

    click(editor->shareButton());
    // Sharing ends in two visible effects, the team id on the template and the hidden banner, and
    // the wait asks for both. The template itself is tested first because it is optional and is
    // dereferenced next.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return editor->template_() && editor->template_()->teamId && !editor->bannerView()->isVisible();
    }));
    EXPECT_EQ(*editor->template_()->teamId, "team-porthaven");
    // Sharing keeps the template's id, but the record is now looked for in the team's list, hence
    // the second argument.
    const std::optional<QJsonObject> shared
        = serviceTemplate(QStringLiteral("tpl-thanks"), QStringLiteral("team-porthaven"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->value("team").toString(), "team-porthaven");
    // The list shows it among the team's, under its writer.
    ASSERT_TRUE(waitFor([&] {
        // The row is looked up anew in each round, since sharing can move the template within the
        // list; the row number from the start of the test is not used again.
        run(100ms);
        const int row = rowNamed(pane, QStringLiteral("Thanks"));
        return row >= 0 && pane->filteredTemplates()[size_t(row)].teamId;
    }));
    run(1000ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-shared"));
}

// The files of a template as a user adds them: the demo's "Project update"
// shows its brief as a tile; a file chosen in the attachment panel becomes a
// new tile; an image dropped on the body shows there, and the service's body
// then points at its cloud copy; a tile's remove button deletes its file.
TEST_F(TemplateEditorEndToEndTest, AChosenFileADroppedImageAndARemovedTileReachTheService)
{
    BaseViewController *main = nullptr;
    PreferencesTemplatesViewController *pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatesPane(main, pane));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Project update")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int update = rowNamed(pane, QStringLiteral("Project update"));
    table->scrollRowToVisible(update);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(update).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    ASSERT_EQ(editor->template_()->id, "tpl-update");
    // The body view is tested for null before its state is read, so the wait also covers a view
    // that does not exist yet.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->bodyView() && editor->bodyView()->lastState().has_value();
    }));
    AttachmentCollectionView *strip = editor->attachmentCollectionView();
    // Reads the strip at each call, so the waits below see tiles come and go. The names follow the
    // strip's order, which the comparisons with a whole list depend on.
    const auto tileNames = [&] {
        QStringList names;
        for (const std::shared_ptr<Attachment> &shown : strip->content())
            names << shown->name;
        return names;
    };
    // Sends a new request at each call. A failed request gives an empty list, so a check that a
    // name is absent means something only beside a check that another name is present.
    const auto serviceFileNames = [&] {
        QStringList names;
        if (const std::optional<QJsonObject> stored = serviceTemplate(QStringLiteral("tpl-update"))) {
            for (const QJsonValue &file : stored->value("attachments").toArray())
                names << file.toObject().value("filename").toString();
        }
        return names;
    };
    // Exactly one tile at the start: the later comparison with a whole list counts on there being
    // no other file.
    ASSERT_EQ(tileNames(), QStringList { "project-brief.pdf" });
    // A strip exactly one cell high holds its tiles in a single row.
    EXPECT_EQ(strip->height(), int(AttachmentCollectionViewItem::CellHeight));
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-attachment-strip"));

    // A file chosen in the panel.
    QTemporaryDir files;
    // The directory is deleted with this object at the end of the test, so the files in it stay
    // readable through both uploads.
    ASSERT_TRUE(files.isValid());
    {
        // The inner block matters: leaving it destroys the QFile, which flushes and closes it, so
        // the text is on disk before the panel picks the file.
        QFile minutes(files.filePath(QStringLiteral("minutes.txt")));
        ASSERT_TRUE(minutes.open(QIODevice::WriteOnly));
        minutes.write("Minutes of the site meeting.");
    }
    click(editor->attachmentButton());
    QFileDialog *panel = editor->attachmentPanel();
    ASSERT_TRUE(panel);
    // The click returns without waiting for the user's choice, so the test can drive the open
    // panel from here on.
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowTitle(), "Add an Attachment");
    // The directory is set first, because the bare file name given next is looked up in it.
    panel->setDirectory(files.path());
    panel->selectFile(QStringLiteral("minutes.txt"));
    // QFileDialog's accept is a protected slot, so it is called by name through the meta-object
    // system. It has the effect of pressing the panel's accept button.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return tileNames().contains("minutes.txt");
    })) << tileNames().join(", ").toStdString();
    // Asked once and without a wait: the service must already list the file when its tile shows.
    EXPECT_TRUE(serviceFileNames().contains("minutes.txt"));

    // An image dropped on the body shows in it; the save after its upload
    // points the service's body at the cloud copy.
    {
        // The width of 64 is the number the page is asked for below, so the image found there can
        // be told from an image of another size.
        QImage sketch(64, 40, QImage::Format_RGB32);
        sketch.fill(QColor(0x2f, 0x80, 0xed));
        ASSERT_TRUE(sketch.save(files.filePath(QStringLiteral("site-sketch.png")), "PNG"));
    }
    // The drop event keeps only a pointer to this object, so it has to outlive the call. It
    // carries a file URL and no image data, as a drag from a file manager does.
    QMimeData dragged;
    dragged.setUrls({ QUrl::fromLocalFile(files.filePath(QStringLiteral("site-sketch.png"))) });
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    // The view's drop handler is called directly, with no drag in progress; its result tells
    // whether it took the drop.
    EXPECT_TRUE(editor->bodyView()->performDragOperation(&drop));
    // naturalWidth stays 0 until the image has loaded, and the script also gives 0 while there is
    // no such element. Reaching 64 therefore means the image is in the body and decoded.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(editor->bodyView(),
                   QStringLiteral("(function(){var i=document.querySelector('img.ov-inline');"
                                  "return i ? i.naturalWidth : 0;})()"))
                   .toInt()
            == 64;
    }));
    QString cloudUrl;
    // Each round reads the service's record again. The upload first puts a cloudUrl on the
    // attachment, and only a later save puts that URL into the body. The URL must be non-empty
    // before the body is searched, or the search would be for an empty src. The wait has its own
    // limit of 60 seconds because it spans an upload and a save.
    ASSERT_TRUE(waitFor(
        [&] {
            run(100ms);
            const std::optional<QJsonObject> stored = serviceTemplate(QStringLiteral("tpl-update"));
            if (!stored)
                return false;
            for (const QJsonValue &file : stored->value("attachments").toArray()) {
                if (file.toObject().value("filename") == "site-sketch.png")
                    cloudUrl = file.toObject().value("cloudUrl").toString();
            }
            return !cloudUrl.isEmpty() && stored->value("body").toString().contains("src=\"" + cloudUrl + "\"");
        },
        60s))
        << cloudUrl.toStdString();
    EXPECT_FALSE(tileNames().contains("site-sketch.png")) << "an inline image got a tile";
    run(1000ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-inline-image"));

    // The brief's remove button deletes it, and its tile goes.
    AttachmentCollectionViewItem *brief = nullptr;
    // Items are found by their attachment's name and not by position, since the strip's order is
    // no part of what is tested here. An item of another type, or one without an attachment, is
    // passed over.
    for (int index = 0; index < int(strip->content().size()); ++index) {
        auto *tile = dynamic_cast<AttachmentCollectionViewItem *>(strip->itemAt(index));
        if (tile && tile->attachment() && tile->attachment()->name == "project-brief.pdf")
            brief = tile;
    }
    ASSERT_TRUE(brief);
    // On a tile in this editor the button called downloadButton is the one that removes the file.
    click(brief->downloadButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !tileNames().contains("project-brief.pdf");
    }));
    // The strip and the service differ on purpose: the dropped image has no tile, yet it stays
    // among the service's files.
    EXPECT_EQ(tileNames(), QStringList { "minutes.txt" });
    const QStringList left = serviceFileNames();
    EXPECT_FALSE(left.contains("project-brief.pdf"));
    // These two checks also guard the one before them: a failed request would give an empty list,
    // which lacks the brief but lacks these names too.
    EXPECT_TRUE(left.contains("minutes.txt"));
    EXPECT_TRUE(left.contains("site-sketch.png"));
}

// The body's keys as a user presses them: a line with the demo page's
// address and Return become a filled preview; "* " typed starts a bulleted
// list whose second item Tab indents; Escape asks to delete the template,
// and "Ok" deletes it on the service and takes it from the list.
TEST_F(TemplateEditorEndToEndTest, TheBodysReturnTabAndEscapeKeysMakeAPreviewIndentAnItemAndDeleteTheTemplate)
{
    BaseViewController *main = nullptr;
    PreferencesTemplatesViewController *pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatesPane(main, pane));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Meeting request")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int meeting = rowNamed(pane, QStringLiteral("Meeting request"));
    table->scrollRowToVisible(meeting);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(meeting).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    ASSERT_EQ(editor->template_()->id, "tpl-meeting");
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->bodyView() && editor->bodyView()->lastState().has_value();
    }));
    MessageWebView *body = editor->bodyView();
    // Runs a script in the body's page and hands back its value, so the checks look at the real
    // document and not at the editor's copy of it.
    const auto inBody = [&](const QString &script) { return pageValue(body, script); };

    // A click at the end of the body's line, then a line of its own.
    const QStringList end = inBody(QStringLiteral("(function(){var p=document.querySelector('#ov-content p');"
                                                  "var r=document.createRange();r.selectNodeContents(p);"
                                                  "var b=r.getBoundingClientRect();"
                                                  "return Math.round(b.right-2)+','+Math.round(b.top+b.height/2);})()"))
                                .toString()
                                .split(QLatin1Char(','));
    // The script answers "x,y", two pixels inside the right edge of the first paragraph and
    // halfway down it. With right 301.6, top 20 and height 18 it gives "300,29". An empty answer
    // splits into one part, so this check stops the test before end[1] is read.
    ASSERT_EQ(end.size(), 2);
    // Mouse and key events go to the web view's focus proxy, the inner widget that takes its
    // input. The page's coordinates are used as widget coordinates unchanged, which holds while
    // the page is neither scrolled nor zoomed.
    click(body->focusProxy(), QPoint(end[0].toInt(), end[1].toInt()));
    // Keys sent before the body has the focus could be lost, so the typing waits for it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->bodyIsFirstResponder();
    }));
    pressKey(body->focusProxy(), Key::return_);
    // The two parts are joined as they are, so the environment variable must end in a slash.
    const QString address = qEnvironmentVariable("ORVANTA_SERVICE_URL") + QStringLiteral("demo/pages/harbour-walk");
    type(body->focusProxy(), address);
    pressKey(body->focusProxy(), Key::return_);
    // The box can be there before its contents, so the wait is for the page's title inside it. The
    // typed address cannot match by mistake, as it has "harbour-walk" in small letters with a
    // hyphen. The !!b turns a missing box into false.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return inBody(QStringLiteral("(function(){var b=document.querySelector('[id^=\"ov-lp-id-\"] .ov-preview-div');"
                                     "return !!b && b.textContent.indexOf('Harbour Walk') >= 0;})()"))
            .toBool();
    })) << "no filled preview";
    run(1500ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-link-preview"));

    // A bulleted list typed after it; Tab indents its second item.
    type(body->focusProxy(), QStringLiteral("* Bring the site plans"));
    pressKey(body->focusProxy(), Key::return_);
    type(body->focusProxy(), QStringLiteral("Walk the new ramp"));
    // Tab is pressed only when the document has both items and the page has also reported the
    // caret to be in a bulleted list. On a timeout the body's HTML goes into the failure message.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return inBody(QStringLiteral("document.querySelectorAll('#ov-content ul > li').length")).toInt() == 2
            && body->lastState() && body->lastState()->unorderedList;
    })) << inBody(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString().toStdString();
    pressKey(body->focusProxy(), Key::tab);
    // The selector "ul ul li" matches only items of a list inside a list. One match means that the
    // second item moved in and the first stayed at the outer level.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return inBody(QStringLiteral("document.querySelectorAll('#ov-content ul ul li').length")).toInt() == 1;
    })) << inBody(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString().toStdString();
    EXPECT_TRUE(inBody(QStringLiteral("document.querySelector('#ov-content ul ul li').textContent")).toString()
        == QStringLiteral("Walk the new ramp"));
    run(1500ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-list-indented"));

    // Escape: the prompt, then "Ok".
    QString asked;
    QString told;
    // The answer is set up before the key press that opens the prompt. The handler writes to the
    // two strings above by reference and takes its screenshot while the box is still open.
    answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) {
        asked = box->text();
        told = box->informativeText();
        waitForPainting(box);
        saveScreenshot(box, QStringLiteral("template-editor-delete-prompt"));
    });
    pressKey(body->focusProxy(), Key::escape);
    // The editor letting go of its template marks the end of the deletion there; the prompt's
    // texts are compared after that, when the handler has filled them.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !editor->template_();
    }));
    EXPECT_EQ(asked, "Delete this template?");
    EXPECT_EQ(told, "Would you like to permanently delete this template? This cannot be undone.");
    // The list follows in its own time, so the row is waited for separately.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Meeting request")) < 0;
    }));
    EXPECT_FALSE(serviceTemplate(QStringLiteral("tpl-meeting")));
}

} // namespace
} // namespace orvanta::test

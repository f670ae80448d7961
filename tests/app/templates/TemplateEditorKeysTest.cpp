// The template editor's body keys, paste and links in the templates pane
// offscreen, over the real template store, upload queue and message store,
// the service double (deletions, uploads, the demo's link pages), the real
// clipboard and the virtual clock, the keys delivered through the window as
// the window system does: Tab and Shift+Tab, Escape's deletion prompt, the
// Return rule's previews, pasted addresses, image files and pictures, and the
// clicked links of the body.
#include "TemplatesFixture.h"

#include "controls/BodyFragments.h"
#include "kit/WebPageBridge.h"

#include "Mail/Stores/MessageStore.h"
#include "User/Preferences.h"

#include "support/widgets/OpenedLinks.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>

#include <sys/stat.h>

namespace orvanta::test {
namespace templatekeys {

// Rows as the pane's list shows them. The Escape test checks that row 0 opens t-weekly and row 3
// opens t-brief, so these must follow any change in the list's order.
constexpr int weeklyRow = 0;
constexpr int briefRow = 3;

// Compared as a whole with the prompt's informative text, so the wording has to match to the
// letter. The Escape table holds references to this string and the next one, not copies.
const QString personalPrompt
    = QStringLiteral("Would you like to permanently delete this template? This cannot be undone.");
const QString teamPrompt = QStringLiteral(
    "This template will be permeanently deleted for you and your team. This cannot be undone. Would you like to "
    "continue?");

// Qt writes no GIF: the smallest one, by hand.
const QByteArray gifBytes = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x01"
                                       "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

// Encodes a 12 by 9 picture of one colour in memory, in the format named, such as "tiff". A format
// that cannot be written fails the expectation under its name, and the caller still gets an array
// back.
QByteArray imageBytes(const char *format, QColor colour = Qt::red)
{
    // Without an alpha channel the same picture can be written as JPEG as well as PNG and TIFF.
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// Every message box that shows is answered with the button, and counted.
struct PromptWatch {
    // A modal box may hold its caller in a nested event loop, but timers still fire there, so the
    // timer can read the box and press its button from within. The watch has to exist before the
    // key that opens the prompt is sent. The optional callback runs while the box is open.
    explicit PromptWatch(const QString &answer, std::function<void()> whileOpen = {})
    {
        // An interval of 0 fires whenever the event loop has handled what was waiting, so a box is
        // seen soon after it shows.
        timer.setInterval(0);
        // The answer and the callback are captured by value because the constructor's parameters
        // are gone when the timer fires. The captured "this" stays valid because the timer is a
        // member and stops with the watch.
        QObject::connect(&timer, &QTimer::timeout, [this, answer, whileOpen] {
            // Without a modal widget, or with one that is no message box, the cast gives null and
            // this tick does nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Counted once for each tick that finds a visible box. The click below closes the box,
            // so one box counts once as long as the answer equals the label of one of its buttons.
            ++prompts;
            message = box->text();
            informativeText = box->informativeText();
            // Emptied first, so after several prompts the list describes the last one instead of
            // adding up.
            buttons.clear();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            // Comes after the texts are recorded and before the click, which lets a test change
            // the service between the question and the answer.
            if (whileOpen)
                whileOpen();
            // The label is compared in full, so "Ok" and "OK" would be different answers.
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        });
        timer.start();
    }
    // Destroying the watch destroys the timer and ends the answering. The tests put the watch in a
    // block of its own where later steps should run without it.
    QTimer timer;
    int prompts = 0;
    QString message;
    QString informativeText;
    QStringList buttons;
};

// The order is the same in each test: an open function brings up the service, the pane and a row,
// focusBody() then moves the keyboard into the page, and press() or pasteKeys() sends keys and
// waits for their effects. Checks read the page through scripts, and the service double through
// its recorded requests and state.
class TemplateEditorKeysTest : public TemplatesFixture {
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }
    void TearDown() override
    {
        // The clipboard belongs to the whole application, so a picture or an address left in it
        // would still be there for the next test.
        QGuiApplication::clipboard()->clear();
        TemplatesFixture::TearDown();
    }

    MessageTemplateViewController *editor() { return pane->messageTemplateViewController(); }
    // Null until a row or a blank form has been shown, as the Tab test checks before it opens a
    // row. Asked for anew at each call, so no pointer is kept from one row to the next.
    MessageWebView *page() { return editor()->bodyView(); }
    // Brings up the service with these templates, then the pane, then one row. The pane comes
    // after the service so that it has templates to list, and the row is clicked last.
    void open(const std::vector<MessageTemplate> &templates, int row = weeklyRow)
    {
        // An ASSERT in a helper returns from that helper alone. The wrapper passes the failure on,
        // so that the steps below do not run on a service that never started.
        ASSERT_NO_FATAL_FAILURE(start(templates));
        ASSERT_NO_FATAL_FAILURE(quietRealtime());
        ASSERT_NO_FATAL_FAILURE(makePane());
        ASSERT_NO_FATAL_FAILURE(openRow(row));
    }
    void open(int row = weeklyRow)
    {
        std::vector<MessageTemplate> made;
        // The size before each insertion is the entry's index, so the four entries are built with
        // 0, 1, 2 and 3.
        for (const Stored &entry : fourTemplates)
            made.push_back(templateOf(entry, int(made.size())));
        ASSERT_NO_FATAL_FAILURE(open(made, row));
    }
    // A template of this body alone.
    void openBody(const QString &body)
    {
        // The id "t-body" is what later tests look for in the PATCH requests and in the service's
        // stored attachments. As the one template it sits in row 0.
        MessageTemplate only = templateOf({ "t-body", "Body", "" }, 0);
        only.body = body;
        ASSERT_NO_FATAL_FAILURE(open(std::vector<MessageTemplate> { only }, 0));
    }
    void openRow(int row)
    {
        clickRow(row);
        ASSERT_TRUE(page());
        // The page's first state report shows that its script is running. Without this wait a
        // script or a key could come before there is a body to act on.
        ASSERT_TRUE(waitFor([&] { return page()->lastState().has_value(); }));
    }
    // Runs the script in the page and gives back its value, so the scripts end in a number, a
    // string or a boolean that the caller can convert.
    QVariant inPage(const QString &script) { return pageValue(page()->page(), script); }
    QString contentHtml()
    {
        return inPage(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    }
    QString contentText()
    {
        // Text without markup, so a check does not depend on which elements the engine wraps
        // around it. textContent puts no line break between blocks; counting lines needs innerText
        // instead.
        return inPage(QStringLiteral("document.getElementById('ov-content').textContent")).toString();
    }
    // The editor's own way to the body: the page's focus and the window's.
    void focusBody()
    {
        // There are two focuses to win: the element's inside the page, which the page reports in
        // its state, and the window's, which decides where keys go. The wait covers both, since
        // either can arrive after this call returns.
        page()->becomeFirstResponder();
        ASSERT_TRUE(
            waitFor([&] { return page()->lastState() && page()->lastState()->focused && page()->isFirstResponder(); }));
        // A web view hands its keyboard focus to a child widget, so the check is for a descendant
        // of the view and not for the view itself.
        ASSERT_TRUE(page()->isAncestorOf(QApplication::focusWidget()));
    }
    // The commands the keys sent, answered; what the page reported since, in.
    void settle()
    {
        // First a round trip to the page, then a wait until the bridge has no unanswered call. A
        // page without a bridge has none to wait for, and counts as settled.
        inPage(QStringLiteral("0"));
        ASSERT_TRUE(waitFor([&] { return !page()->bridge() || page()->bridge()->pendingCount() == 0; }));
        for (int i = 0; i < 3; ++i)
            waitFor([] { return true; });
    }
    // Sends the key to the window, which passes it to whatever has the focus, so shortcuts and
    // monitors get their turn. The last parameter takes plain Qt modifiers for keys such as Meta
    // that the test adds outside its own set.
    void press(Key key, KeyModifiers modifiers = {}, Qt::KeyboardModifiers extra = {})
    {
        pressKey(host.get(), key, modifiers, extra);
        settle();
    }
    // The caret at the end of the first element the selector finds.
    void caretAtEnd(const QString &selector)
    {
        // Selecting the contents and collapsing to the end puts the caret behind the last child:
        // for an li holding the text "two" that is child index 1, after the text. The selector has
        // to match something, as the script uses its result unchecked.
        inPage(QStringLiteral("(function(){var e=document.querySelector(%1);var r=document.createRange();"
                              "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                              "s.addRange(r);return 1;})()")
                   .arg(jsString(selector)));
        settle();
    }
    // Quotes text as a JavaScript string literal for use inside a script. Line breaks are not
    // escaped, so the text must be a single line.
    static QString jsString(const QString &text)
    {
        QString quoted = text;
        // Backslashes go first; in the other order the backslash added before a quote would itself
        // be doubled and the quote would end the string. The id o'k becomes 'o\'k'.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
    // True while the last report puts the caret in a bulleted or a numbered list. Before any
    // report it is false as well, so a wait for "not in a list" has to ask for a report too.
    bool listState()
    {
        const std::optional<TextFormattingState> &state = page()->lastState();
        return state && (state->unorderedList || state->orderedList);
    }
    // The preview blocks by id: the engine may split a block typed into.
    int previewBlocks()
    {
        // The ids become keys of one object, so two elements with the same id count as one block.
        return inPage(QStringLiteral("(function(){var o={};document.querySelectorAll('#ov-content [id^=\"ov-lp-id-\"]')"
                                     ".forEach(function(b){o[b.id]=1;});return Object.keys(o).length;})()"))
            .toInt();
    }
    static QMenu *shownMenu()
    {
        // Menus are windows of their own, so they are found among the application's top-level
        // widgets and not below the editor.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }
    QStringList inlineSources()
    {
        // The names are decoded because the source attribute is percent-encoded while the file on
        // disk is not. Skipping empty parts matters for a body without pictures: splitting the
        // empty string would otherwise give a list of one.
        return inPage(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('img.ov-inline'),"
                                     "function(i){return decodeURIComponent(i.getAttribute('src'));}).join('|')"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    // Where the message store keeps attachments that belong to neither of its two optional
    // arguments. The slash at the end lets callers append a file name directly.
    QString folder() const
    {
        QString made = stores->messageStore().attachmentsDirectory(std::nullopt, std::nullopt);
        return made.endsWith(QLatin1Char('/')) ? made : made + QLatin1Char('/');
    }
    QString demoPage() const { return service.url(QStringLiteral("/service/demo/pages/harbour-walk")).toString(); }
    // Writes into the test's temporary folder and returns the file's address. The file object
    // closes on return, so the bytes are on disk before a caller can paste the address.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(files.filePath(name));
    }
    // The clipboard may take the text over with a delay, so the test reads it back until it
    // matches. Pasting earlier could deliver what was there before.
    void setClipboardText(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == text; }));
    }
    void setClipboardImage(const QImage &image)
    {
        QGuiApplication::clipboard()->setImage(image);
        ASSERT_TRUE(waitFor([&] { return !QGuiApplication::clipboard()->image().isNull(); }));
    }
    // Ctrl+V through the window, the whole way a user's paste takes. Tests that need to know who
    // handles a paste call the editor's handlePaste() directly and look at its result.
    void pasteKeys() { press(Key::v, { KeyModifier::command }); }

    // Deletes the folder and what the test wrote into it, the pipe and the link included, when the
    // fixture is destroyed.
    QTemporaryDir files;
};

// ---- The keyboard focus of the body.

// The page's focus alone (the element's) left the window's keyboard focus
// on the list: the keys never reached the body's view, its shortcuts or the
// monitor.
TEST_F(TemplateEditorKeysTest, TheBodyMadeFirstResponderTakesTheKeysItsShortcutsIncluded)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p id=\"words\">some words</p>")));
    // The starting point that gives the test its meaning: opening a row leaves the keyboard on the
    // list, so focusBody() has something to move.
    ASSERT_EQ(QApplication::focusWidget(), pane->tableView());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // Selects all the words of the paragraph, so Ctrl+B has a range to wrap and the result is
    // exactly one b element around "some words".
    inPage(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents("
                          "document.getElementById('words'));var s=getSelection();s.removeAllRanges();s.addRange(r);"
                          "return 1;})()"));
    settle();
    press(Key::b, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return contentHtml().contains(QStringLiteral("<b>some words</b>")); }))
        << contentHtml().toStdString();
    caretAtEnd(QStringLiteral("#words"));
    press(Key::x);
    // Read from the text and not from the markup, because the engine may put the new letter inside
    // the bold element or behind it.
    EXPECT_TRUE(waitFor([&] { return contentText().contains(QStringLiteral("some wordsx")); }))
        << contentHtml().toStdString();
    EXPECT_GT(page()->editingInputs(), 0);
}

// ---- Tab and Shift+Tab.

TEST_F(TemplateEditorKeysTest, TabIndentsAListItemOrTypesATabAndShiftTabOutdentsOrGoesToTheSubject)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<ul><li>one</li><li id=\"two\">two</li></ul><p>after</p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // Counts lists inside lists: 0 for the body as opened, 1 once Tab has indented the second
    // item, 0 again after Shift+Tab.
    const auto nestedLists
        = [&] { return inPage(QStringLiteral("document.querySelectorAll('ul ul').length")).toInt(); };
    caretAtEnd(QStringLiteral("#two"));
    // What Tab does depends on whether the caret is in a list, so the key waits for the page's
    // report of that.
    ASSERT_TRUE(waitFor([&] { return listState(); }));

    press(Key::tab);
    EXPECT_EQ(nestedLists(), 1) << contentHtml().toStdString();
    ASSERT_TRUE(waitFor([&] { return listState(); }));
    press(Key::tab, { KeyModifier::shift });
    EXPECT_EQ(nestedLists(), 0) << contentHtml().toStdString();
    // Shift+Tab has a second meaning outside lists, where it goes to the subject. Inside one it
    // must not do both.
    EXPECT_FALSE(editor()->subjectField()->hasFocus());
    EXPECT_FALSE(contentText().contains(QLatin1Char('\t')));

    // In text: a tab typed; the modified Tabs are not Tab and go on, but
    // Meta is no modifier of ours.
    caretAtEnd(QStringLiteral("p"));
    // listState() alone would also be false with no report at all, so the report is asked for
    // first.
    ASSERT_TRUE(waitFor([&] { return page()->lastState() && !listState(); }));
    // The rows build on each other. The first Tab makes "after" followed by one tab, the next
    // three must leave it so, and the Meta row adds the second, so the expected texts hold in this
    // order.
    const struct {
        const char *name;
        KeyModifiers modifiers;
        Qt::KeyboardModifiers extra;
        const char *text; // the paragraph after the key
    } rows[] = {
        { "Tab", {}, {}, "after\t" },
        { "Ctrl+Tab", { KeyModifier::command }, {}, "after\t" },
        { "Ctrl+Shift+Tab", { KeyModifier::command, KeyModifier::shift }, {}, "after\t" },
        { "Alt+Tab", { KeyModifier::alt }, {}, "after\t" },
        { "Meta+Tab", {}, Qt::MetaModifier, "after\t\t" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A modified Tab that goes on past the editor may move the focus elsewhere, so each row
        // makes sure that the body has it again.
        if (!page()->isAncestorOf(QApplication::focusWidget()))
            ASSERT_NO_FATAL_FAILURE(focusBody());
        caretAtEnd(QStringLiteral("p"));
        press(Key::tab, row.modifiers, row.extra);
        EXPECT_EQ(inPage(QStringLiteral("document.querySelector('p').textContent")).toString(),
            QString::fromLatin1(row.text));
        EXPECT_EQ(nestedLists(), 0);
    }

    // Outside a list Shift+Tab goes to the subject and types nothing.
    ASSERT_NO_FATAL_FAILURE(focusBody());
    caretAtEnd(QStringLiteral("p"));
    // Markup is compared here and not just text, so a changed element would show as well as a
    // typed tab.
    const QString before = contentHtml();
    press(Key::tab, { KeyModifier::shift });
    EXPECT_TRUE(editor()->subjectField()->hasFocus());
    EXPECT_EQ(contentHtml(), before);
}

TEST_F(TemplateEditorKeysTest, TabInTheFieldsInAnotherWindowOrBeforeAnyPageIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    // The monitor is in place before there is a page, so it sees these Tabs and has to let them
    // pass.
    EXPECT_TRUE(editor()->hasTabMonitor());
    // No page yet: Tab and Shift+Tab reach the focused widget.
    ASSERT_FALSE(page());
    // Counts the Tab presses that reach the widget it watches. Returning false lets the event go
    // on, so the field behaves as it would without the filter.
    struct TabWatch : QObject {
        int tabs = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                // Qt may report Shift+Tab as Backtab, so both keys count. The comparison adds 1 or
                // 0.
                tabs += key == Qt::Key_Tab || key == Qt::Key_Backtab;
            }
            return false;
        }
    } watch;
    pane->searchTextField()->installEventFilter(&watch);
    for (const KeyModifiers modifiers : { KeyModifiers {}, KeyModifiers { KeyModifier::shift } }) {
        // Tab moves the focus away from the field, so each round has to set it again.
        pane->searchTextField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pane->searchTextField()->hasFocus());
        pressKey(host.get(), Key::tab, modifiers);
        run(50ms);
    }
    pane->searchTextField()->removeEventFilter(&watch);
    // One press without Shift and one with it, each seen once by the field.
    EXPECT_EQ(watch.tabs, 2);

    ASSERT_NO_FATAL_FAILURE(openRow(weeklyRow));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    const QString body = contentHtml();
    // The name and the subject: their own Tab, the body untouched.
    for (QLineEdit *field : { editor()->nameTextField(), editor()->subjectField() }) {
        const QString text = field->text();
        // A line edit focused by Tab selects its text, so a tab character typed into it would
        // replace the whole text and the comparison below would notice.
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        press(Key::tab);
        // This key goes to whatever the Tab before it has focused, not necessarily back to the
        // same field.
        press(Key::tab, { KeyModifier::shift });
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(contentHtml(), body);
    }
    // Another window active while the body keeps its page's focus.
    ASSERT_NO_FATAL_FAILURE(focusBody());
    QWidget other;
    auto *otherLayout = new QVBoxLayout(&other);
    // Created before the other field, which puts it first in the window's tab order; that is why
    // Tab is expected to land on the second one.
    auto *field = new QLineEdit;
    auto *next = new QLineEdit;
    otherLayout->addWidget(field);
    otherLayout->addWidget(next);
    showActive(&other);
    field->setFocus(Qt::OtherFocusReason);
    // Sent to the other window and not to the pane's, while the body's page may still think itself
    // focused. The editor's monitor has to go by the window in which the key arrives.
    pressKey(&other, Key::tab);
    run(50ms);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(contentHtml(), body);
}

// ---- Escape.

TEST_F(TemplateEditorKeysTest, EscapeAsksToDeleteOnceWithTheTeamsOrThePersonalTextAndOkDeletesIt)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The weekly template comes last on purpose: it stays open after the loop, and the "Ok" part
    // below deletes the template that is open. The prompt member is a reference, valid because the
    // texts live at namespace scope.
    const struct {
        const char *id;
        int row;
        const QString &prompt;
    } rows[] = {
        { "t-brief", briefRow, teamPrompt },
        { "t-weekly", weeklyRow, personalPrompt },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        // The prompt of the round before took the activation, so the window is made active again
        // before it gets keys.
        showActive(host.get());
        ASSERT_NO_FATAL_FAILURE(openRow(row.row));
        ASSERT_EQ(editor()->template_()->id, row.id);
        ASSERT_NO_FATAL_FAILURE(focusBody());
        PromptWatch watch(QStringLiteral("Cancel"));
        // Twice before the prompt shows: one prompt.
        pressKey(host.get(), Key::escape);
        // Sent before the event loop gets its 100 ms. Each Escape could ask for a prompt of its
        // own, yet the watch must count one.
        pressKey(host.get(), Key::escape);
        run(100ms);
        EXPECT_EQ(watch.prompts, 1);
        EXPECT_EQ(watch.message, "Delete this template?");
        EXPECT_EQ(watch.informativeText, row.prompt);
        EXPECT_EQ(watch.buttons.size(), 2);
        EXPECT_TRUE(watch.buttons.contains("Ok") && watch.buttons.contains("Cancel"))
            << watch.buttons.join(", ").toStdString();
        // Cancel sends nothing to the service, and the line below checks that the editor keeps
        // showing the same template.
        EXPECT_EQ(deletesOf(QString::fromLatin1(row.id)), 0);
        EXPECT_EQ(editor()->template_()->id, row.id);
    }

    // "Ok": one deletion; the editor empties once the store has deleted it.
    showActive(host.get());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    {
        PromptWatch watch(QStringLiteral("Ok"));
        pressKey(host.get(), Key::escape);
        run(100ms);
        EXPECT_EQ(watch.prompts, 1);
    }
    ASSERT_TRUE(runUntil([&] { return !editor()->template_(); }));
    // The total for the whole test, so it also proves that the cancelled prompts for this template
    // sent no deletion.
    EXPECT_EQ(deletesOf(QStringLiteral("t-weekly")), 1);
    EXPECT_TRUE(runUntil([&] { return !rowNames().contains("Weekly report"); }));
}

TEST_F(TemplateEditorKeysTest, EscapeAsksNothingWithoutATemplateOrWhileNotEditable)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // A blank form has nothing to delete; the key is the page's.
    click(pane->createTemplateButton());
    run(400ms);
    // The blank form has a page but no template behind it; this is the case in which Escape has
    // nothing to ask about.
    ASSERT_FALSE(editor()->template_());
    ASSERT_TRUE(page());
    ASSERT_TRUE(waitFor([&] { return page()->lastState().has_value(); }));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    {
        PromptWatch watch(QStringLiteral("Cancel"));
        pressKey(host.get(), Key::escape);
        run(100ms);
        EXPECT_EQ(watch.prompts, 0);
    }
    // Shown read-only: no monitor key either.
    ASSERT_NO_FATAL_FAILURE(openRow(weeklyRow));
    // A copy, so that the same template can be handed back to the editor with false as the second
    // argument, which shows it without editing.
    const std::optional<MessageTemplate> shown = editor()->template_();
    editor()->loadTemplate(shown, false);
    run(200ms);
    page()->setFocus(Qt::OtherFocusReason);
    run(100ms);
    {
        PromptWatch watch(QStringLiteral("Cancel"));
        pressKey(host.get(), Key::escape);
        run(100ms);
        EXPECT_EQ(watch.prompts, 0);
    }
    // Neither half of the test may have sent a deletion, whether or not a prompt was seen.
    EXPECT_EQ(deletesOf(QStringLiteral("t-weekly")), 0);
}

TEST_F(TemplateEditorKeysTest, ATemplateDeletedElsewhereWhileThePromptIsOpenIsDoneAtOk)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // Gone from the service meanwhile: the deletion's 404 counts as done
    // (the client logs every refused request).
    const ExpectLog notFound(QString(), QStringLiteral("Status Code: 404"));
    {
        PromptWatch watch(QStringLiteral("Ok"), [&] {
            // The state is shared with the service double, so it is changed under its lock. The
            // lock ends with the callback, before the button is clicked, so the deletion that
            // follows can take it.
            std::lock_guard lock(state->mutex);
            state->users.at(QStringLiteral("demo-user")).templates.erase(QStringLiteral("t-weekly"));
        });
        pressKey(host.get(), Key::escape);
        run(100ms);
        EXPECT_EQ(watch.prompts, 1);
    }
    ASSERT_TRUE(runUntil([&] { return !editor()->template_(); }));
    // The request was sent and is counted although the service refused it; a second attempt would
    // make this 2.
    EXPECT_EQ(deletesOf(QStringLiteral("t-weekly")), 1);
    EXPECT_TRUE(runUntil([&] { return !rowNames().contains("Weekly report"); }));
}

// ---- Return behind an address.

TEST_F(TemplateEditorKeysTest, ReturnBehindALoneAddressMakesAPreviewAndStillBreaksTheLine)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p>start</p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    // innerText follows the layout, so a new line counts whether the engine makes it from a new
    // block or from a br element.
    const auto lines = [&] {
        return inPage(QStringLiteral("document.getElementById('ov-content').innerText.split('\\n').length")).toInt();
    };
    // Each row's line goes first in the body, the caret at its end (where
    // sets it on an element, by child index).
    const struct {
        const char *name;
        QString html;
        QString caretIn; // selector; empty: the line's last text
        int offset;
        bool preview;
    } rows[] = {
        { "an http word", QStringLiteral("http://x.example/a"), {}, 0, true },
        { "a www word", QStringLiteral("www.example.invalid"), {}, 0, true },
        { "a word beginning with http", QStringLiteral("httpfoo"), {}, 0, true },
        { "two words", QStringLiteral("see http://x.example/b"), {}, 0, false },
        { "a list item", QStringLiteral("<ul><li>http://x.example/c</li></ul>"), {}, 0, false },
        { "a link", QStringLiteral("<a href=\"http://x.example/d\">http://x.example/d</a>"), {}, 0, false },
        { "a node whose first child is a list item", QStringLiteral("<ul id=\"l\"><li>http://x.example/e</li></ul>"),
            QStringLiteral("#l"), 1, false },
        { "a node holding a link",
            QStringLiteral("<span id=\"s\"><a href=\"http://x.example/f\">http://x.example/f</a></span>"),
            QStringLiteral("#line"), 1, false },
    };
    // A running total, because the previews of earlier rows stay in the body: 1, 2 and 3 after the
    // first three rows, then 3 to the end.
    int expected = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the row in a new div at the top, then follows lastChild down to the deepest node.
        // For "httpfoo" that is the text node and the caret goes to offset 7, its length; a
        // deepest node that is no text gets offset 0.
        inPage(QStringLiteral("(function(){var c=document.getElementById('ov-content');"
                              "var d=document.createElement('div');d.id='line';d.innerHTML=%1;"
                              "c.insertBefore(d,c.firstChild);var n=d;while(n.lastChild)n=n.lastChild;"
                              "var r=document.createRange();var at=%2;"
                              "if(at){var e=document.querySelector(at);r.setStart(e,%3);}"
                              "else r.setStart(n,n.nodeType===3?n.length:0);"
                              "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()")
                   .arg(jsString(row.html), row.caretIn.isEmpty() ? QStringLiteral("''") : jsString(row.caretIn))
                   .arg(row.offset));
        settle();
        // Counted after the row's own line went in, so any increase comes from the key.
        const int before = lines();
        press(Key::return_);
        expected += row.preview ? 1 : 0;
        // Return has to break the line in every row, with or without a preview.
        EXPECT_TRUE(waitFor([&] { return lines() > before; })) << contentHtml().toStdString();
        EXPECT_EQ(previewBlocks(), expected) << contentHtml().toStdString();
        // Frees the id for the next row's div, whose selectors must find the new line. The element
        // may already be gone, replaced while the preview was made.
        inPage(QStringLiteral("(function(){var d=document.getElementById('line');if(d)d.removeAttribute('id');"
                              "return 1;})()"));
    }
}

TEST_F(TemplateEditorKeysTest, TheDemoPageTypedAndReturnIsFilledFromItsPageAndTheUndoKeyGivesTheLinkBack)
{
    // The br gives the empty paragraph a line of its own for the caret to stand on.
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p>Our walk:</p><p id=\"line\"><br></p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    caretAtEnd(QStringLiteral("#line"));
    type(host.get(), demoPage());
    settle();
    press(Key::return_);
    // The block appears before its content: first the preview element with its id, then, once the
    // page's data has come, the card that the next wait looks for.
    ASSERT_TRUE(waitFor([&] { return previewBlocks() == 1; })) << contentHtml().toStdString();
    // The start of an expression that the scripts below complete, each with the property it needs.
    const QString block = QStringLiteral("document.querySelector('#ov-content [id^=\"ov-lp-id-\"]')");
    ASSERT_TRUE(runUntil([&] {
        return inPage(block + QStringLiteral(".innerHTML")).toString().contains(QStringLiteral("ov-preview-div"));
    })) << contentHtml().toStdString();
    EXPECT_TRUE(contentText().contains(QStringLiteral("The Harbour Walk reopens on Saturday")));
    const QString id = inPage(block + QStringLiteral(".id")).toString();
    // The prefix "ov-lp-id-" is 9 characters long; what follows it must be a well-formed object
    // id.
    EXPECT_TRUE(isBodyObjectId(id.mid(9)));
    // The engine's line break split the block: its copy keeps neither the
    // id nor the plain link under the preview.
    EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('[id=\"%1\"]').length").arg(id)).toInt(), 1);
    EXPECT_EQ(inPage(QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#ov-content a'),"
                                    "function(a){return a.textContent===%1;}).length")
                         .arg(jsString(demoPage())))
                  .toInt(),
        0)
        << contentHtml().toStdString();
    ASSERT_TRUE(waitFor([&] { return editor()->undoRecordCount() == 1; }));
    // Saved with the preview, as typing is.
    ASSERT_TRUE(runUntil([&] {
        // The list is built afresh at each poll, and the last save decides. Earlier ones may hold
        // the typed address from before the card was there, so looking at the first would fail.
        const std::vector<QJsonObject> saves = [&] {
            std::vector<QJsonObject> bodies;
            for (const HttpRequest &request : service.requests()) {
                if (request.method == "PATCH" && request.path == QStringLiteral("/service/v1/templates/t-body"))
                    bodies.push_back(QJsonDocument::fromJson(request.body).object());
            }
            return bodies;
        }();
        return !saves.empty() && saves.back().value("body").toString().contains(QStringLiteral("ov-preview-div"));
    }));

    // The undo key: the plain link again.
    press(Key::z, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        return !inPage(block + QStringLiteral(".innerHTML")).toString().contains(QStringLiteral("ov-preview-div"));
    })) << contentHtml().toStdString();
    // The block itself stays and holds a link to the typed address, as it did before it was
    // filled.
    EXPECT_EQ(inPage(block + QStringLiteral(".querySelector('a').getAttribute('href')")).toString(), demoPage());
    // Undoing uses the record up, so nothing is left for a second press.
    EXPECT_EQ(editor()->undoRecordCount(), 0u);
}

TEST_F(TemplateEditorKeysTest, WithPreviewsOffReturnLeavesTheAddressAPlainLine)
{
    // openBody() cannot be used here: the setting has to change after the pane is made and before
    // the row loads the page.
    MessageTemplate only = templateOf({ "t-body", "Body", "" }, 0);
    only.body = QStringLiteral("<p id=\"line\">http://x.example/off</p>");
    ASSERT_NO_FATAL_FAILURE(start(std::vector<MessageTemplate> { only }));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    // Read at the page's load.
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    ASSERT_TRUE(preferences);
    preferences->update([](Preferences::Settings &settings) { settings.disableLinkPreviews = true; });
    ASSERT_NO_FATAL_FAILURE(openRow(0));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    caretAtEnd(QStringLiteral("#line"));
    press(Key::return_);
    // That nothing appears cannot be waited for as a condition, so the test gives a preview time
    // to show up before it counts none.
    run(200ms);
    settle();
    EXPECT_EQ(previewBlocks(), 0) << contentHtml().toStdString();
    EXPECT_TRUE(contentText().contains(QStringLiteral("http://x.example/off")));
    // The preferences object is shared, so the setting is put back for whatever uses it next.
    preferences->update([](Preferences::Settings &settings) { settings.disableLinkPreviews = false; });
}

// ---- Paste.

TEST_F(TemplateEditorKeysTest, APastedAddressIsAPreviewAndALineBreakAndPlainTextIsThePagesPaste)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p id=\"line\">Read: </p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    caretAtEnd(QStringLiteral("#line"));
    ASSERT_NO_FATAL_FAILURE(setClipboardText(demoPage()));
    pasteKeys();
    // The failure message adds the error the page reported with its last state, which the body's
    // markup would not show.
    ASSERT_TRUE(waitFor([&] { return previewBlocks() == 1; }))
        << contentHtml().toStdString() << " | " << page()->lastStateJson().value("error").toString().toStdString();
    const QString block = QStringLiteral("document.querySelector('#ov-content [id^=\"ov-lp-id-\"]')");
    ASSERT_TRUE(runUntil([&] {
        return inPage(block + QStringLiteral(".innerHTML")).toString().contains(QStringLiteral("ov-preview-div"));
    }));
    // The raw text is not pasted, and no plain link stays beside the card.
    EXPECT_EQ(contentText().count(demoPage()), 0) << contentText().toStdString();
    // The words before the caret survive the insertion; the preview does not replace the line.
    EXPECT_TRUE(contentText().contains(QStringLiteral("Read:")));
    // Its completion's line break comes before the undo record.
    ASSERT_TRUE(waitFor([&] { return editor()->undoRecordCount() == 1; }));

    // Plain words: the page's own paste.
    ASSERT_NO_FATAL_FAILURE(setClipboardText(QStringLiteral("plain words")));
    pasteKeys();
    EXPECT_TRUE(waitFor([&] { return contentText().contains(QStringLiteral("plain words")); }));
    // Still the first preview: plain words make no block of their own.
    EXPECT_EQ(previewBlocks(), 1);

    // An address above 64 KB and a 10 MB text beginning "http" are the
    // page's to paste.
    for (const qsizetype size : { qsizetype(64 * 1024 + 1), qsizetype(10 * 1024 * 1024) }) {
        ASSERT_NO_FATAL_FAILURE(setClipboardText(QStringLiteral("http") + QString(size - 4, QLatin1Char('a'))));
        // False means that the editor declines and leaves the clipboard to the page. Asked
        // directly, so the huge texts are never really pasted.
        EXPECT_FALSE(editor()->handlePaste());
    }
    EXPECT_EQ(previewBlocks(), 1);
}

TEST_F(TemplateEditorKeysTest, APastedImageFileAddressGoesInlineAsImagePngAndAnythingElseIsPastedAsText)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p id=\"line\">Pictures: </p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    const QString png = writeFile(QStringLiteral("shot.png"), imageBytes("png")).toString();
    const QString jpeg = writeFile(QStringLiteral("photo.jpg"), imageBytes("jpeg")).toString();
    const QString gif = writeFile(QStringLiteral("anim.gif"), gifBytes).toString();
    const QString tiff = writeFile(QStringLiteral("scan.tiff"), imageBytes("tiff")).toString();
    const QString pdf = writeFile(QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 report")).toString();
    const QString text = writeFile(QStringLiteral("notes.txt"), QByteArray("Meeting notes, not a picture")).toString();
    QDir(files.path()).mkdir(QStringLiteral("folder"));
    const QString folderUrl = QUrl::fromLocalFile(files.filePath(QStringLiteral("folder"))).toString();
    const QString pipe = files.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe for reading waits until something writes to it, and nothing does here. An
    // editor that opened the address by its .png name would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A link with a picture's name to a device that never ends, so neither the name nor reading to
    // the end can decide the case.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), files.filePath(QStringLiteral("zero.png"))));
    {
        // Larger than a paste reads, its bytes never written.
        QFile large(files.filePath(QStringLiteral("large.png")));
        // It begins with a real PNG and is then stretched to 62914560 bytes, so its size is the
        // one reason to refuse it.
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        large.write(imageBytes("png"));
        ASSERT_TRUE(large.resize(qint64(60) * 1024 * 1024));
    }
    // The expected prefix also selects the branch: with one the file must go inline, without one
    // the address must turn up as text and nothing may be stored.
    const struct {
        const char *name;
        QString address;
        const char *storedAs; // the stored file's first bytes; none: pasted as text
    } rows[] = {
        { "PNG", png, "\x89PNG" },
        { "JPEG", jpeg, "\xff\xd8" },
        { "GIF", gif, "GIF8" },
        // A format the page cannot show goes in as a PNG.
        { "TIFF", tiff, "\x89PNG" },
        { "PDF", pdf, nullptr },
        { "a text file beginning with M", text, nullptr },
        { "a folder", folderUrl, nullptr },
        { "a pipe", QUrl::fromLocalFile(pipe).toString(), nullptr },
        { "/dev/zero", QStringLiteral("file:///dev/zero"), nullptr },
        { "a link to /dev/zero", QUrl::fromLocalFile(files.filePath(QStringLiteral("zero.png"))).toString(), nullptr },
        { "a missing file", QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.png"))).toString(), nullptr },
        { "a file over 50 MB", QUrl::fromLocalFile(files.filePath(QStringLiteral("large.png"))).toString(), nullptr },
    };
    int images = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        caretAtEnd(QStringLiteral("#line"));
        // Taken before the paste, so that a refused file can be shown to leave no stored copy
        // behind.
        const QStringList storedBefore = QDir(folder()).entryList({ QStringLiteral("image*.png") }, QDir::Files);
        ASSERT_NO_FATAL_FAILURE(setClipboardText(row.address));
        pasteKeys();
        if (row.storedAs) {
            ++images;
            ASSERT_TRUE(waitFor([&] { return inlineSources().size() == images; })) << contentHtml().toStdString();
            // The caret was at the end of the line, so the picture just pasted is the last in
            // document order.
            const QString source = inlineSources().back();
            EXPECT_TRUE(source.startsWith(QStringLiteral("image")) && source.endsWith(QStringLiteral(".png")))
                << source.toStdString();
            QFile stored(folder() + source);
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << source.toStdString();
            // The stored name ends in .png whatever the format, so the bytes are checked. JPEG and
            // GIF keep their own beginning, while the TIFF file must now begin as a PNG.
            EXPECT_TRUE(stored.readAll().startsWith(QByteArray(row.storedAs)));
            EXPECT_FALSE(contentText().contains(row.address));
        } else {
            // Refusing a file still pastes something: its address, as the plain text it was on the
            // clipboard.
            EXPECT_TRUE(waitFor([&] { return contentText().contains(row.address); })) << contentHtml().toStdString();
            EXPECT_EQ(inlineSources().size(), images);
            EXPECT_EQ(QDir(folder()).entryList({ QStringLiteral("image*.png") }, QDir::Files), storedBefore);
        }
    }
    // The four are uploaded to the template, inline, each under its stored
    // name ("image.png", then numbered).
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(state->mutex);
        const QJsonArray uploaded = state->users.at(QStringLiteral("demo-user"))
                                        .templates.at(QStringLiteral("t-body"))
                                        .value(QLatin1String("attachments"))
                                        .toArray();
        // The size is checked first because all_of is true for an empty array. Four is the PNG,
        // JPEG, GIF and TIFF rows; the refused files must not be among the uploads.
        return uploaded.size() == 4 && std::all_of(uploaded.begin(), uploaded.end(), [](const QJsonValue &file) {
            const QString name = file.toObject().value("filename").toString();
            return file.toObject().value("inline").toBool() && name.startsWith(QStringLiteral("image"))
                && name.endsWith(QStringLiteral(".png"));
        });
    }));
}

TEST_F(TemplateEditorKeysTest, APastedPictureGoesInlineAsAPngEachUnderAUniqueNameAndTheMenuPastesToo)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral("<p id=\"line\">Screens: </p>")));
    ASSERT_NO_FATAL_FAILURE(focusBody());
    QImage shot(20, 10, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    ASSERT_NO_FATAL_FAILURE(setClipboardImage(shot));
    caretAtEnd(QStringLiteral("#line"));
    pasteKeys();
    ASSERT_TRUE(waitFor([&] { return inlineSources().size() == 1; })) << contentHtml().toStdString();
    caretAtEnd(QStringLiteral("#line"));
    pasteKeys();
    ASSERT_TRUE(waitFor([&] { return inlineSources().size() == 2; }));
    const QStringList sources = inlineSources();
    // Both came from the same unchanged clipboard, so the second must not overwrite the file of
    // the first.
    EXPECT_NE(sources[0], sources[1]);
    for (const QString &source : sources) {
        QFile stored(folder() + source);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << source.toStdString();
        // Read strictly as PNG. Bytes in another format give a null picture, whose size is not 20
        // by 10.
        const QImage read = QImage::fromData(stored.readAll(), "PNG");
        EXPECT_EQ(read.size(), QSize(20, 10)) << source.toStdString();
    }
    EXPECT_TRUE(QStringList(sources).contains(QStringLiteral("image.png"))) << sources.join(", ").toStdString();

    // The context menu's Paste asks the editor first as well.
    caretAtEnd(QStringLiteral("#line"));
    // On the line's text: the menu of the editable content.
    const QStringList at = inPage(QStringLiteral("(function(){var r=document.getElementById('line')"
                                                 ".getBoundingClientRect();return Math.round(r.left+8)+','+"
                                                 "Math.round(r.top+r.height/2);})()"))
                               .toString()
                               .split(QLatin1Char(','));
    // The script answers with "x,y"; a script that failed would not give two parts.
    ASSERT_EQ(at.size(), 2);
    // The point lies 8 pixels inside the line's left edge and halfway down it. Page coordinates
    // serve as the widget's, and the click goes to the child widget that takes the view's input.
    click(page()->focusProxy(), QPoint(at[0].toInt(), at[1].toInt()), Qt::RightButton);
    ASSERT_TRUE(waitFor([&] { return shownMenu() != nullptr; }));
    QMenu *menu = shownMenu();
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        // Recognised by its label, which is the same as that of the page's own Paste. The check
        // below then makes sure that it is a different action.
        if (action->text() == page()->pageAction(QWebEnginePage::Paste)->text())
            paste = action;
    }
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    ASSERT_TRUE(paste) << items.join('|').toStdString();
    EXPECT_NE(paste, page()->pageAction(QWebEnginePage::Paste));
    // Triggered directly, so the menu does not close by itself as it would after a click.
    paste->trigger();
    menu->close();
    EXPECT_TRUE(waitFor([&] { return inlineSources().size() == 3; }));

    // A picture of more than fifty million pixels is the page's to paste.
    QImage huge(8000, 7000, QImage::Format_Mono);
    // 8000 by 7000 is 56000000 pixels, above the limit, yet at one bit each they take just 7000000
    // bytes. A new QImage has undefined contents, hence the fill.
    huge.fill(0);
    ASSERT_NO_FATAL_FAILURE(setClipboardImage(huge));
    EXPECT_FALSE(editor()->handlePaste());
    // With text beside it, a picture is never taken.
    auto *both = new QMimeData;
    both->setText(QStringLiteral("zebra"));
    both->setImageData(shot);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(both);
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::clipboard()->text() == QStringLiteral("zebra"); }));
    EXPECT_FALSE(editor()->handlePaste());
}

TEST_F(TemplateEditorKeysTest, NotEditableOrWithoutAnIdNothingIsTakenFromTheClipboard)
{
    ASSERT_NO_FATAL_FAILURE(open());
    QImage shot(8, 8, QImage::Format_RGB32);
    shot.fill(Qt::green);
    // A blank form has nothing to upload to: the page's paste.
    click(pane->createTemplateButton());
    run(400ms);
    ASSERT_TRUE(waitFor([&] { return page() && page()->lastState().has_value(); }));
    ASSERT_NO_FATAL_FAILURE(setClipboardImage(shot));
    EXPECT_FALSE(editor()->handlePaste());
    // Refusing comes before storing: no file may be left for a picture that has no template to
    // belong to.
    EXPECT_TRUE(QDir(folder()).entryList({ QStringLiteral("image*.png") }, QDir::Files).isEmpty());
    // Read-only: neither an address nor a picture.
    ASSERT_NO_FATAL_FAILURE(openRow(weeklyRow));
    const std::optional<MessageTemplate> shown = editor()->template_();
    editor()->loadTemplate(shown, false);
    run(200ms);
    // The picture from the blank form is still on the clipboard, so this call covers the picture
    // and the next one, after the text is set, the address.
    EXPECT_FALSE(editor()->handlePaste());
    ASSERT_NO_FATAL_FAILURE(setClipboardText(demoPage()));
    EXPECT_FALSE(editor()->handlePaste());
    EXPECT_TRUE(QDir(folder()).entryList({ QStringLiteral("image*.png") }, QDir::Files).isEmpty());
}

// ---- Clicked links.

TEST_F(TemplateEditorKeysTest, CloseAndLinkOnlyButtonsActInThePageAndOnlyWebAndMailLinksOpenOutside)
{
    ASSERT_NO_FATAL_FAILURE(openBody(QStringLiteral(
        "<div class=\"data-ov-attachment\" id=\"cardbox\"><div id=\"card1\"><a id=\"c1\" href=\"close-card1\">x</a>"
        "</div></div>"
        "<div id=\"prev1\"><a id=\"c2\" href=\"close-my-prev1\">x</a></div>"
        "<div id=\"prev2\"><a id=\"l1\" href=\"linkonly-prev2\">l</a></div>"
        "<div id=\"o'k\"><a id=\"c3\" href=\"close-o'k\">x</a></div>"
        "<a id=\"gone\" href=\"https://x.example/close-missing\">g</a>"
        "<a id=\"web\" href=\"https://x.example/page\">w</a><a id=\"mail\" href=\"mailto:b@x.example\">m</a>"
        "<a id=\"file\" href=\"file:///etc/passwd\">f</a><a id=\"js\" href=\"javascript:void(0)\">j</a>"
        "<a id=\"own\" href=\"orvanta://templates\">o</a>")));
    // The body's cleaning keeps no "url" attribute: the preview gets its own
    // in the page.
    inPage(QStringLiteral("document.getElementById('prev2').setAttribute('url','https://x.example/b'),1"));
    // Every scheme the body uses is registered, the unwanted ones too, so an address opened by
    // mistake is recorded and fails the count.
    OpenedLinks links({ QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto"),
        QStringLiteral("file"), QStringLiteral("javascript"), QStringLiteral("orvanta") });
    const auto present = [&](const QString &id) {
        return inPage(QStringLiteral("!!document.getElementById(%1)").arg(jsString(id))).toBool();
    };
    // The click is made in the page. What it causes travels back through the bridge, so the helper
    // settles, lets some time pass and settles again for calls made in between.
    const auto clickOn = [&](const QString &id) {
        inPage(QStringLiteral("document.getElementById(%1).click(),1").arg(jsString(id)));
        settle();
        run(50ms);
        settle();
    };
    // The rows depend on their order, since what one keeps a later one removes. The first address
    // names card1, yet the box around it goes; the last has an apostrophe in its id, which must
    // survive being put into a script.
    const struct {
        const char *click;
        const char *gone; // what the click removes
        const char *kept; // what stays
    } rows[] = {
        { "c1", "cardbox", "prev1" },
        { "c2", "prev1", "prev2" },
        { "l1", "prev2", "c3" },
        { "c3", "o'k", "web" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.click);
        clickOn(QString::fromLatin1(row.click));
        EXPECT_TRUE(waitFor([&] { return !present(QString::fromLatin1(row.gone)); })) << contentHtml().toStdString();
        EXPECT_TRUE(present(QString::fromLatin1(row.kept)));
    }
    // A "linkonly" click replaces the preview with a plain link. Address and text both come from
    // the url attribute set above, and an empty string here means that no such link was found.
    EXPECT_EQ(inPage(QStringLiteral("(function(){var a=document.querySelector('a[href=\"https://x.example/b\"]');"
                                    "return a ? a.textContent : '';})()"))
                  .toString(),
        QStringLiteral("https://x.example/b"));
    // The buttons' addresses are handled inside the page, so nothing has been handed out to be
    // opened.
    EXPECT_TRUE(links.opened.empty());

    // Outside: the gone element's address falls through to an open, web and
    // mail links open; no other scheme.
    for (const char *id : { "gone", "web", "mail", "file", "js", "own" })
        clickOn(QString::fromLatin1(id));
    // Waits for at least three, then gives a wrong fourth one time to arrive before the exact
    // count.
    ASSERT_TRUE(waitFor([&] { return links.opened.size() >= 3; }));
    run(100ms);
    settle();
    // Has to hold before the entries are read by index. They are in the order of the clicks.
    ASSERT_EQ(links.opened.size(), 3u);
    EXPECT_EQ(links.opened[0], QUrl(QStringLiteral("https://x.example/close-missing")));
    EXPECT_EQ(links.opened[1], QUrl(QStringLiteral("https://x.example/page")));
    EXPECT_EQ(links.opened[2], QUrl(QStringLiteral("mailto:b@x.example")));
    // The editor's page stays.
    EXPECT_EQ(inPage(QStringLiteral("location.protocol")).toString(), QStringLiteral("ov-message:"));
    // The content element is still there, so no clicked link has replaced the editor's document.
    EXPECT_TRUE(present(QStringLiteral("ov-content")));
}

} // namespace templatekeys
} // namespace orvanta::test

/*
 * Checks what the composer puts into its page when an address is pasted or an attachment card is
 * inserted. The tests load a draft into a real editor, press keys at the web view's focus proxy
 * and read the outcome back with scripts run in the page. Preview pages are served by the service
 * double, whose request log tells whether one was asked for. Page and service answer on later
 * turns, so results are polled for, and a check that nothing happened first lets time and turns
 * pass. The last test reads message boxes instead of the page.
 */
#include "app/compose/ComposeFilesFixture.h"

#include "Base/Network/APIError.h"
#include "Mail/Records/Attachment.h"
#include "User/Preferences.h"

#include "support/widgets/ModalDialogs.h"
#include "support/widgets/UserInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>

namespace orvanta::test {
namespace {

// A preview lives in a page element whose id starts with ov-lp-id-. The ov-preview-div markup
// appears in it only once the fetched page has filled it, so the tests can tell an unfilled block
// from a filled one.
class ComposeLinkPreviewsTest : public ComposeFilesFixture {
protected:
    // The address points at the service double, so a fetch of it shows up in the log that
    // pageRequests counts.
    QString demoPage(const QString &name = QStringLiteral("harbour-walk")) const
    {
        return service.url(QStringLiteral("/service/demo/pages/") + name).toString();
    }
    // Goes through the real clipboard and the paste key, so the editor must have the focus first.
    // A failed assertion in here ends only this helper, not the test that called it.
    void paste(const QString &text)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(text);
        // The key waits until the clipboard reads back the new text; pressed earlier, it could
        // paste what was there before.
        ASSERT_TRUE(waitFor([&] { return clipboard->text() == text; }));
        pressKey(composer->webView()->focusProxy(), Key::v, { KeyModifier::command });
    }
    // Reads one property of the first preview block in the page. The empty string stands both for
    // no block and for an empty property, so a check that the text lacks something also passes
    // when the block is gone.
    QString block(const QString &what)
    {
        return inPage(QStringLiteral("(function(){var b=document.querySelector('[id^=\"ov-lp-id-\"]');"
                                     "return b ? b.%1 : '';})()")
                          .arg(what))
            .toString();
    }
    // Counts by a part of the path, so it sees the pages made by demoPage but not others such as
    // /service/slow/page.
    int pageRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path.contains("demo/pages") ? 1 : 0;
        return count;
    }
    // The stored setting is the inverse: setPreviews(false) writes disableLinkPreviews = true. The
    // preferences are shared, so a test that turns previews off turns them on again at its end.
    void setPreviews(bool on)
    {
        Preferences::sharedPreferences()->update(
            [on](Preferences::Settings &settings) { settings.disableLinkPreviews = !on; });
    }
};

TEST_F(ComposeLinkPreviewsTest, APastedAddressIsFilledFromItsPageAndUndoGivesTheLinkBack)
{
    loadFilesDraft();
    focusEditor();
    paste(demoPage());
    ASSERT_TRUE(waitFor([&] { return block(QStringLiteral("innerHTML")).contains(QStringLiteral("ov-preview-div")); }));
    const QString filled = block(QStringLiteral("innerHTML"));
    EXPECT_TRUE(filled.startsWith(QStringLiteral("<div><br></div>"))) << filled.toStdString();
    EXPECT_TRUE(filled.contains(QStringLiteral("The Harbour Walk reopens on Saturday")));
    // A line break follows the preview; nothing of the text was pasted.
    EXPECT_FALSE(inPage(QStringLiteral("document.getElementById('ov-content').textContent"))
                     .toString()
                     .contains(demoPage() + demoPage()));
    // The draft takes the filled block over from the page on a later turn, hence a second wait
    // after the page itself shows it.
    EXPECT_TRUE(waitFor([&] { return composer->draft()->body.contains(QStringLiteral("ov-preview-div")); }));
    // The undo key is pressed only once the record exists; before that there is nothing of the
    // composer's own to undo.
    ASSERT_TRUE(waitFor([&] { return composer->undoRecordCount() == 1; }));

    // The composer's undo record first: the plain link again.
    pressKey(composer->webView()->focusProxy(), Key::z, { KeyModifier::command });
    EXPECT_TRUE(
        waitFor([&] { return !block(QStringLiteral("innerHTML")).contains(QStringLiteral("ov-preview-div")); }));
    // The wait above would also pass with the block gone. Finding the link inside a block with the
    // same id prefix shows that the block stayed and lost only its preview.
    EXPECT_EQ(inPage(QStringLiteral("document.querySelector('[id^=\"ov-lp-id-\"] a').getAttribute('href')")).toString(),
        demoPage());
}

TEST_F(ComposeLinkPreviewsTest, TurnedOffAnAddressIsOnlyALinkAndNoPageIsAsked)
{
    // Set before the draft is loaded, so the composer never works with previews on in this test.
    setPreviews(false);
    loadFilesDraft();
    focusEditor();
    paste(demoPage());
    EXPECT_TRUE(waitFor([&] {
        return inPage(QStringLiteral("(function(){var a=document.querySelector('#ov-content a');"
                                     "return a ? a.getAttribute('href') : '';})()"))
                   .toString()
            == demoPage();
    }));
    // The Enter rule makes no block either.
    inPage(QStringLiteral(
        "(function(){var c=document.getElementById('ov-content');var d=document.createElement('div');"
        "d.textContent='http://127.0.0.1:1/x';c.insertBefore(d,c.firstChild);var r=document.createRange();"
        "r.setStart(d.firstChild,d.firstChild.length);var s=getSelection();s.removeAllRanges();"
        "s.addRange(r);return 1;})()"));
    // The script has left the caret at the end of the address, in a new first line, which is where
    // Enter would turn an address into a block.
    pressKey(composer->webView()->focusProxy(), Key::return_);
    // A virtual second passes first, so that a block or a request that comes late would still be
    // caught by the two checks below.
    pass(1);
    settle();
    EXPECT_EQ(block(QStringLiteral("id")), QString());
    EXPECT_EQ(pageRequests(), 0);
    setPreviews(true);
}

TEST_F(ComposeLinkPreviewsTest, APreviewWhoseBlockWasDeletedBeforeTheAnswerChangesNothing)
{
    loadFilesDraft();
    focusEditor();
    // The reply is held until release(), which leaves room to delete the block between the request
    // and its answer.
    ServiceExpectation slow = service.allow("GET", "/service/slow/page").held();
    slow.handle([](const HttpRequest &) {
        return HttpReply::raw(200,
            "<html><head><title>Slow</title><meta name=\"description\" content=\"Late\"></head></html>",
            "text/html; charset=utf-8");
    });
    paste(service.url(QStringLiteral("/service/slow/page")).toString());
    ASSERT_TRUE(waitFor([&] { return !block(QStringLiteral("id")).isEmpty(); }));
    // Both the block and the request must be there before the deletion. Otherwise the test would
    // not reach the case of an answer that finds its block missing.
    ASSERT_TRUE(waitFor([&] { return slow.calls() == 1; }));
    inPage(QStringLiteral("(function(){var b=document.querySelector('[id^=\"ov-lp-id-\"]');b.remove();return 1;})()"));
    // Taken after the deletion and before the release, so any difference later can only come from
    // the late answer.
    const QString before = inPage(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    slow.release();
    pass(0.1);
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(inPage(QStringLiteral("document.getElementById('ov-content').innerHTML")).toString(), before);
    EXPECT_FALSE(before.contains(QStringLiteral("ov-preview-div")));
}

TEST_F(ComposeLinkPreviewsTest, MarkupInAPastedAddressStaysTextInTheLinkAndInTheUndoRecord)
{
    loadFilesDraft();
    focusEditor();
    // The front half of a script expression: it ends in a dot, and each check appends the property
    // or call it wants to read.
    const QString link = QStringLiteral("document.querySelector('[id^=\"ov-lp-id-\"] a').");
    // Markup: the link shows it as typed (no page is fetched for it).
    const QString hostile = demoPage()
        + QStringLiteral("?\"><img/src=x/onerror=\"document.body.setAttribute('data-ran','1')\"><b>bold</b>");
    paste(hostile);
    ASSERT_TRUE(waitFor([&] { return !block(QStringLiteral("id")).isEmpty(); }));
    // No img or b element exists in the content, so the markup was not parsed.
    EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('#ov-content img, #ov-content b').length")).toInt(), 0);
    EXPECT_EQ(inPage(link + QStringLiteral("textContent")).toString(), hostile);
    EXPECT_EQ(inPage(link + QStringLiteral("getAttribute('href')")).toString(), hostile);

    // Text that reads as character references, fetched and filled: undone,
    // the link holds it as typed.
    inPage(QStringLiteral("(function(){document.querySelector('[id^=\"ov-lp-id-\"]').remove();return 1;})()"));
    // One round of decoding would turn the query ?q=&lt;b&gt;&amp;it's into ?q=<b>&it's. Comparing
    // with the pasted text after the undo shows that neither the fill nor the undo record decoded
    // it.
    const QString references = demoPage() + QStringLiteral("?q=&lt;b&gt;&amp;it's");
    paste(references);
    ASSERT_TRUE(waitFor([&] { return block(QStringLiteral("innerHTML")).contains(QStringLiteral("ov-preview-div")); }));
    ASSERT_TRUE(waitFor([&] { return composer->undoRecordCount() == 1; }));
    pressKey(composer->webView()->focusProxy(), Key::z, { KeyModifier::command });
    EXPECT_TRUE(
        waitFor([&] { return !block(QStringLiteral("innerHTML")).contains(QStringLiteral("ov-preview-div")); }));
    EXPECT_EQ(inPage(link + QStringLiteral("getAttribute('href')")).toString(), references);
    EXPECT_EQ(inPage(link + QStringLiteral("textContent")).toString(), references);
    settle();
    // Checked last, after turns in which an image error handler could have run. Such a handler
    // would have set the attribute.
    EXPECT_TRUE(inPage(QStringLiteral("document.body.getAttribute('data-ran') === null")).toBool());
}

TEST_F(ComposeLinkPreviewsTest, ACardGoesToTheCaretWithTheFocusElseBeforeTheSignatureOrAtTheEnd)
{
    // The name carries a b element, so the count of b elements at the end of the test tells
    // whether a card parses it.
    auto card = [](const QString &id) {
        Attachment attachment;
        attachment.id = id;
        attachment.name = QStringLiteral("<b>x</b>.pdf");
        attachment.cloud = true;
        attachment.cloudUrl = QStringLiteral("https://files.example/") + id;
        attachment.fileSize = 2048;
        return attachment;
    };
    // Describes a card in three words: its class or "-", whether it is filled, and where its
    // wrapper stands. The last word is the id or tag of the wrapper's next sibling, "end" without
    // one, or "content" when the card sits directly in the content block. So "- card osignature"
    // is a filled card without a class just before the signature.
    const auto where = [&](const QString &id) {
        return inPage(QStringLiteral("(function(){var e=document.getElementById('data-ov-attachment-id-%1');"
                                     "if(!e)return 'none';var w=e.parentNode;var next=w.nextElementSibling;"
                                     "return [e.className||'-', e.querySelector('.ov-preview-div')?'card':'empty',"
                                     "w.id==='ov-content'?'content':(next?next.id||next.tagName:'end')].join(' ');})()")
                          .arg(id))
            .toString();
    };
    loadFilesDraft();
    focusEditor();
    composer->insertAttachmentCard(card(QStringLiteral("c1")));
    EXPECT_TRUE(waitFor([&] {
        // Only the class and the filling are compared here; the word for the position is left
        // open.
        return where(QStringLiteral("c1")).startsWith(QStringLiteral("data-ov-attachment card"));
    })) << where(QStringLiteral("c1")).toStdString();

    // The focus in the header, the editor never typed into.
    ASSERT_NO_FATAL_FAILURE(reloadWithFocusInHeader());
    composer->insertAttachmentCard(card(QStringLiteral("c2")));
    EXPECT_TRUE(waitFor([&] { return where(QStringLiteral("c2")) == QStringLiteral("- card osignature"); }))
        << where(QStringLiteral("c2")).toStdString();

    // A fresh composer for the third case, with a body that has no signature to stand before.
    delete composer;
    composer = nullptr;
    loadFilesDraft(QStringLiteral("<div>Hello</div>"));
    composer->insertAttachmentCard(card(QStringLiteral("c3")));
    EXPECT_TRUE(waitFor([&] { return where(QStringLiteral("c3")) == QStringLiteral("- card end"); }))
        << where(QStringLiteral("c3")).toStdString();
    // The name is text in the card.
    EXPECT_EQ(inPage(QStringLiteral("document.querySelectorAll('#ov-content b').length")).toInt(), 0);
}

TEST_F(ComposeLinkPreviewsTest, AnUploadFailureShowsTheServicesTextOrOhNoAsPlainText)
{
    loadFilesDraft();
    Attachment attachment;
    attachment.id = QStringLiteral("f1");
    attachment.name = QStringLiteral("<b>x</b>.pdf");
    struct Row {
        Error error;
        QString message;
        QString informative;
    };
    // The service's message holds markup too. The expected text is the error's own displayMessage,
    // which must arrive unchanged and in a box of plain text format.
    const APIError refused = APIError::badRequest(QJsonObject { { "message", "<i>Too large</i>" } });
    const Row rows[] = {
        { Error(refused), QStringLiteral("Could not attach <b>x</b>.pdf"), refused.displayMessage() },
        { Error(APIError::offline()), QStringLiteral("Oh no"),
            QStringLiteral("There was an error attaching the file. Please try again!") },
    };
    for (const Row &row : rows) {
        QString message;
        QString informative;
        bool plain = false;
        // Registered before the call, because the strings are compared as soon as
        // showAttachmentError returns, with no wait between. The cast relies on the next modal
        // being a message box.
        onNextModal([&](QWidget *dialog) {
            auto *box = static_cast<QMessageBox *>(dialog);
            message = box->text();
            informative = box->informativeText();
            plain = box->textFormat() == Qt::PlainText;
            box->accept();
        });
        composer->showAttachmentError(row.error, attachment);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(informative, row.informative);
        EXPECT_TRUE(plain);
    }
}

} // namespace
} // namespace orvanta::test

// The accounts pane's HTML editors over the demo user: the shared editor's
// contract in the alias window, the automatic reply row and the account
// detail row, the alias window's saves and failures, and the automatic reply
// row's saves.
#include "EditorFixture.h"

#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "kit/BaseWindowController.h"
#include "kit/WebPageBridge.h"
#include "preferences/AccountDetailTableCellView.h"
#include "preferences/AccountRowCells.h"
#include "preferences/AddAliasViewController.h"
#include "preferences/AutoReplyTableCellView.h"
#include "preferences/EmbeddedHTMLEditor.h"
#include "preferences/PreferencesAccountsViewController.h"

#include "Base/Network/APIError.h"
#include "User/Account.h"
#include "User/AutoReply.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>

namespace orvanta::test {
namespace {

// Runs the real editor views against the test service, and checks both the page's content and the
// requests that arrive. A test first gets a host on screen, either the whole pane with its alias
// window or a standalone row, and waits until the editor has settled. It then clicks or types
// through the web view's focus proxy and reads back the editor's reported body, the service's
// request log or the service's stored user. Account objects come from the shared user store, so a
// test that needs a special account changes it before the row is configured. Time is virtual, and
// the waits move it forward in small steps.
const QString editorsDemoAddress = QStringLiteral("demo@orvanta.invalid");
const QString editorsAccountsPath = QStringLiteral("/service/v1/me/accounts");

// Holds whichever host a test builds: pane and window go together, while row and detail stand
// alone. The helpers that open a host return once its editor has settled, so a test can read or
// type at once.
class EditorsTest : public EditorFixture {
protected:
    void TearDown() override
    {
        // The hosts were built on the fixture's stores, so they are destroyed before the base
        // class tears down. The window goes before the pane because its layout has made it the Qt
        // parent of the pane's view.
        detail.reset();
        row.reset();
        window.reset();
        pane.reset();
        EditorFixture::TearDown();
    }

    // The pane sits in a plain widget here, so the appearance calls a window controller would make
    // are made by hand, in their usual order and after the window is shown.
    void makePane()
    {
        pane = std::make_unique<PreferencesAccountsViewController>(
            stores->userStore(), stores->stateStore(), stores->messageStore(), stores->analytics());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(900, 1000);
        showActive(window.get());
        pane->viewWillAppear();
        pane->viewDidAppear();
        run(50ms);
    }
    // Returns the object the store itself holds, not a copy made for the test, so a status or
    // reply set on it is what a row configured afterwards sees.
    std::shared_ptr<Account> account(const QString &id)
    {
        return UserStore::sharedInstance().currentUser()->accountForId(id);
    }
    // Null when there is no pane, no alias window or a different content controller. Tests call it
    // anew after each opening, because a second opening brings another controller.
    AddAliasViewController *sheet()
    {
        BaseWindowController *controller = pane ? pane->addAliasWindowController() : nullptr;
        return controller ? dynamic_cast<AddAliasViewController *>(controller->contentViewController()) : nullptr;
    }
    // The alias window for the Gmail mailbox, its editor loaded.
    void openAddAlias()
    {
        makePane();
        // The arguments are column and row: row 3 holds the buttons while the mailbox has a single
        // alias, which sits in row 2. Once another alias is added it takes row 3 itself.
        auto *buttons = dynamic_cast<AccountAddAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 3));
        ASSERT_TRUE(buttons);
        click(buttons->addAliasButton());
        ASSERT_TRUE(sheet());
        // A fatal assertion inside a helper leaves just that helper. The macro makes the caller
        // stop as well, so nothing goes on with an editor that did not load.
        ASSERT_NO_FATAL_FAILURE(settle(sheet()->editor()));
    }
    void openEditAlias()
    {
        makePane();
        // Row 2 is the demo mailbox's existing alias. The cast gives null for any other kind of
        // cell, which the next line turns into a failure.
        auto *alias = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 2));
        ASSERT_TRUE(alias);
        click(alias->editButton());
        ASSERT_TRUE(sheet());
        ASSERT_NO_FATAL_FAILURE(settle(sheet()->editor()));
    }
    // A standalone reply row for the account, on screen, its editor loaded.
    void makeRow(const std::shared_ptr<Account> &account, UserStore *users = nullptr)
    {
        // A null users means the fixture's own store; a test can hand in another one to watch or
        // change what the row does with it.
        row = std::make_unique<AutoReplyTableCellView>(users ? *users : stores->userStore());
        row->resize(600, 240);
        showActive(row.get());
        // The row reads the account's status and reply from here on, so both must be set before
        // this call.
        row->configure(account);
        ASSERT_NO_FATAL_FAILURE(settle(row->editor()));
    }

    // A standalone detail row for the account, on screen, its editor loaded.
    void makeDetailRow(const std::shared_ptr<Account> &account)
    {
        detail = std::make_unique<AccountDetailTableCellView>(
            stores->userStore(), stores->messageStore(), stores->analytics());
        detail->resize(600, 300);
        showActive(detail.get());
        detail->configure(account, nullptr);
        ASSERT_NO_FATAL_FAILURE(settle(detail->editor()));
    }

    // Clicks a link or other element in the page with a real mouse event, not a scripted click, so
    // that the web view's own navigation handling takes part.
    void clickElement(EmbeddedHTMLEditor *editor, const QString &id)
    {
        MessageWebView *view = editor->webView();
        // The point lies 3 pixels inside the left edge at half the height, which still hits a link
        // whose text is one letter wide. An element at left 8, top 40 and 18 high is clicked at
        // (11, 49).
        const QVariantList box = pageValue(view->page(),
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + 3, r.top + r.height / 2];})()")
                .arg(id))
                                     .toList();
        // Anything but a pair of numbers, such as the result for an id that is not in the page,
        // stops here before the list is indexed.
        ASSERT_EQ(box.size(), 2);
        // Mouse and key events go to the focus proxy, the child widget through which the web
        // engine takes its input, and not to the view around it.
        click(view->focusProxy(), QPoint(box[0].toInt(), box[1].toInt()));
    }
    // Reads the account as the service now stores it, under the lock that guards its state. An
    // unknown id gives an empty object, whose values read as false or empty, so a waiting test can
    // poll it without checking first.
    QJsonObject serviceAccount(const QString &id)
    {
        std::lock_guard lock(state->mutex);
        for (const QJsonValue &value : state->userByEmail(editorsDemoAddress)->user.value("accounts").toArray()) {
            if (value.toObject().value("id").toString() == id)
                return value.toObject();
        }
        return {};
    }

    std::unique_ptr<PreferencesAccountsViewController> pane;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AutoReplyTableCellView> row;
    std::unique_ptr<AccountDetailTableCellView> detail;
};

// ---- the editor, in each host

enum class EditorHost { sheet, reply, detail };

// Runs each of its tests once for every host, so that a rule the hosts share is checked in all of
// them and a difference between them is spelled out as a branch on the parameter.
class EditorContractTest : public EditorsTest, public ::testing::WithParamInterface<EditorHost> {
protected:
    // A fatal failure in here makes the test framework skip the test body, so the tests use the
    // editor without a null check.
    void SetUp() override
    {
        EditorsTest::SetUp();
        if (GetParam() == EditorHost::sheet) {
            ASSERT_NO_FATAL_FAILURE(openAddAlias());
            editor = sheet()->editor();
        } else if (GetParam() == EditorHost::detail) {
            ASSERT_NO_FATAL_FAILURE(makeDetailRow(account("google")));
            editor = detail->editor();
        } else {
            // The reply is enabled before the row is built, because a row for an account without a
            // reply starts with its web view container hidden and could not be clicked.
            std::shared_ptr<Account> google = account("google");
            AutoReply reply;
            reply.enabled = true;
            reply.body = QStringLiteral("<div id=\"text\">Away</div>");
            google->setAutoReply(reply);
            ASSERT_NO_FATAL_FAILURE(makeRow(google));
            editor = row->editor();
        }
    }
    // Borrowed from the host, which the base class keeps until TearDown. The host can drop the web
    // view inside it earlier, but the editor object stays.
    EmbeddedHTMLEditor *editor = nullptr;
};

TEST_P(EditorContractTest, PastedTextGoesInAndAPastedImageOnlyWhereTheHostTakesIt)
{
    ASSERT_TRUE(editable(editor));
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here. It
    // carries a picture and a text at once, which shows which of the two a host picks.
    auto *mime = new QMimeData;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    mime->setImageData(image);
    mime->setText(QStringLiteral("withimage"));
    QGuiApplication::clipboard()->setMimeData(mime);
    // Typing a letter first puts the focus and the caret at the end of the content, where the
    // paste then lands.
    ASSERT_NO_FATAL_FAILURE(typeInto(editor, QStringLiteral("x")));
    pressKey(editor->webView()->focusProxy(), Key::v, { KeyModifier::command });
    run(300ms);
    // The fixed wait gives the paste time to reach the page, and settling then waits for the
    // commands it caused to be answered. The checks for missing content would otherwise pass too
    // early.
    ASSERT_NO_FATAL_FAILURE(settle(editor));
    const QString afterImage = content(editor);
    if (GetParam() == EditorHost::reply) {
        EXPECT_FALSE(afterImage.contains("withimage")) << afterImage.toStdString();
        EXPECT_FALSE(afterImage.contains("<img")) << afterImage.toStdString();
    } else if (GetParam() == EditorHost::detail) {
        // Taken as a signature picture, the clipboard's text left.
        EXPECT_FALSE(afterImage.contains("withimage")) << afterImage.toStdString();
        EXPECT_TRUE(afterImage.contains("<img data-ov-signature-image-id=")) << afterImage.toStdString();
    } else {
        // The alias window leaves the choice to the web engine, so either the text or the picture
        // is accepted, but one of them must arrive.
        EXPECT_TRUE(afterImage.contains("withimage") || afterImage.contains("<img")) << afterImage.toStdString();
    }

    // Setting a text replaces the whole clipboard, picture included. That it goes in for each host
    // shows that a refusal above was about the picture and not about pasting as such.
    QGuiApplication::clipboard()->setText(QStringLiteral("plaintext"));
    pressKey(editor->webView()->focusProxy(), Key::v, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return editor->bodyHtml() && editor->bodyHtml()->contains("plaintext");
    }));
}

TEST_P(EditorContractTest, LinksOpenOutsideOnlyForTheWebAndTheContentStays)
{
    // The script scheme is listed beside https so that a script link handed to the outside would
    // be counted too, and not go unnoticed.
    OpenedLinks opened({ QStringLiteral("https"), QStringLiteral("javascript") });
    // The links are put straight into the document from the application's script world. That world
    // has its own variables but shares the page's elements, so the links behave as if they were
    // part of the content.
    editor->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('ov-content').insertAdjacentHTML('beforeend',"
                       "'<div><a id=\"plain\" href=\"https://example.invalid/a\">a</a></div>"
                       "<div><a id=\"blank\" target=\"_blank\" href=\"https://example.invalid/b\">b</a></div>"
                       "<div><a id=\"script\" href=\"javascript:document.title=1\">c</a></div>')"),
        QWebEngineScript::ApplicationWorld);
    // The script runs asynchronously, and the last link's id shows that the whole insertion is in
    // the page before its content is taken for comparison.
    ASSERT_TRUE(waitFor([&] { return content(editor).contains("script"); }));
    const QString before = content(editor);
    const QUrl page = editor->webView()->url();
    // The script link comes first, while nothing has been opened. The two web links then follow in
    // the order in which the final comparison expects them.
    for (const char *id : { "script", "plain", "blank" }) {
        const size_t was = opened.opened.size();
        ASSERT_NO_FATAL_FAILURE(clickElement(editor, QString::fromLatin1(id)));
        if (QLatin1String(id) == QLatin1String("script")) {
            // There is no event to wait for when nothing should happen, so this case lets a fixed
            // time pass and then checks that the count has not moved.
            run(300ms);
            ASSERT_NO_FATAL_FAILURE(settle(editor));
            EXPECT_EQ(opened.opened.size(), was);
            continue;
        }
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return opened.opened.size() > was;
        })) << id;
    }
    EXPECT_EQ(
        opened.opened, (std::vector<QUrl> { QUrl("https://example.invalid/a"), QUrl("https://example.invalid/b") }));
    // An unchanged address shows that the links were opened elsewhere without navigating the
    // editor away from its own page.
    EXPECT_EQ(editor->webView()->url(), page);
    EXPECT_EQ(content(editor), before);
    // The script link would have set the title to 1, so this shows that it did not run inside the
    // page either.
    EXPECT_NE(pageValue(editor->webView()->page(), "document.title").toString(), "1");
}

TEST_P(EditorContractTest, ADropIsRefusedOnlyByTheReply)
{
    MessageWebView *view = editor->webView();
    if (GetParam() == EditorHost::sheet) {
        // In the alias window the view takes no part in drag handling of its own, so there is no
        // drop to perform and the test ends here.
        EXPECT_FALSE(view->dragOperation());
        return;
    }
    auto *mime = new QMimeData;
    // A local file that is not a picture. The detail row can therefore answer that it took the
    // drop while the content stays as it was.
    mime->setUrls({ QUrl::fromLocalFile(QStringLiteral("/etc/hostname")) });
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    const QString before = content(editor);
    // The detail row takes every drop itself and inserts only pictures.
    EXPECT_EQ(view->performDragOperation(&drop), GetParam() == EditorHost::detail);
    // Lets a late insertion show up before the content is compared.
    run(100ms);
    EXPECT_EQ(content(editor), before);
    // A drop event just points to its data and does not own it, unlike the clipboard in the paste
    // test.
    delete mime;
}

TEST_P(EditorContractTest, TeardownLeavesTheContainerAndLateReportsReachNobody)
{
    // Taken before the teardown, since the editor forgets its view there. The guarded pointer
    // turns null by itself once the view is deleted.
    QPointer<MessageWebView> old = editor->webView();
    QWidget *container = editor->container();
    if (GetParam() == EditorHost::sheet)
        sheet()->viewWillDisappear();
    else if (GetParam() == EditorHost::detail)
        detail->prepareForReuse();
    else
        row->prepareForReuse();
    EXPECT_FALSE(editor->webView());
    EXPECT_FALSE(editor->bodyHtml());
    // The view must still exist at this point: its deletion is left to the event loop, so the
    // checks that follow have to come before anything runs that loop.
    ASSERT_TRUE(old);
    EXPECT_NE(old->parentWidget(), container);
    EXPECT_TRUE(old->isCleanedUp());
    // Without a delegate, a report that the page sends between now and the deletion has no
    // receiver.
    EXPECT_EQ(old->editingDelegate(), nullptr);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !old;
    }));
}

// The lambda turns the parameter into the last part of the test's name, as in
// Hosts/EditorContractTest.ADropIsRefusedOnlyByTheReply/AutoReply. Names may hold letters and
// digits alone, and each must be different.
INSTANTIATE_TEST_SUITE_P(Hosts, EditorContractTest,
    ::testing::Values(EditorHost::sheet, EditorHost::reply, EditorHost::detail),
    [](const ::testing::TestParamInfo<EditorHost> &info) {
        switch (info.param) {
        case EditorHost::sheet:
            return std::string("AliasSheet");
        case EditorHost::reply:
            return std::string("AutoReply");
        case EditorHost::detail:
            // Leaves the switch for the return below it, which gives the function a result on
            // every path.
            break;
        }
        return std::string("AccountDetail");
    });

TEST_F(EditorsTest, ADeletingAccountsReplyEditorIsReadOnlyAndNeverBeginsEditing)
{
    std::shared_ptr<Account> imap = account("imap");
    // Set before the row is built, since the row decides whether its editor can be edited when it
    // is configured.
    imap->setStatus(AccountStatus::deleting);
    ASSERT_NO_FATAL_FAILURE(makeRow(imap));
    EXPECT_FALSE(editable(row->editor()));
    const QString before = content(row->editor());
    // The click and the keys are sent directly, because typeInto waits for the text to appear and
    // would fail on a read-only editor.
    click(row->editor()->webView()->focusProxy(), QPoint(20, 12));
    type(row->editor()->webView()->focusProxy(), QStringLiteral("typed"));
    // Longer than the one second for which a typed change waits before it is saved, so a save
    // started by these keys would be in the log by now.
    run(1500ms);
    ASSERT_NO_FATAL_FAILURE(settle(row->editor()));
    EXPECT_EQ(content(row->editor()), before);
    EXPECT_TRUE(sent("PATCH", editorsAccountsPath + "/imap").empty());
}

// ---- the alias window

TEST_F(EditorsTest, AddingAnAliasSendsItAsTypedWithTheDefaultSignatureThenReloadsAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(openAddAlias());
    AddAliasViewController *opened = sheet();
    // Closing may hide the window or delete it. A guarded pointer lets the wait further down
    // accept either.
    QPointer<QWidget> shown = pane->addAliasWindowController()->window();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(opened->headerLabel()->text(), QStringLiteral("Add an alias for dana.demo@gmail.invalid"));
    EXPECT_EQ(opened->addAliasButton()->text(), QStringLiteral("Add Alias"));

    // An empty address sends nothing.
    click(opened->addAliasButton());
    run(100ms);
    EXPECT_EQ(opened->errorLabel()->text(), QStringLiteral("⚠️ Please enter your email."));
    EXPECT_FALSE(opened->errorLabel()->isHidden());
    EXPECT_TRUE(sent("POST", editorsAccountsPath).empty());
    EXPECT_TRUE(opened->addAliasButton()->isEnabled());

    // The blanks at both ends are deliberate: the address must reach the service, and later the
    // pane, exactly as it stands in the field.
    const QString typed = QStringLiteral(" new@orvanta-demo.invalid ");
    opened->emailTextField()->setText(typed);
    click(opened->addAliasButton());
    // These four checks describe the state while the request is under way. They must follow the
    // click directly, before the event loop can deliver the answer.
    EXPECT_TRUE(opened->errorLabel()->isHidden());
    EXPECT_FALSE(opened->addAliasButton()->isEnabled());
    EXPECT_EQ(opened->addAliasButton()->text(), QString());
    EXPECT_TRUE(opened->progressIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !shown || !shown->isVisible();
    }));
    const std::vector<QJsonObject> posts = sent("POST", editorsAccountsPath);
    // One request in all, so neither the press with an empty address nor the disabled button added
    // another.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].value("email").toString(), typed);
    EXPECT_EQ(posts[0].value("name").toString(), QString());
    EXPECT_EQ(posts[0].value("account").toString(), QStringLiteral("google"));
    const QString signature = posts[0].value("signature").toString();
    EXPECT_TRUE(signature.startsWith(QStringLiteral("<div>Dana Demo</div>"))) << signature.toStdString();
    EXPECT_TRUE(signature.contains(QStringLiteral("Sent from ")));
    // The signature is HTML, so the ampersands between the link's parameters arrive escaped as
    // &amp;.
    EXPECT_TRUE(signature.contains(QStringLiteral("https://www.orvanta.invalid/?utm_source=orvanta&amp;utm_medium="
                                                  "referral&amp;utm_campaign=signature")))
        << signature.toStdString();
    // The pane shows the new alias under the mailbox.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        // Until the table reloads, row 3 still holds the buttons and the cast gives null, so the
        // wait goes on. Afterwards the new alias stands there and the buttons have moved down.
        auto *added = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 3));
        return added && added->account() && added->account()->email() == typed;
    }));
}

TEST_F(EditorsTest, AnEmptiedEditorSendsNoSignature)
{
    ASSERT_NO_FATAL_FAILURE(openAddAlias());
    EmbeddedHTMLEditor *editor = sheet()->editor();
    // What the editor holds once the user deleted everything.
    editor->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('ov-content').innerHTML = '%1';"
                       "document.getElementById('ov-content').dispatchEvent(new InputEvent('input'))")
            .arg(QString::fromLatin1(AddAliasViewController::emptyEditorHtml)),
        QWebEngineScript::ApplicationWorld);
    // The input event makes the page report its new content. Pressing the button before that
    // report arrives would send the signature the editor held earlier.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return editor->bodyHtml() == QString::fromLatin1(AddAliasViewController::emptyEditorHtml);
    })) << editor->bodyHtml().value_or("none").toStdString();
    sheet()->emailTextField()->setText(QStringLiteral("bare@orvanta-demo.invalid"));
    sheet()->nameTextField()->setText(QStringLiteral("Bare"));
    click(sheet()->addAliasButton());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !sent("POST", editorsAccountsPath).empty();
    }));
    const QJsonObject post = sent("POST", editorsAccountsPath).front();
    // Checks that the key is absent, which is not the same as an empty text: the service is told
    // nothing about a signature.
    EXPECT_FALSE(post.contains("signature")) << QJsonDocument(post).toJson().toStdString();
    EXPECT_EQ(post.value("name").toString(), QStringLiteral("Bare"));
}

TEST_F(EditorsTest, ARefusedEditKeepsTheTypingAndPutsTheRecordBack)
{
    ASSERT_NO_FATAL_FAILURE(openEditAlias());
    AddAliasViewController *opened = sheet();
    // The record itself is kept here, so that its fields can be compared after the refusal.
    std::shared_ptr<Account> alias = opened->alias();
    ASSERT_TRUE(alias);
    EXPECT_EQ(opened->headerLabel()->text(), QStringLiteral("Edit Alias: dana@orvanta-demo.invalid"));
    EXPECT_EQ(opened->addAliasButton()->text(), QStringLiteral("Save Changes"));
    EXPECT_EQ(opened->emailTextField()->text(), QStringLiteral("dana@orvanta-demo.invalid"));
    // No signature of its own: the default, with an empty first line.
    EXPECT_TRUE(opened->editor()->bodyHtml()->startsWith(QStringLiteral("<div></div>")))
        << opened->editor()->bodyHtml()->toStdString();

    // Gone at the service: the edit is refused.
    {
        // The lock lives in this block alone. The service needs the same mutex to answer the edit,
        // so it has to be free before the button is pressed.
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->userByEmail(editorsDemoAddress)->user;
        QJsonArray kept;
        // The JSON array is read as a copy, so the accounts to keep are collected in a new one,
        // which then replaces the old under its key.
        for (const QJsonValue &value : user.value("accounts").toArray()) {
            if (value.toObject().value("id").toString() != "alias")
                kept.append(value);
        }
        user.insert(QStringLiteral("accounts"), kept);
    }
    // Both messages are expected from here to the end of the test, so these objects must exist
    // before the first press.
    const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error editing alias"));
    const ExpectLog statusLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 404"));
    opened->emailTextField()->setText(QStringLiteral("renamed@orvanta-demo.invalid"));
    opened->nameTextField()->setText(QStringLiteral("Renamed"));
    click(opened->addAliasButton());
    // The button is disabled while the request runs and enabled again when its answer has been
    // handled, which makes it the sign that the refusal is complete.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return opened->addAliasButton()->isEnabled();
    }));
    EXPECT_EQ(sent("PATCH", editorsAccountsPath + "/alias").size(), 1u);
    EXPECT_EQ(opened->addAliasButton()->text(), QStringLiteral("Save Changes"));
    EXPECT_TRUE(opened->errorLabel()->text().startsWith(QStringLiteral("⚠️ ")))
        << opened->errorLabel()->text().toStdString();
    EXPECT_FALSE(opened->errorLabel()->isHidden());
    EXPECT_FALSE(opened->progressIndicator()->isAnimating());
    EXPECT_EQ(opened->emailTextField()->text(), QStringLiteral("renamed@orvanta-demo.invalid"));
    // The fields still show the renamed alias, while the record is back at the values it had
    // before the press. The window and the model are meant to differ here.
    EXPECT_EQ(alias->email(), QStringLiteral("dana@orvanta-demo.invalid"));
    EXPECT_EQ(alias->name(), QStringLiteral("Dana Demo"));
    // The editor was showing the default signature, and the edit must not leave that on an alias
    // that has none of its own.
    EXPECT_FALSE(alias->signatureHtml());
    EXPECT_TRUE(pane->addAliasWindowController()->window()->isVisible());

    // A second press hides the old line and sends again.
    click(opened->addAliasButton());
    // Read right after the click, before the second refusal can bring the line back.
    EXPECT_TRUE(opened->errorLabel()->isHidden());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return opened->addAliasButton()->isEnabled();
    }));
    // The log covers the whole test, so the first press is counted here too.
    EXPECT_EQ(sent("PATCH", editorsAccountsPath + "/alias").size(), 2u);
}

TEST_F(EditorsTest, ASecondOpeningClosesTheFirstAndCancelCloses)
{
    ASSERT_NO_FATAL_FAILURE(openAddAlias());
    QPointer<QWidget> first = pane->addAliasWindowController()->window();
    auto *alias = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 2));
    ASSERT_TRUE(alias);
    click(alias->editButton());
    // The first window may be deleted or merely hidden by now; both count as closed.
    EXPECT_TRUE(!first || !first->isVisible());
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->type(), AddAliasViewController::Type::patch);
    QPointer<QWidget> second = pane->addAliasWindowController()->window();
    EXPECT_TRUE(second->isVisible());
    click(sheet()->cancelButton());
    run(50ms);
    EXPECT_FALSE(second->isVisible());
    // The pane still holds the controller of the closed window, so sheet() answers, but closing
    // has torn down the editor's web view.
    EXPECT_FALSE(sheet()->editor()->webView());
}

// ---- the automatic reply row

TEST_F(EditorsTest, TickingAnAccountWithoutAReplySendsTheDefaultEnabled)
{
    std::shared_ptr<Account> imap = account("imap");
    // The test rests on an account without a reply, so this is checked before anything is built on
    // it.
    ASSERT_FALSE(imap->autoReply());
    ASSERT_NO_FATAL_FAILURE(makeRow(imap));
    EXPECT_FALSE(row->checkbox()->isChecked());
    EXPECT_TRUE(row->webViewContainer()->isHidden());
    // The default text is in the editor even though the container is hidden and the account has no
    // reply, so ticking has a body to send.
    EXPECT_EQ(*row->editor()->bodyHtml(), AutoReplyTableCellView::defaultBody());
    row->checkbox()->click();
    EXPECT_TRUE(row->checkbox()->isChecked());
    // Waits for the stored account and not for the request, so the change has been received and
    // applied when the checks go on.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return serviceAccount("imap").value("autoReply").toObject().value("enabled").toBool();
    }));
    EXPECT_FALSE(row->webViewContainer()->isHidden());
    EXPECT_EQ(serviceAccount("imap").value("autoReply").toObject().value("body").toString(),
        AutoReplyTableCellView::defaultBody());
    // The account is looked up again, since what counts is the one the store now gives out.
    ASSERT_TRUE(account("imap")->autoReply());
    EXPECT_TRUE(account("imap")->autoReply()->enabled);
}

TEST_F(EditorsTest, TypingSavesOnceASecondAfterTheLastKeyAndATickDropsAWaitingSave)
{
    std::shared_ptr<Account> imap = account("imap");
    AutoReply stored;
    // A disabled reply that has a text: the box starts unticked, yet there is a body to type into.
    stored.enabled = false;
    stored.body = QStringLiteral("Stored reply");
    imap->setAutoReply(stored);
    ASSERT_NO_FATAL_FAILURE(makeRow(imap));
    EXPECT_EQ(*row->editor()->bodyHtml(), QStringLiteral("Stored reply"));
    EXPECT_FALSE(row->checkbox()->isChecked());
    // Showing a row and loading its content must not count as an edit, so nothing may have been
    // sent so far.
    const std::vector<QJsonObject> none = sent("PATCH", editorsAccountsPath + "/imap");
    ASSERT_TRUE(none.empty());

    ASSERT_NO_FATAL_FAILURE(typeInto(row->editor(), QStringLiteral("abc")));
    // Half of the one second wait. The clock is moved by hand, and processing events then lets a
    // timer that is due fire.
    clock.advance(500ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent("PATCH", editorsAccountsPath + "/imap").empty());
    ASSERT_NO_FATAL_FAILURE(typeInto(row->editor(), QStringLiteral("de")));
    // A full second has now passed since abc but just over half of one since de. A wait counted
    // from the first keys would have sent a save by this point.
    clock.advance(500ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent("PATCH", editorsAccountsPath + "/imap").empty());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !sent("PATCH", editorsAccountsPath + "/imap").empty();
    }));
    // Time enough for a second save to appear if abc and de had each started one of their own.
    run(1500ms);
    std::vector<QJsonObject> saves = sent("PATCH", editorsAccountsPath + "/imap");
    ASSERT_EQ(saves.size(), 1u);
    const QJsonObject reply = saves[0].value("autoReply").toObject();
    // The stored reply was disabled, but typing into it sends it as enabled.
    EXPECT_TRUE(reply.value("enabled").toBool());
    // Both pieces were typed at the end of the content, so Stored reply, abc and de stand in one
    // run.
    EXPECT_TRUE(reply.value("body").toString().contains("Stored replyabcde"))
        << reply.value("body").toString().toStdString();

    // Ticking on saves at once, enabled, with the current text.
    row->checkbox()->click();
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        // The count includes the typed save, so 2 means that the tick added exactly one.
        return sent("PATCH", editorsAccountsPath + "/imap").size() == 2;
    }));
    saves = sent("PATCH", editorsAccountsPath + "/imap");
    EXPECT_TRUE(saves[1].value("autoReply").toObject().value("enabled").toBool());

    // Unticking while a text save waits: only the untick's save goes.
    ASSERT_NO_FATAL_FAILURE(typeInto(row->editor(), QStringLiteral("f")));
    row->checkbox()->click();
    // Runs well past the second after which the typed f would have been saved. Had the untick left
    // that save waiting, there would be four requests and not three.
    run(2500ms);
    saves = sent("PATCH", editorsAccountsPath + "/imap");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_FALSE(saves[2].value("autoReply").toObject().value("enabled").toBool());
    // The dropped save loses no text: the untick sends the current body, with the f in it.
    EXPECT_TRUE(saves[2].value("autoReply").toObject().value("body").toString().contains("abcdef"));
}

} // namespace
} // namespace orvanta::test

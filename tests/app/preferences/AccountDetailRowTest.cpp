// The account detail row in the accounts pane over the demo user: when and
// what it saves (the pause, edits in two controls, the wait for an upload),
// what it shows for each kind of signature and account, which picture
// records it deletes, and the pictures pasted, dropped and refused.
#include "EditorFixture.h"

#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "popovers/TooltipViewController.h"
#include "preferences/AccountDetailTableCellView.h"
#include "preferences/PreferencesAccountTableCellViewDelegate.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesHooks.h"

#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/HtmlDocument.h"
#include "User/Account.h"
#include "User/SignatureImage.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace orvanta::test {
namespace {

// Ends in a slash, so appending an account id gives the path its saves are sent to.
const QString detailRowAccountsPath = QStringLiteral("/service/v1/me/accounts/");
// The demo picture's id in the IMAP account. It serves both as the marker's value in the signature
// and as the file's name in the account's folder.
const QString detailRowLogoId = QStringLiteral("sig-imap-logo");
const QString detailRowInvalidSize = QStringLiteral("Invalid image size");
const QString detailRowInvalidSizeText
    = QStringLiteral("Please choose an image that is less than 250kb to insert into your signature");

// A picture of that colour, as PNG.
QByteArray detailRowPng(const QColor &color, int side = 6)
{
    // Different colours give different bytes, which lets a test tell by content which picture was
    // written. The pixels are filled because a new QImage leaves them undefined.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Bytes that begin as the head says, padded to size.
QByteArray detailRowBytes(const QByteArray &head, qsizetype size)
{
    // A four-byte head with size 64 gets 60 zero bytes. A head longer than size comes back whole,
    // since the padding is held at zero. A head given as a plain string ends at its first zero
    // byte, so one that starts with zeros has to be passed with its length.
    QByteArray bytes = head;
    bytes.append(QByteArray(std::max<qsizetype>(0, size - head.size()), '\0'));
    return bytes;
}

// Nested past the HTML parser's limit, the demo picture and the closing
// words inside.
QString detailRowDeepSignature()
{
    // Three hundred divs around one picture and some text. The picture carries the demo marker, so
    // a reader that gave up partway would miss it and take the picture for removed.
    QString html;
    for (int i = 0; i < 300; ++i)
        html += QStringLiteral("<div>");
    html += QStringLiteral("<img data-ov-signature-image-id=\"sig-imap-logo\" src=\"sig-imap-logo\">Dana at the end");
    for (int i = 0; i < 300; ++i)
        html += QStringLiteral("</div>");
    return html;
}

// A modal's texts as it showed, and how many came.
struct DetailRowShown {
    // Filled in by the callback that answer() installs. The callback keeps a reference, so this
    // has to live until the box has been answered.
    QString message;
    QString informative;
    int count = 0;
};

// Keeps the accounts it is told of, in order, so a test can count the calls and look at what was
// passed. The alias calls are ignored.
class DetailRowDelegate : public PreferencesAccountTableCellViewDelegate {
public:
    void aliasWasRemoved() override { }
    void editAlias(const std::shared_ptr<Account> &) override { }
    void accountUpdated(const std::shared_ptr<Account> &account) override { updated.push_back(account); }

    std::vector<std::shared_ptr<Account>> updated;
};

// Drives the row inside the real accounts pane, with the clock moved by hand to reach the pauses
// before a save. Tests change the signed-in user's account directly, call reshow() to configure
// the row from it, and read what was sent from the service double.
class AccountDetailRowTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The pane's reaction to a save, counted: it asks for the main
        // window's panes once per accountUpdated.
        PreferencesHooks hooks;
        // Answering false says that there are no panes to update, so the hook does nothing beyond
        // counting. It captures the fixture, which is why TearDown clears the hooks.
        hooks.mainWindowHasPanes = [this] {
            ++paneUpdates;
            return false;
        };
        setPreferencesHooks(hooks);
    }
    void TearDown() override
    {
        // The pop-over and the widgets go before the hooks are cleared and before the base fixture
        // takes down the stores they were built with.
        TooltipViewController::popover().close();
        standalone.reset();
        window.reset();
        pane.reset();
        setPreferencesHooks({});
        EditorFixture::TearDown();
    }

    // The pane on screen past its automatic BCC tip, the mailbox of that
    // list row chosen as a user chooses it, the detail row's editor settled
    // when it has one.
    void makePane(int mailbox = 0)
    {
        // The pane takes the fixture's stores, so the base SetUp has to have run.
        pane = std::make_unique<PreferencesAccountsViewController>(
            stores->userStore(), stores->stateStore(), stores->messageStore(), stores->analytics());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(900, 1000);
        showActive(window.get());
        // No window controller hosts the pane here, so the two appearance calls are made by hand,
        // in their usual order.
        pane->viewWillAppear();
        pane->viewDidAppear();
        // Long enough for the tip to come up, so that it can be closed here and does not cover the
        // row during a test.
        run(1100ms);
        TooltipViewController::popover().close();
        if (mailbox != 0) {
            TableView *list = pane->accountListTableView();
            // The row's rectangle is in the list's own coordinates, so the scroll offset is taken
            // off to get a point in the viewport: a centre at 120 in a list scrolled by 40 is
            // clicked at 80.
            click(list->viewport(), list->rectOfRow(mailbox).center() - QPoint(0, list->verticalScrollBar()->value()));
            run(16ms);
            ASSERT_EQ(pane->selectedAccountIndex(), mailbox);
        }
        // The assertions in this helper end the helper alone, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NO_FATAL_FAILURE(reshow());
    }
    // The detail table shown again, as after a change elsewhere: the row
    // configured anew from the account.
    void reshow()
    {
        // A reload may put another cell in the table, so tests take row() again afterwards and do
        // not go on with an older pointer.
        pane->accountDetailTableView()->reloadData();
        run(16ms);
        ASSERT_TRUE(row());
        // An account without a signature has no web view, and so no editor to wait for.
        if (row()->webView())
            ASSERT_NO_FATAL_FAILURE(settle(row()->editor()));
    }
    AccountDetailTableCellView *row() const
    {
        // Null while the table has no such cell in its first row; reshow() asserts on that before
        // anything uses it.
        return dynamic_cast<AccountDetailTableCellView *>(pane->accountDetailTableView()->viewAt(0, 0));
    }
    static std::shared_ptr<Account> account(const QString &id)
    {
        // The live record of the signed-in user, not a copy. Setting a value on it changes what
        // the next reshow() displays.
        return UserStore::sharedInstance().currentUser()->accountForId(id);
    }
    // The path ends in a slash, since a picture's id is appended to it directly. An account
    // without a folder makes value() throw.
    QString folderOf(const QString &id) const { return stores->messageStore().signaturesDirectory(id).value(); }
    QStringList filesOf(const QString &id) const { return QDir(folderOf(id)).entryList(QDir::Files); }

    // The bodies of the saves sent so far, oldest first. Refused ones count too, since they are
    // taken from the requests and not from what the service stored.
    std::vector<QJsonObject> patches(const QString &id) const { return sent("PATCH", detailRowAccountsPath + id); }
    std::vector<QJsonObject> imagePosts(const QString &id) const
    {
        return sent("POST", QStringLiteral("/service/v2/me/accounts/") + id + QStringLiteral("/signatureImages"));
    }
    // The paths of every picture deletion sent.
    QStringList imageDeletes() const
    {
        // Collected across the whole test, so a test that looks at one step remembers the size
        // before it.
        QStringList paths;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "DELETE" && request.path.contains(QStringLiteral("/signatureImages/")))
                paths.append(request.path);
        }
        return paths;
    }
    QStringList trackedNames() const
    {
        QStringList names;
        for (const QJsonObject &body : sent("POST", QStringLiteral("/service/v1/analytics/track")))
            names.append(body.value("name").toString());
        return names;
    }
    // What the service holds, as opposed to what the row or the user's record shows. The lock is
    // needed because the service changes this state while it answers. An unknown id gives an empty
    // object.
    QJsonObject serviceAccount(const QString &id)
    {
        std::lock_guard lock(state->mutex);
        for (const QJsonValue &value :
            state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->user.value("accounts").toArray()) {
            if (value.toObject().value("id").toString() == id)
                return value.toObject();
        }
        return {};
    }

    // The virtual clock moved on with its work run, then the events.
    void advance(std::chrono::milliseconds by)
    {
        // Moves time by an exact amount, so a test can stand just before a deadline and then just
        // after it, as with 390 ms and then 20 ms.
        clock.advance(by);
        QCoreApplication::processEvents();
    }
    // Until the mailbox's saves number count, the clock standing still.
    bool patchesReach(const QString &id, size_t count)
    {
        // The request travels in real time while the virtual clock rests, so waiting here cannot
        // set off a further timed save. More saves than asked for also pass; tests that need an
        // exact number check it afterwards.
        return waitFor([&] { return patches(id).size() >= count; });
    }
    // A click in the field, then the keys at its end, as a user types.
    static void typeIntoField(QLineEdit *field, const QString &text)
    {
        // The click may leave the cursor inside the text, so it is moved to the end without
        // selecting: "Dana Demo" and "!" give "Dana Demo!".
        click(field);
        field->end(false);
        type(field, text);
    }
    static int markers(EmbeddedHTMLEditor *editor)
    {
        // Counts the marked elements in the page as it is now, which may be ahead of the body the
        // editor last reported.
        return pageValue(editor->webView()->page(),
            QStringLiteral("document.querySelectorAll('#ov-content [data-ov-signature-image-id]').length"))
            .toInt();
    }
    static QStringList markerIds(EmbeddedHTMLEditor *editor)
    {
        // The ids in document order, which lets the drop test match them with the files. A
        // NodeList has no map of its own, so the array's is borrowed.
        return pageValue(editor->webView()->page(),
            QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#ov-content "
                           "[data-ov-signature-image-id]'), function (e) { return "
                           "e.getAttribute('data-ov-signature-image-id'); })"))
            .toStringList();
    }
    void answer(const QString &button, DetailRowShown &shown)
    {
        // Has to be called before the step that raises the box: a modal box holds that step until
        // it is answered. The button's name must match the box's, which is "Ok" for a refused
        // picture and "OK" for a failed save.
        answerNextMessageBox(button, [&shown](QMessageBox *box) {
            shown.message = box->text();
            shown.informative = box->informativeText();
            ++shown.count;
        });
    }

    // Goes up by one each time the pane asks the hook for the main window's panes, which happens
    // once for each save it is told of.
    int paneUpdates = 0;
    std::unique_ptr<PreferencesAccountsViewController> pane;
    std::unique_ptr<QWidget> window;
    // For the test that uses the row without a pane, with its own account record and delegate. It
    // stays null in the others.
    std::unique_ptr<AccountDetailTableCellView> standalone;
};

// ---- the edit pipeline

TEST_F(AccountDetailRowTest, TypingTheNameSavesOnceASecondAfterTheLastKey)
{
    // The default mailbox is the first in the list, the Google one, so no row is clicked.
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    EXPECT_EQ(detail->emailLabel()->fullText(), QStringLiteral("dana.demo@gmail.invalid"));
    EXPECT_EQ(detail->nameTextField()->text(), QStringLiteral("Dana Demo"));
    click(detail->nameTextField());
    detail->nameTextField()->end(false);
    // Each key comes 600 ms after the one before, so 1800 ms pass in this loop without a save.
    // Were the pause counted from the first key, the save would fall due during the second round.
    for (const QChar key : QStringLiteral("xyz")) {
        type(detail->nameTextField(), QString(key));
        advance(600ms);
        EXPECT_TRUE(patches("google").empty()) << "a key restarts the second";
    }
    // The last key is 600 ms old by now. This step brings it to 990 ms, with nothing sent, and the
    // next to 1010 ms, when the save goes out.
    advance(390ms);
    EXPECT_TRUE(patches("google").empty());
    advance(20ms);
    ASSERT_TRUE(patchesReach("google", 1));
    // Three more seconds, to see that the three keys do not lead to a second save.
    run(3000ms);
    const std::vector<QJsonObject> saves = patches("google");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].value("name").toString(), QStringLiteral("Dana Demoxyz"));
    EXPECT_EQ(serviceAccount("google").value("name").toString(), QStringLiteral("Dana Demoxyz"));
    EXPECT_EQ(account("google")->name(), QStringLiteral("Dana Demoxyz"));
    EXPECT_EQ(paneUpdates, 1);
    // The event belongs to a change of the signature; a change of name alone must not record it.
    EXPECT_FALSE(trackedNames().contains(QStringLiteral("Updated Signature")));
}

// Makes two edits half a second apart in different controls and expects a single save that holds
// both, so the second edit must restart the pause without losing the first.
TEST_F(AccountDetailRowTest, AnEditAndOneInAnotherControlWithinTheSecondGoInOneSave)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    enum class Control { name, description, signature };
    const auto edit = [&](Control control, const QString &text) {
        switch (control) {
        case Control::name:
            typeIntoField(detail->nameTextField(), text);
            break;
        case Control::description:
            typeIntoField(detail->descriptionTextField(), text);
            break;
        case Control::signature:
            typeInto(detail->editor(), text, true);
            break;
        }
    };
    // The fields are typed into at their end, so the saved text must end with the new part. The
    // signature comes back as HTML, where the words sit inside markup.
    const auto sentHolds = [&](const QJsonObject &save, Control control, const QString &text) {
        switch (control) {
        case Control::name:
            return save.value("name").toString().endsWith(text);
        case Control::description:
            return save.value("description").toString().endsWith(text);
        case Control::signature:
            return save.value("signature").toString().contains(text);
        }
        return false;
    };
    // The edits pile up across the cases: the name ends in N1 after the first and in N1N2 after
    // the second. That is why the check looks at the end of the text and not at the whole.
    struct Case {
        const char *name;
        Control first;
        QString firstText;
        Control second;
        QString secondText;
    } cases[] = {
        { "the name, then the description", Control::name, "N1", Control::description, "D1" },
        { "the signature, then the name", Control::signature, "S1", Control::name, "N2" },
        { "the description, then the signature", Control::description, "D2", Control::signature, "S2" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = patches("google").size();
        edit(c.first, c.firstText);
        // With the first edit at 0 and the second at 500 ms, nothing may have gone out at 1490 ms,
        // well past the first edit's own second. The save is due by 1510 ms.
        advance(500ms);
        edit(c.second, c.secondText);
        advance(990ms);
        EXPECT_EQ(patches("google").size(), before);
        advance(20ms);
        ASSERT_TRUE(patchesReach("google", before + 1));
        // Two more seconds would bring out a separate save for the first edit, if one were still
        // pending.
        run(2000ms);
        const std::vector<QJsonObject> saves = patches("google");
        ASSERT_EQ(saves.size(), before + 1) << "one save for both";
        EXPECT_TRUE(sentHolds(saves.back(), c.first, c.firstText));
        EXPECT_TRUE(sentHolds(saves.back(), c.second, c.secondText));
    }
    // What both fields show is what the account and the service hold.
    EXPECT_EQ(account("google")->name(), detail->nameTextField()->text());
    EXPECT_EQ(account("google")->description(), detail->descriptionTextField()->text());
    EXPECT_EQ(serviceAccount("google").value("name").toString(), detail->nameTextField()->text());
    EXPECT_EQ(serviceAccount("google").value("description").toString(), detail->descriptionTextField()->text());
}

// Follows one picture from its insertion to the save: the marker in the page, the file, the upload
// and its record, and then a save held back three seconds beyond the usual pause.
TEST_F(AccountDetailRowTest, AnInsertedPictureSavesFourSecondsLaterAfterItsUploadAndLowersTheFlag)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    const QByteArray png = detailRowPng(Qt::red);
    detail->insertImage(png);
    EXPECT_TRUE(detail->inlineImageUploading());
    // The marker reaches the editor's reported body a little later than the page, and the save
    // takes its signature from what was reported.
    ASSERT_TRUE(waitFor([&] {
        return detail->editor()->bodyHtml() && detail->editor()->bodyHtml()->contains("data-ov-signature-image-id");
    }));

    // The file, its upload, then its record at the service.
    ASSERT_TRUE(waitFor([&] { return imagePosts("google").size() == 1; }));
    const QJsonObject record = imagePosts("google").front();
    const QString id = record.value("id").toString();
    // The id has 24 characters. The record's file name gets the .png ending, while the file in the
    // account's folder bears the bare id, as the check further down opens it.
    EXPECT_EQ(id.size(), 24);
    EXPECT_EQ(record.value("filename").toString(), id + QStringLiteral(".png"));
    EXPECT_FALSE(record.value("cloudFile").toString().isEmpty());
    QStringList order;
    // Parts 2 and 3 of a path are enough to tell the steps apart:
    // "/service/v2/me/accounts/google/signatureImages" gives "v2/me". The record has to come last,
    // because it names the uploaded file in cloudFile.
    for (const HttpRequest &request : service.requests()) {
        if (request.path.contains(QStringLiteral("uploads"))
            || request.path.endsWith(QStringLiteral("signatureImages")))
            order.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.section('/', 2, 3));
    }
    ASSERT_EQ(order.size(), 3) << order.join(", ").toStdString();
    EXPECT_TRUE(order[0].startsWith(QStringLiteral("POST v1/uploads"))) << order[0].toStdString();
    EXPECT_TRUE(order[1].startsWith(QStringLiteral("PUT uploads"))) << order[1].toStdString();
    EXPECT_EQ(order[2], QStringLiteral("POST v2/me")) << order[2].toStdString();
    QFile file(folderOf("google") + id);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);

    // One second of pause and three of waiting.
    advance(3990ms);
    EXPECT_TRUE(patches("google").empty());
    EXPECT_TRUE(detail->inlineImageUploading());
    // This brings the time to 4010 ms after the insertion, past the one second and the three. The
    // flag goes down with that save.
    advance(20ms);
    ASSERT_TRUE(patchesReach("google", 1));
    EXPECT_FALSE(detail->inlineImageUploading());
    const QString signature = patches("google").front().value("signature").toString();
    const QList<HtmlNode> pictures = HtmlDocument(signature).select(QStringLiteral("[data-ov-signature-image-id]"));
    ASSERT_EQ(pictures.size(), 1) << signature.toStdString();
    EXPECT_EQ(pictures[0].attribute("data-ov-signature-image-id"), id);
    // The source must be the id and not a path on this machine, which would mean nothing to
    // another reader and would reveal the folder.
    EXPECT_EQ(pictures[0].attribute("src"), id);
    EXPECT_FALSE(signature.contains(folderOf("google"))) << signature.toStdString();
    // The event is sent on its own and may come after the save, so a miss at first leads to a
    // wait.
    EXPECT_TRUE(trackedNames().contains(QStringLiteral("Updated Signature")) || waitFor([&] {
        run(16ms);
        return trackedNames().contains(QStringLiteral("Updated Signature"));
    }));
}

// A refused picture still raises the uploading flag, so the next edit waits as if an upload were
// running. The save that follows lowers the flag, and the edit after it is back to the ordinary
// pause.
TEST_F(AccountDetailRowTest, AfterARefusedPictureTheNextSaveOfAFieldComesThreeSecondsLater)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    DetailRowShown refused;
    answer(QStringLiteral("Ok"), refused);
    // One byte over the limit. The box is modal and comes up inside this call, so its answer was
    // set up before.
    detail->insertImage(detailRowBytes("\x89PNG", AccountDetailTableCellView::maximumImageBytes + 1));
    EXPECT_EQ(refused.message, detailRowInvalidSize);
    EXPECT_TRUE(detail->inlineImageUploading());

    typeIntoField(detail->nameTextField(), QStringLiteral("!"));
    // The name alone was changed, yet the save comes at one second and three more: still nothing
    // at 3990 ms, and sent by 4010 ms.
    advance(3990ms);
    EXPECT_TRUE(patches("google").empty());
    advance(20ms);
    ASSERT_TRUE(patchesReach("google", 1));
    EXPECT_FALSE(detail->inlineImageUploading());
    EXPECT_EQ(patches("google").front().value("name").toString(), QStringLiteral("Dana Demo!"));

    // The flag is down: the next one comes a second after its key.
    typeIntoField(detail->nameTextField(), QStringLiteral("?"));
    advance(1010ms);
    ASSERT_TRUE(patchesReach("google", 2));
}

// ---- what the row shows

TEST_F(AccountDetailRowTest, TheSignatureDecidesTheEditor)
{
    // Runs the three cases on one pane, so the row also has to drop or make an editor when the
    // signature changes.
    ASSERT_NO_FATAL_FAILURE(makePane());
    // A missing signature and an empty one are different things: nullopt gives no editor, while ""
    // gives an empty one that can be typed into.
    struct Case {
        const char *name;
        std::optional<QString> signature;
        bool editor;
        QString shown;
    } cases[] = {
        { "no signature: no editor", std::nullopt, false, {} },
        { "an empty one: an empty editor", QStringLiteral(""), true, QStringLiteral("") },
        { "one without pictures", QStringLiteral("<div>Dana</div>"), true, QStringLiteral("<div>Dana</div>") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set on the user's record directly, with no edit in the row, so no save is involved.
        account("google")->setSignature(c.signature);
        ASSERT_NO_FATAL_FAILURE(reshow());
        AccountDetailTableCellView *detail = row();
        EXPECT_EQ(detail->webView() != nullptr, c.editor);
        // Looks into the container as well, since a web view left there from the previous case
        // would not show in the row's own pointer.
        EXPECT_EQ(detail->webViewContainer()->findChildren<MessageWebView *>().isEmpty(), !c.editor);
        if (c.editor) {
            EXPECT_EQ(detail->editor()->bodyHtml(), c.shown);
            EXPECT_TRUE(editable(detail->editor()));
        }
    }
}

// Walks the row through the account states, then tries both ways of bringing in a picture while
// the account is being deleted.
TEST_F(AccountDetailRowTest, AnAccountBeingDeletedShowsItsLabelAndTakesNoEdit)
{
    // The demo picture is downloaded in the background. Were it still missing when the folder is
    // listed further down, its arrival would look like a picture the row had written.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folderOf("imap") + detailRowLogoId); }));
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    // Starts with the state that locks the row, so the two after it also show that the fields and
    // the editor open again.
    for (const AccountStatus status : { AccountStatus::deleting, AccountStatus::invalid, AccountStatus::ok }) {
        const bool deleting = status == AccountStatus::deleting;
        SCOPED_TRACE(deleting ? "deleting" : status == AccountStatus::ok ? "ok" : "invalid");
        account("imap")->setStatus(status);
        ASSERT_NO_FATAL_FAILURE(reshow());
        AccountDetailTableCellView *detail = row();
        EXPECT_EQ(detail->removingLabel()->isVisible(), deleting);
        EXPECT_EQ(detail->removingLabel()->text(), QStringLiteral("This account is being removed"));
        EXPECT_EQ(detail->nameTextField()->isEnabled(), !deleting);
        EXPECT_EQ(detail->descriptionTextField()->isEnabled(), !deleting);
        EXPECT_EQ(editable(detail->editor()), !deleting);
    }

    // Read-only: a picture pasted or dropped goes nowhere.
    account("imap")->setStatus(AccountStatus::deleting);
    ASSERT_NO_FATAL_FAILURE(reshow());
    AccountDetailTableCellView *detail = row();
    const QStringList before = filesOf("imap");
    QGuiApplication::clipboard()->setImage(QImage::fromData(detailRowPng(Qt::blue), "PNG"));
    // The keys go to the view's focus proxy, the widget that takes input for the page. The click
    // puts the focus there before the paste.
    click(detail->webView()->focusProxy(), QPoint(20, 12));
    pressKey(detail->webView()->focusProxy(), Key::v, { KeyModifier::command });
    QTemporaryDir folder;
    QFile png(folder.filePath(QStringLiteral("p.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(detailRowPng(Qt::blue));
    // Closed before the drop, so that the bytes are in the file when the row could read it.
    png.close();
    auto *mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(png.fileName()) });
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is reported as handled even though nothing is inserted. The event does not own its
    // data, which is deleted by hand after it.
    EXPECT_TRUE(detail->webView()->performDragOperation(&drop));
    delete mime;
    // Longer than the one-second pause, so a save or an upload started by mistake has time to
    // appear.
    run(1500ms);
    EXPECT_EQ(filesOf("imap"), before);
    EXPECT_TRUE(imagePosts("imap").empty());
    EXPECT_TRUE(patches("imap").empty());
}

// Adds pictures from outside the account's folder and two ways of running a script to the stored
// signature, then asks the page which pictures loaded and whether its title changed.
TEST_F(AccountDetailRowTest, TheDemoPictureShowsFromItsFolderAndNothingOutsideIt)
{
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folderOf("imap") + detailRowLogoId); })) << "downloaded at sign-in";
    // A picture of another account and a file outside every folder, named
    // from the signature; and its scripts.
    QFile outside(QDir::homePath() + QStringLiteral("/outside.png"));
    // A valid picture at a path that exists, so that a width of zero later means the page was kept
    // from it and not that the file was bad.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(detailRowPng(Qt::green));
    outside.close();
    std::shared_ptr<Account> imap = account("imap");
    // Appended before the pane is made, so the row's first page already holds the additions.
    imap->setSignature(imap->signature().value()
        + QStringLiteral("<img id=\"other\" src=\"../google/x.png\"><img id=\"absolute\" src=\"%1\">"
                         "<img id=\"handler\" src=\"missing\" onerror=\"document.title='ran'\">"
                         "<script>document.title='ran'</script>")
              .arg(outside.fileName()));
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    AccountDetailTableCellView *detail = row();
    MessageWebView *view = detail->webView();
    ASSERT_TRUE(view);
    // Gives -1 while the picture is missing or still loading, 0 when it could not be loaded and
    // its real width otherwise, so a finished failure can be told from one still pending.
    const auto width = [&](const QString &selector) {
        return pageValue(view->page(),
            QStringLiteral(
                "(function(){var i=document.querySelector(\"%1\");return i&&i.complete?i.naturalWidth:-1;})()")
                .arg(selector))
            .toInt();
    };
    // The demo picture must have loaded and the other two must have finished either way. Checking
    // them for zero too early would prove nothing.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return width(QStringLiteral("[data-ov-signature-image-id]")) > 0 && width(QStringLiteral("#other")) >= 0
            && width(QStringLiteral("#absolute")) >= 0;
    }));
    EXPECT_EQ(pageValue(view->page(),
                  QStringLiteral("document.querySelector('[data-ov-signature-image-id]').getAttribute('src')"))
                  .toString(),
        detailRowLogoId);
    EXPECT_EQ(width(QStringLiteral("#other")), 0);
    EXPECT_EQ(width(QStringLiteral("#absolute")), 0);
    // Both the error handler and the script element would set the title to "ran". The handler does
    // get its occasion, since its picture does not exist.
    EXPECT_NE(pageValue(view->page(), QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
    EXPECT_TRUE(imageDeletes().isEmpty());
}

// Showing a row compares the account's picture records with the markers in its signature and
// deletes the records that are no longer held. The cases set out when a record must be left alone.
TEST_F(AccountDetailRowTest, ShowingASignatureDeletesTheRecordsOfPicturesItNoLongerHolds)
{
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    std::shared_ptr<Account> imap = account("imap");
    const QList<SignatureImage> demoImages = imap->signatureImages();
    ASSERT_EQ(demoImages.size(), 1);
    QList<SignatureImage> withHostile = demoImages;
    // Ids with quotes and brackets, which would break out of a quoted attribute selector, or with
    // dots and slashes, which would climb out of a path. They join the demo record to make four
    // records.
    for (const QString &id : { QStringLiteral("a'] , [x='"), QStringLiteral("../../x"), QStringLiteral("b\"c") }) {
        SignatureImage hostile(QStringLiteral("imap"));
        hostile.id = id;
        withHostile.append(hostile);
    }
    // The marker counts on any element and at any depth, not just on an img. With unusual ids or a
    // text that cannot be read whole, nothing is deleted. In the last case the marker is gone, and
    // of the four records just the demo one is deleted.
    struct Case {
        const char *name;
        QString signature;
        QList<SignatureImage> images;
        QStringList deleted;
    } cases[] = {
        { "its marker present", imap->signature().value(), demoImages, {} },
        { "its marker on another element, deep inside",
            QStringLiteral("<p><span><b data-ov-signature-image-id=\"sig-imap-logo\">x</b></span></p>"), demoImages,
            {} },
        { "ids that are no plain identifiers are never looked for",
            QStringLiteral("<img data-ov-signature-image-id=\"sig-imap-logo\" src=\"sig-imap-logo\">"), withHostile,
            {} },
        { "text the parser cannot read whole", detailRowDeepSignature(), withHostile, {} },
        { "its marker gone", QStringLiteral("<div>No picture</div>"), withHostile,
            { QStringLiteral("/service/v2/me/accounts/imap/signatureImages/sig-imap-logo") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        imap->setSignature(c.signature);
        imap->setSignatureImages(c.images);
        // Deletions add up over the cases, so each case looks at those that came after this point.
        const qsizetype before = imageDeletes().size();
        ASSERT_NO_FATAL_FAILURE(reshow());
        if (!c.deleted.isEmpty())
            ASSERT_TRUE(waitFor([&] { return imageDeletes().size() >= before + c.deleted.size(); }));
        // Gives an unwanted deletion time to arrive. In the cases that expect none, nothing else
        // would wait for it.
        run(300ms);
        EXPECT_EQ(imageDeletes().mid(before), c.deleted);
        EXPECT_EQ(imap->signatureImages().size(), c.images.size()) << "the list stays as it was";
    }
    // The service has dropped its record after the last case, while the account's own list above
    // still has all of its entries.
    EXPECT_TRUE(serviceAccount("imap").value("signatureImages").toArray().isEmpty());
}

// ---- what a save sends

TEST_F(AccountDetailRowTest, ASavedSignatureIsTheParsersBodyWithImageIdsAsSources)
{
    // The file has to be there before the row shows, so that the page is built with the picture
    // available.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folderOf("imap") + detailRowLogoId); }));
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    AccountDetailTableCellView *detail = row();
    ASSERT_TRUE(detail->editor()->bodyHtml()->contains(QStringLiteral("src=\"sig-imap-logo\"")))
        << "the page names the file by its name";
    // Typing changes the page, which makes the save take the editor's content instead of the
    // stored text.
    ASSERT_NO_FATAL_FAILURE(typeInto(detail->editor(), QStringLiteral("Typed")));
    run(1100ms);
    ASSERT_TRUE(patchesReach("imap", 1));
    const QString signature = patches("imap").front().value("signature").toString();
    // Parsing the saved text and writing it out again must give the same text; this would fail if
    // the page's own HTML had been sent unprocessed and differed in form.
    EXPECT_EQ(HtmlDocument(signature).body().innerHtml(), signature) << "as the parser writes it";
    EXPECT_TRUE(signature.contains(QStringLiteral("Typed")));
    const QList<HtmlNode> pictures = HtmlDocument(signature).select(QStringLiteral("img"));
    ASSERT_EQ(pictures.size(), 1) << signature.toStdString();
    EXPECT_EQ(pictures[0].attribute("data-ov-signature-image-id"), detailRowLogoId);
    // The id stands in both attributes, so a reader can find the picture from the source alone.
    // The other attributes, such as the alternative text, come through unchanged.
    EXPECT_EQ(pictures[0].attribute("src"), detailRowLogoId);
    EXPECT_EQ(pictures[0].attribute("alt"), QStringLiteral("Orvanta Demo"));
    EXPECT_FALSE(signature.contains(QDir::homePath()));
    EXPECT_EQ(account("imap")->signature(), signature);
    // The signature still holds its marker after the save, so its record must stay at the service.
    EXPECT_TRUE(imageDeletes().isEmpty());
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return trackedNames().contains(QStringLiteral("Updated Signature"));
    }));
}

// For a text nested beyond the parser's limit, rewriting would cut off the inner part. The test
// checks the display, a save from a field and a save from the editor, and each must carry the
// whole text.
TEST_F(AccountDetailRowTest, ASignatureTheParserCannotReadWholeIsShownAndSavedAsItIs)
{
    const QString deep = detailRowDeepSignature();
    // Set before the pane is made, so the row never shows the demo signature in this test.
    account("imap")->setSignature(deep);
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    AccountDetailTableCellView *detail = row();
    ASSERT_TRUE(detail->webView());
    EXPECT_EQ(detail->editor()->bodyHtml(), deep);

    // A field's save sends the stored text untouched.
    typeIntoField(detail->nameTextField(), QStringLiteral("!"));
    run(1100ms);
    ASSERT_TRUE(patchesReach("imap", 1));
    EXPECT_EQ(patches("imap").back().value("signature").toString(), deep);

    // The editor's: what the page holds, as it is.
    ASSERT_NO_FATAL_FAILURE(typeInto(detail->editor(), QStringLiteral("Typed")));
    run(1100ms);
    ASSERT_TRUE(patchesReach("imap", 2));
    const QString sent = patches("imap").back().value("signature").toString();
    // Compared with the page's own body and not with a parsed form, since the parser's result
    // would lack what lies too deep.
    EXPECT_EQ(sent, *detail->editor()->bodyHtml());
    EXPECT_TRUE(sent.contains(QStringLiteral("Typed")) && sent.contains(QStringLiteral("Dana at the end")));
    // Even unparsed, the picture is named by its id, because the page holds it that way; no path
    // of this machine has to be taken out.
    EXPECT_TRUE(sent.contains(QStringLiteral("src=\"sig-imap-logo\"")));
    EXPECT_FALSE(sent.contains(QDir::homePath()));
    // The marker lies too deep to be found, which must not be read as a picture that was removed.
    EXPECT_TRUE(imageDeletes().isEmpty());
}

// Calls the save by hand in the short time after a reload when the new page has not yet reported
// its content. The save then falls back on the stored signature and still counts as a signature
// change.
TEST_F(AccountDetailRowTest, TheSignaturesUsageEventIsRecordedEvenWhenNoContentWasRead)
{
    ASSERT_NO_FATAL_FAILURE(makePane(1));
    const QString stored = account("imap")->signature().value();
    pane->accountDetailTableView()->reloadData();
    // Makes the cell at once without waiting for the page. A call to reshow() would let the editor
    // settle and close the gap this test needs.
    pane->accountDetailTableView()->layoutSubtreeIfNeeded();
    AccountDetailTableCellView *detail = row();
    ASSERT_TRUE(detail && detail->webView());
    ASSERT_FALSE(detail->editor()->bodyHtml()) << "the new page has not reported yet";
    // The web view is passed as the control that changed, which is what makes this a save of the
    // signature.
    detail->handleSave(detail->webView());
    ASSERT_TRUE(patchesReach("imap", 1));
    EXPECT_EQ(patches("imap").front().value("signature").toString(), stored);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return trackedNames().contains(QStringLiteral("Updated Signature"));
    }));
}

// Refuses one save, then makes an edit in another field. The alert must come once, the edit must
// stay in place, and the next save must carry both changes.
TEST_F(AccountDetailRowTest, AFailedSaveAlertsOnceAndTheNextEditSavesAgain)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    // Answers the coming save with a 500. The save after it succeeds, so the double has gone back
    // to its usual answer by then.
    service.expect("PATCH", detailRowAccountsPath + QStringLiteral("google")).reply(500, "{}");
    DetailRowShown failed;
    {
        // Both log lines are expected within this block, which therefore lasts until the alert has
        // been seen.
        const ExpectLog failedLog(QStringLiteral("orvanta.system"), QStringLiteral("Error updating account"));
        const ExpectLog statusLog(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 500"));
        answer(QStringLiteral("OK"), failed);
        typeIntoField(detail->nameTextField(), QStringLiteral(" Failed"));
        advance(1010ms);
        ASSERT_TRUE(waitFor([&] { return failed.count > 0; }));
    }
    EXPECT_EQ(failed.message, QStringLiteral("Error Updating Account"));
    EXPECT_EQ(failed.informative,
        QStringLiteral("Sorry, we had trouble editing your account. Please check your connection and try again!"));
    // Nothing put back: the field and the account keep the edit.
    EXPECT_EQ(detail->nameTextField()->text(), QStringLiteral("Dana Demo Failed"));
    // The account took the new name before the service answered, and a failure does not undo it.
    EXPECT_EQ(account("google")->name(), QStringLiteral("Dana Demo Failed"));
    // The pane hears of successful saves alone; it is told for the first time after the second
    // one.
    EXPECT_EQ(paneUpdates, 0);

    typeIntoField(detail->descriptionTextField(), QStringLiteral("Again"));
    advance(1010ms);
    // Two, because the refused request is counted as well.
    ASSERT_TRUE(patchesReach("google", 2));
    ASSERT_TRUE(waitFor([&] { return paneUpdates == 1; }));
    run(500ms);
    EXPECT_EQ(failed.count, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The name that failed the first time arrives with the description's save, since a save sends
    // the fields together and not just the one edited.
    EXPECT_EQ(serviceAccount("google").value("name").toString(), QStringLiteral("Dana Demo Failed"));
    EXPECT_EQ(serviceAccount("google").value("description").toString(), QStringLiteral("Again"));
}

// Sets up the row outside the pane with a separate record of the same account, so a value in the
// user's record can only have been copied there after a save.
TEST_F(AccountDetailRowTest, EachSaveUpdatesTheSignedInUsersCopyAndTellsTheDelegateOnce)
{
    // The row's own record, not the user's: the copy step is what brings the
    // saved values into the user's.
    const std::shared_ptr<Account> mine = std::make_shared<Account>(account("google")->fullJson());
    DetailRowDelegate delegate;
    standalone = std::make_unique<AccountDetailTableCellView>(
        stores->userStore(), stores->messageStore(), stores->analytics());
    standalone->resize(600, 300);
    showActive(standalone.get());
    standalone->configure(mine, &delegate);
    // The page has to have reported before typing begins, as it does in the pane after reshow().
    ASSERT_NO_FATAL_FAILURE(settle(standalone->editor()));
    EXPECT_EQ(standalone->delegate(), &delegate);

    typeIntoField(standalone->descriptionTextField(), QStringLiteral("Work"));
    advance(1010ms);
    // Waits for the delegate and not for the request: the call comes after the service has
    // answered, when the copy into the user's record can be checked.
    ASSERT_TRUE(waitFor([&] { return delegate.updated.size() == 1; }));
    EXPECT_EQ(account("google")->description(), QStringLiteral("Work"));
    EXPECT_EQ(delegate.updated[0]->id(), QStringLiteral("google"));

    // Emptied: an empty description, not a missing one.
    standalone->descriptionTextField()->selectAll();
    pressKey(standalone->descriptionTextField(), Key::delete_);
    // Falls within the same second as the emptied field, so both changes go out in one save, and
    // the delegate's count rises by one and not two.
    ASSERT_NO_FATAL_FAILURE(typeInto(standalone->editor(), QStringLiteral("Signed"), true));
    advance(1010ms);
    ASSERT_TRUE(waitFor([&] { return delegate.updated.size() == 2; }));
    run(2000ms);
    EXPECT_EQ(delegate.updated.size(), 2u);
    const QJsonObject last = patches("google").back();
    // A missing key would also read as an empty string, so its presence is checked first.
    ASSERT_TRUE(last.contains("description"));
    EXPECT_EQ(last.value("description").toString(), QString());
    EXPECT_EQ(account("google")->description(), QString());
    ASSERT_TRUE(account("google")->signature());
    EXPECT_TRUE(account("google")->signature()->contains(QStringLiteral("Signed")));
    EXPECT_EQ(account("google")->name(), mine->name());
}

// ---- pictures

TEST_F(AccountDetailRowTest, APictureIsTakenUpToItsSizeLimit)
{
    // Both cases run on this pane, the accepted picture before the refused one.
    ASSERT_NO_FATAL_FAILURE(makePane());
    // The limit itself still counts as allowed; a single byte more brings the refusal.
    struct Case {
        const char *name;
        qsizetype size;
        bool inserted;
    } cases[] = {
        { "at the limit", AccountDetailTableCellView::maximumImageBytes, true },
        { "one byte over", AccountDetailTableCellView::maximumImageBytes + 1, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Configures the row from the account again, so the picture of the first case is not in
        // the page when the second expects no markers.
        ASSERT_NO_FATAL_FAILURE(reshow());
        AccountDetailTableCellView *detail = row();
        const QStringList filesBefore = filesOf("google");
        const size_t postsBefore = imagePosts("google").size();
        DetailRowShown refused;
        if (!c.inserted)
            answer(QStringLiteral("Ok"), refused);
        // A PNG's eight opening bytes, then zeros. No picture could be decoded from this, so the
        // size and the opening bytes are what decide.
        detail->insertImage(detailRowBytes("\x89PNG\r\n\x1a\n", c.size));
        ASSERT_NO_FATAL_FAILURE(settle(detail->editor()));
        if (c.inserted) {
            ASSERT_TRUE(waitFor([&] { return imagePosts("google").size() == postsBefore + 1; }));
            EXPECT_EQ(markers(detail->editor()), 1);
            const QString id = imagePosts("google").back().value("id").toString();
            // The file has the full length, so nothing was cut or encoded anew on the way.
            EXPECT_EQ(QFileInfo(folderOf("google") + id).size(), c.size);
        } else {
            EXPECT_EQ(refused.count, 1);
            EXPECT_EQ(refused.message, detailRowInvalidSize);
            EXPECT_EQ(refused.informative, detailRowInvalidSizeText);
            // A refusal must leave no trace: no marker in the page, no file in the folder and,
            // after a short wait, no record at the service.
            EXPECT_EQ(markers(detail->editor()), 0);
            EXPECT_EQ(filesOf("google"), filesBefore);
            run(500ms);
            EXPECT_EQ(imagePosts("google").size(), postsBefore);
        }
    }
}

// Pastes from the clipboard after some typed text, then checks the same id in four places: the
// page, the file, the record and the saved signature.
TEST_F(AccountDetailRowTest, APastedPictureReachesThePageAsItsMarkerAndTheSaveNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    // Seven by five, so that swapped sides or a scaled copy would show in the size.
    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    // Typing first puts the cursor behind "Logo", which fixes where the marker must stand.
    ASSERT_NO_FATAL_FAILURE(typeInto(detail->editor(), QStringLiteral("Logo")));
    pressKey(detail->webView()->focusProxy(), Key::v, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] { return imagePosts("google").size() == 1; }));
    const QString id = imagePosts("google").front().value("id").toString();
    ASSERT_NO_FATAL_FAILURE(settle(detail->editor()));
    EXPECT_TRUE(content(detail->editor())
                    .contains(QStringLiteral("Logo<img data-ov-signature-image-id=\"%1\" src=\"%1\">").arg(id)))
        << content(detail->editor()).toStdString();
    // Its file is a PNG of the picture, which the page shows.
    const QImage written(folderOf("google") + id, "PNG");
    EXPECT_EQ(written.size(), picture.size());
    // The page loads the file on its own time, so its width is asked for until it is that of the
    // picture, 7.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return pageValue(detail->webView()->page(),
                   QStringLiteral("document.querySelector('[data-ov-signature-image-id]').naturalWidth"))
                   .toInt()
            == 7;
    }));

    // Past the four seconds that a save with a new picture takes, counted from the paste.
    run(4500ms);
    ASSERT_TRUE(patchesReach("google", 1));
    const QList<HtmlNode> saved = HtmlDocument(patches("google").back().value("signature").toString())
                                      .select(QStringLiteral("[data-ov-signature-image-id]"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].attribute("data-ov-signature-image-id"), id);
    EXPECT_EQ(saved[0].attribute("src"), id);
}

// Drops files whose name and content agree or disagree. A picture needs both a picture's name and
// a picture's opening bytes, but the two may name different formats.
TEST_F(AccountDetailRowTest, DroppedFilesArePicturesOnlyByNameAndByContent)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    const QString stored = account("google")->signature().value();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes a file and gives its URL. The QFile closes when the lambda returns, so the content is
    // complete before the drop.
    const auto file = [&](const QString &name, const QByteArray &bytes) {
        QFile made(folder.filePath(name));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(bytes);
        return QUrl::fromLocalFile(made.fileName());
    };
    const QByteArray red = detailRowPng(Qt::red);
    const QByteArray blue = detailRowPng(Qt::blue);
    // Just a JPEG's opening bytes and zeros. It is inserted all the same, which shows that the
    // kind is judged by the start of the file.
    const QByteArray jpeg = detailRowBytes("\xFF\xD8\xFF\xE0", 64);
    // The next three have a picture's name without being regular files. Opening a FIFO that has no
    // writer for reading blocks, so a row that tried it would hang here.
    QDir(folder.path()).mkdir(QStringLiteral("folder.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    QFile::link(folder.filePath(QStringLiteral("nowhere")), folder.filePath(QStringLiteral("dangling.png")));
    // Four gigabytes that are never read whole: sparse, a PNG's first byte.
    const QUrl huge = file(QStringLiteral("huge.png"), QByteArray("\x89PNG"));
    // 4 << 30 is 4294967296, more than a 32-bit int holds, hence the qint64.
    ASSERT_TRUE(QFile(huge.toLocalFile()).resize(qint64(4) << 30));

    // Refused means that the size box comes up. The other drops that insert nothing do so without
    // a word.
    struct Case {
        const char *name;
        // Run inside the loop, just before the drop, so that each case writes its files when it
        // needs them.
        std::function<void(QMimeData &)> fill;
        QList<QByteArray> inserted; // the files' contents, in the page's order
        bool refused;
    } cases[] = {
        { "two PNG files, in their order",
            [&](QMimeData &mime) {
                mime.setUrls({ file("a.png", red), file("b.png", blue) });
            },
            { red, blue }, false },
        { "a BMP", [&](QMimeData &mime) { mime.setUrls({ file("c.bmp", detailRowBytes("BM", 64)) }); }, {}, false },
        { "a HEIC",
            [&](QMimeData &mime) {
                // The head starts with zero bytes, so its length of 12 is given: four bytes and
                // the eight letters after them.
                mime.setUrls({ file("d.heic",
                    detailRowBytes(QByteArray("\0\0\0\x18"
                                              "ftypheic",
                                       12),
                        64)) });
            },
            {}, false },
        { "JPEG data named as a PNG", [&](QMimeData &mime) { mime.setUrls({ file("e.png", jpeg) }); }, { jpeg },
            false },
        { "a PDF", [&](QMimeData &mime) { mime.setUrls({ file("f.pdf", detailRowBytes("%PDF-1.4", 64)) }); }, {},
            false },
        { "PNG data named as text", [&](QMimeData &mime) { mime.setUrls({ file("g.txt", red) }); }, {}, false },
        { "a folder, a FIFO and a dangling link named as pictures",
            [&](QMimeData &mime) {
                mime.setUrls({ QUrl::fromLocalFile(folder.filePath(QStringLiteral("folder.png"))),
                    QUrl::fromLocalFile(folder.filePath(QStringLiteral("pipe.png"))),
                    QUrl::fromLocalFile(folder.filePath(QStringLiteral("dangling.png"))) });
            },
            {}, false },
        { "four gigabytes", [&](QMimeData &mime) { mime.setUrls({ huge }); }, {}, true },
        { "a web link", [&](QMimeData &mime) { mime.setUrls({ QUrl("https://example.invalid/p.png") }); }, {}, false },
        { "text", [&](QMimeData &mime) { mime.setText(QStringLiteral("dropped words")); }, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the first signature back, so that the pictures of an earlier case are not counted
        // in this one.
        account("google")->setSignature(stored);
        ASSERT_NO_FATAL_FAILURE(reshow());
        AccountDetailTableCellView *detail = row();
        const QString before = content(detail->editor());
        const size_t postsBefore = imagePosts("google").size();
        DetailRowShown refused;
        if (c.refused)
            answer(QStringLiteral("Ok"), refused);
        QMimeData mime;
        c.fill(mime);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Taken as handled in each case, also when nothing is inserted; the comparison of the
        // content below shows that the page did not act on the drop itself.
        EXPECT_TRUE(detail->webView()->performDragOperation(&drop));
        ASSERT_NO_FATAL_FAILURE(settle(detail->editor()));
        EXPECT_EQ(refused.count, c.refused ? 1 : 0);
        const QStringList ids = markerIds(detail->editor());
        // Checked fatally before the loop, which uses the same index in both lists.
        ASSERT_EQ(ids.size(), c.inserted.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QFile written(folderOf("google") + ids[i]);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // The file holds the dropped bytes as they were, so a picture from a file is not
            // encoded anew, unlike one pasted as an image.
            EXPECT_EQ(written.readAll(), c.inserted[i]) << i;
        }
        if (c.inserted.isEmpty())
            EXPECT_EQ(content(detail->editor()), before) << "nor did the page drop anything";
        // For a drop that inserts nothing this holds at once; otherwise it waits for the records,
        // so that they do not run over into the next case's count.
        ASSERT_TRUE(waitFor([&] { return imagePosts("google").size() == postsBefore + c.inserted.size(); }));
    }
}

// With no signature there is no page to put the marker into. The picture still goes through its
// file, its upload and its record, but the account must not gain a signature by it.
TEST_F(AccountDetailRowTest, WithoutAnEditorAPictureIsStillWrittenAndUploaded)
{
    account("google")->setSignature(std::nullopt);
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    ASSERT_FALSE(detail->webView());
    const QByteArray png = detailRowPng(Qt::magenta);
    detail->insertImage(png);
    ASSERT_TRUE(waitFor([&] { return imagePosts("google").size() == 1; }));
    const QString id = imagePosts("google").front().value("id").toString();
    EXPECT_EQ(imagePosts("google").front().value("filename").toString(), id + QStringLiteral(".png"));
    QFile written(folderOf("google") + id);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);
    // Longer than the four seconds after which a picture would be saved from an editor.
    run(5000ms);
    EXPECT_TRUE(patches("google").empty()) << "nothing changed in a control";
    // Still missing, and not an empty text, which would make the row show an editor the next time.
    EXPECT_FALSE(account("google")->signature());
}

// Makes writing the file fail and checks that the steps after it do not happen, so the signature
// cannot point to a picture that does not exist.
TEST_F(AccountDetailRowTest, APictureThatCannotBeWrittenIsNeitherInsertedNorUploaded)
{
    ASSERT_NO_FATAL_FAILURE(makePane());
    AccountDetailTableCellView *detail = row();
    // A file where the account's folder goes.
    QString blocked = folderOf("google");
    // Takes off the closing slash, so that the path names the folder itself: ".../google/" becomes
    // ".../google".
    blocked.chop(1);
    // Opening a file does not make its parent folders, so they are made first. With a plain file
    // in its place, the account's folder can then not be created.
    QDir().mkpath(QFileInfo(blocked).absolutePath());
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        const ExpectLog folderLog(QStringLiteral("orvanta.system"), QStringLiteral("Failed to create directory"));
        const ExpectLog saveLog(QStringLiteral("orvanta.system"), QStringLiteral("Failed to save attachment"));
        // Both failures are logged within this call, so the two expectations around it can end
        // right after it.
        detail->insertImage(detailRowPng(Qt::yellow));
    }
    ASSERT_NO_FATAL_FAILURE(settle(detail->editor()));
    EXPECT_EQ(markers(detail->editor()), 0);
    // Time for an upload started by mistake to reach the service before the requests are looked
    // at.
    run(1500ms);
    EXPECT_TRUE(imagePosts("google").empty());
    // Looks for the upload as well as the record, since an upload could have begun without ever
    // getting a record.
    const std::vector<HttpRequest> requests = service.requests();
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
        [](const HttpRequest &request) { return request.path.contains(QStringLiteral("uploads")); }));
}

} // namespace
} // namespace orvanta::test

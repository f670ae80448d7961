// The accounts pane's HTML editors over the demo user: the shared editor's
// contract in the alias window and the automatic reply row, the alias
// window's saves and failures, and the automatic reply row's saves.
#include "PreferencesFixture.h"

#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "kit/BaseWindowController.h"
#include "kit/WebPageBridge.h"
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

const QString editorsDemoAddress = QStringLiteral("demo@orvanta.invalid");
const QString editorsAccountsPath = QStringLiteral("/service/v1/me/accounts");

class EditorsTest : public PreferencesTest {
protected:
    void TearDown() override
    {
        row.reset();
        window.reset();
        pane.reset();
        PreferencesTest::TearDown();
    }

    void makePane()
    {
        pane = std::make_unique<PreferencesAccountsViewController>(stores->userStore(), stores->stateStore());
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
    std::shared_ptr<Account> account(const QString &id)
    {
        return UserStore::sharedInstance().currentUser()->accountForId(id);
    }
    AddAliasViewController *sheet()
    {
        BaseWindowController *controller = pane ? pane->addAliasWindowController() : nullptr;
        return controller ? dynamic_cast<AddAliasViewController *>(controller->contentViewController()) : nullptr;
    }
    // The alias window for the Gmail mailbox, its editor loaded.
    void openAddAlias()
    {
        makePane();
        auto *buttons = dynamic_cast<AccountAddAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 3));
        ASSERT_TRUE(buttons);
        click(buttons->addAliasButton());
        ASSERT_TRUE(sheet());
        ASSERT_NO_FATAL_FAILURE(settle(sheet()->editor()));
    }
    void openEditAlias()
    {
        makePane();
        auto *alias = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 2));
        ASSERT_TRUE(alias);
        click(alias->editButton());
        ASSERT_TRUE(sheet());
        ASSERT_NO_FATAL_FAILURE(settle(sheet()->editor()));
    }
    // A standalone reply row for the account, on screen, its editor loaded.
    void makeRow(const std::shared_ptr<Account> &account, UserStore *users = nullptr)
    {
        row = std::make_unique<AutoReplyTableCellView>(users ? *users : stores->userStore());
        row->resize(600, 240);
        showActive(row.get());
        row->configure(account);
        ASSERT_NO_FATAL_FAILURE(settle(row->editor()));
    }

    // Loaded, every command answered and the first content reported.
    void settle(EmbeddedHTMLEditor *editor)
    {
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            MessageWebView *view = editor->webView();
            return view && view->bridge() && view->bridge()->isAttached() && view->bridge()->pendingCount() == 0
                && view->focusProxy() && editor->bodyHtml();
        }, 5s)) << "view " << (editor->webView() != nullptr) << " attached "
                 << (editor->webView() && editor->webView()->bridge() && editor->webView()->bridge()->isAttached())
                 << " pending " << (editor->webView() && editor->webView()->bridge() ? editor->webView()->bridge()->pendingCount() : -1)
                 << " proxy " << (editor->webView() && editor->webView()->focusProxy())
                 << " state " << (editor->webView() ? QJsonDocument(editor->webView()->lastStateJson()).toJson().toStdString() : std::string());
    }
    static QString content(EmbeddedHTMLEditor *editor)
    {
        return pageValue(editor->webView()->page(), QStringLiteral("document.getElementById('ov-content').innerHTML"))
            .toString();
    }
    static bool editable(EmbeddedHTMLEditor *editor)
    {
        return pageValue(editor->webView()->page(), QStringLiteral("document.getElementById('ov-content').isContentEditable"))
            .toBool();
    }
    // Clicks the end of the content and types, waiting for the report.
    void typeInto(EmbeddedHTMLEditor *editor, const QString &text)
    {
        MessageWebView *view = editor->webView();
        pageValue(view->page(),
            QStringLiteral("(function(){var c=document.getElementById('ov-content');c.focus();"
                           "var r=document.createRange();r.selectNodeContents(c);r.collapse(false);"
                           "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        view->setFocus();
        type(view->focusProxy(), text);
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return editor->bodyHtml() && editor->bodyHtml()->contains(text);
        }));
    }
    void clickElement(EmbeddedHTMLEditor *editor, const QString &id)
    {
        MessageWebView *view = editor->webView();
        const QVariantList box = pageValue(view->page(),
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + 3, r.top + r.height / 2];})()")
                .arg(id))
                                     .toList();
        ASSERT_EQ(box.size(), 2);
        click(view->focusProxy(), QPoint(box[0].toInt(), box[1].toInt()));
    }
    std::vector<QJsonObject> sent(const QByteArray &method, const QString &path) const
    {
        std::vector<QJsonObject> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request.json.toObject());
        }
        return found;
    }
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
};

// ---- the editor, in each host

enum class EditorHost { sheet, reply };

class EditorContractTest : public EditorsTest, public ::testing::WithParamInterface<EditorHost> {
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        if (GetParam() == EditorHost::sheet) {
            ASSERT_NO_FATAL_FAILURE(openAddAlias());
            editor = sheet()->editor();
        } else {
            std::shared_ptr<Account> google = account("google");
            AutoReply reply;
            reply.enabled = true;
            reply.body = QStringLiteral("<div id=\"text\">Away</div>");
            google->setAutoReply(reply);
            ASSERT_NO_FATAL_FAILURE(makeRow(google));
            editor = row->editor();
        }
    }
    EmbeddedHTMLEditor *editor = nullptr;
};

TEST_P(EditorContractTest, PastedTextGoesInAndAPastedImageOnlyWhereTheHostTakesIt)
{
    ASSERT_TRUE(editable(editor));
    auto *mime = new QMimeData;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    mime->setImageData(image);
    mime->setText(QStringLiteral("withimage"));
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_NO_FATAL_FAILURE(typeInto(editor, QStringLiteral("x")));
    pressKey(editor->webView()->focusProxy(), Key::v, { KeyModifier::command });
    run(300ms);
    ASSERT_NO_FATAL_FAILURE(settle(editor));
    const QString afterImage = content(editor);
    if (GetParam() == EditorHost::reply) {
        EXPECT_FALSE(afterImage.contains("withimage")) << afterImage.toStdString();
        EXPECT_FALSE(afterImage.contains("<img")) << afterImage.toStdString();
    } else {
        EXPECT_TRUE(afterImage.contains("withimage") || afterImage.contains("<img")) << afterImage.toStdString();
    }

    QGuiApplication::clipboard()->setText(QStringLiteral("plaintext"));
    pressKey(editor->webView()->focusProxy(), Key::v, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return editor->bodyHtml() && editor->bodyHtml()->contains("plaintext");
    }));
}

TEST_P(EditorContractTest, LinksOpenOutsideOnlyForTheWebAndTheContentStays)
{
    OpenedLinks opened({ QStringLiteral("https"), QStringLiteral("javascript") });
    editor->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('ov-content').insertAdjacentHTML('beforeend',"
                       "'<div><a id=\"plain\" href=\"https://example.invalid/a\">a</a></div>"
                       "<div><a id=\"blank\" target=\"_blank\" href=\"https://example.invalid/b\">b</a></div>"
                       "<div><a id=\"script\" href=\"javascript:document.title=1\">c</a></div>')"),
        QWebEngineScript::ApplicationWorld);
    ASSERT_TRUE(waitFor([&] { return content(editor).contains("script"); }));
    const QString before = content(editor);
    const QUrl page = editor->webView()->url();
    for (const char *id : { "script", "plain", "blank" }) {
        const size_t was = opened.opened.size();
        ASSERT_NO_FATAL_FAILURE(clickElement(editor, QString::fromLatin1(id)));
        if (QLatin1String(id) == QLatin1String("script")) {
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
    EXPECT_EQ(opened.opened,
        (std::vector<QUrl> { QUrl("https://example.invalid/a"), QUrl("https://example.invalid/b") }));
    EXPECT_EQ(editor->webView()->url(), page);
    EXPECT_EQ(content(editor), before);
    EXPECT_NE(pageValue(editor->webView()->page(), "document.title").toString(), "1");
}

TEST_P(EditorContractTest, ADropIsRefusedOnlyByTheReply)
{
    MessageWebView *view = editor->webView();
    if (GetParam() == EditorHost::sheet) {
        EXPECT_FALSE(view->dragOperation());
        return;
    }
    auto *mime = new QMimeData;
    mime->setUrls({ QUrl::fromLocalFile(QStringLiteral("/etc/hostname")) });
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    const QString before = content(editor);
    EXPECT_FALSE(view->performDragOperation(&drop));
    run(100ms);
    EXPECT_EQ(content(editor), before);
    delete mime;
}

TEST_P(EditorContractTest, TeardownLeavesTheContainerAndLateReportsReachNobody)
{
    QPointer<MessageWebView> old = editor->webView();
    QWidget *container = editor->container();
    if (GetParam() == EditorHost::sheet)
        sheet()->viewWillDisappear();
    else
        row->prepareForReuse();
    EXPECT_FALSE(editor->webView());
    EXPECT_FALSE(editor->bodyHtml());
    ASSERT_TRUE(old);
    EXPECT_NE(old->parentWidget(), container);
    EXPECT_TRUE(old->isCleanedUp());
    EXPECT_EQ(old->editingDelegate(), nullptr);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !old;
    }));
}

INSTANTIATE_TEST_SUITE_P(Hosts, EditorContractTest, ::testing::Values(EditorHost::sheet, EditorHost::reply),
    [](const ::testing::TestParamInfo<EditorHost> &info) {
        return info.param == EditorHost::sheet ? std::string("AliasSheet") : std::string("AutoReply");
    });

TEST_F(EditorsTest, ADeletingAccountsReplyEditorIsReadOnlyAndNeverBeginsEditing)
{
    std::shared_ptr<Account> imap = account("imap");
    imap->setStatus(AccountStatus::deleting);
    ASSERT_NO_FATAL_FAILURE(makeRow(imap));
    EXPECT_FALSE(editable(row->editor()));
    const QString before = content(row->editor());
    click(row->editor()->webView()->focusProxy(), QPoint(20, 12));
    type(row->editor()->webView()->focusProxy(), QStringLiteral("typed"));
    run(1500ms);
    ASSERT_NO_FATAL_FAILURE(settle(row->editor()));
    EXPECT_EQ(content(row->editor()), before);
    EXPECT_TRUE(sent("PATCH", editorsAccountsPath + "/imap").empty());
}

} // namespace
} // namespace orvanta::test

// The composer's keyboard commands and editing keys, offscreen in real
// windows with a real editor: which composer acts, Tab through a template's
// placeholders and lists, the template chooser's pick, and the later buttons'
// tips.
#include "app/compose/ComposeKeysFixture.h"

#include "compose/TemplateChooserViewController.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "kit/PopoverWindowController.h"
#include "popovers/GemButton.h"
#include "state/HotkeyStoreAction.h"

#include "Drafts/DraftStoreAction.h"
#include "Templates/MessageTemplate.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/UserInput.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace orvanta::test {
namespace {

const QString hotkeysPlaceholder = QStringLiteral(
    R"(<span class="data-ov-var" contenteditable="false" style="background-color: #FECD50;">%1</span>)");

QString twoPlaceholderBody()
{
    return QStringLiteral("<p>Hi %1, the status is %2.</p>")
        .arg(hotkeysPlaceholder.arg(QStringLiteral("first")), hotkeysPlaceholder.arg(QStringLiteral("status")));
}

class ComposeHotkeysTest : public ComposeKeysFixture {
protected:
    // A template with a placeholder in its subject and two in its body.
    static MessageTemplate projectUpdate()
    {
        MessageTemplate update(QStringLiteral("Project update"), QString(),
            QStringLiteral("<p>Hi {{first_name}}, status {{status}}.</p>"), QStringLiteral("Update on {{project}}"),
            std::nullopt);
        update.id = QStringLiteral("tpl-update");
        update.body = MessageTemplate::replaceWithPlaceholders(update.body);
        return update;
    }
    // The chooser opened by its command, as the key sends it.
    TemplateChooserViewController *openChooser()
    {
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::openTemplates);
        deliver();
        pass(0.3);
        return dynamic_cast<TemplateChooserViewController *>(
            TemplateChooserViewController::popover().contentViewController());
    }
    int placeholdersLeft(ComposeDraftView *view)
    {
        return evaluateIn(view, QStringLiteral("document.getElementsByClassName('data-ov-var').length")).toInt();
    }
    QString selectedText(ComposeDraftView *view)
    {
        return evaluateIn(view, QStringLiteral("String(window.getSelection())")).toString();
    }
    QString contentHtml(ComposeDraftView *view)
    {
        return evaluateIn(view, QStringLiteral("document.getElementById('ov-content').innerHTML")).toString();
    }
    QString contentText(ComposeDraftView *view)
    {
        return evaluateIn(view, QStringLiteral("document.getElementById('ov-content').textContent")).toString();
    }
    // A key press delivered to the focus widget, and the page's answers in.
    void press(Key key, KeyModifiers modifiers = {}, Qt::KeyboardModifiers extra = {})
    {
        pressKey(&window, key, modifiers, extra);
        settleEditor();
    }
    void settleEditor()
    {
        // A round trip to the page: what the key sent it is answered first.
        evaluateIn(keysComposer, QStringLiteral("0"));
        settle();
    }
    // The caret at the end of the element the selector finds first.
    void caretInto(const QString &selector)
    {
        evaluateIn(keysComposer,
            QStringLiteral("(function(){var e=document.querySelector('%1');var r=document.createRange();"
                           "r.selectNodeContents(e);r.collapse(false);var s=getSelection();s.removeAllRanges();"
                           "s.addRange(r);})()")
                .arg(selector));
    }
    void definePlaceholderScript() { evaluateIn(keysComposer, MessageTemplate::placeholderJs()); }
};

TEST_F(ComposeHotkeysTest, OnlyTheActiveWindowsComposerActsAndEachCommandReachesItsAction)
{
    RecordingKeysComposer *first = makeKeysComposer();
    loadInto(first, QStringLiteral("<p>one</p>"), QStringLiteral("Plans"));
    QWidget otherWindow;
    otherWindow.resize(600, 500);
    auto *otherLayout = new QVBoxLayout(&otherWindow);
    auto *second = ComposeDraftView::createAs<RecordingKeysComposer>(*stores);
    otherLayout->addWidget(second);
    loadInto(second, QStringLiteral("<p>two</p>"), QStringLiteral("Other"), QStringLiteral("d-other"));

    using K = HotkeyStoreAction::Kind;
    const struct {
        K kind;
        const char *action;
    } rows[] = {
        { K::alternativeSend, "alternativeSend" },
        { K::sendLater, "sendLater" },
        { K::discard, "discard" },
        { K::followUpReminder, "remind" },
        { K::calendarInvite, "calendar" },
        { K::openTemplates, "templates" },
        { K::saveTemplate, "saveTemplate" },
    };
    for (QWidget *active : { static_cast<QWidget *>(&window), &otherWindow }) {
        showActive(active);
        first->actions.clear();
        second->actions.clear();
        for (const auto &row : rows) {
            SCOPED_TRACE(row.action);
            HotkeyStore::sharedInstance().emit(row.kind);
            deliver();
        }
        // Commands for other screens reach no composer action.
        HotkeyStore::sharedInstance().emit(K::archiveThread);
        deliver();
        QStringList expected;
        for (const auto &row : rows)
            expected << QString::fromLatin1(row.action);
        RecordingKeysComposer *acting = active == &window ? first : second;
        RecordingKeysComposer *idle = active == &window ? second : first;
        EXPECT_EQ(acting->actions, expected);
        EXPECT_TRUE(idle->actions.isEmpty()) << idle->actions.join(", ").toStdString();
    }
    delete second;
}

TEST_F(ComposeHotkeysTest, SendNeedsTheBodysFocusAlternativeSendDoesNotAndTemplatesNeedADraft)
{
    RecordingKeysComposer *view = makeKeysComposer();
    showActive(&window);
    // No draft yet: the chooser is not asked for.
    view->chooserOpens = true;
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::openTemplates);
    deliver();
    EXPECT_TRUE(view->actions.isEmpty());
    view->chooserOpens = false;

    loadInto(view, QStringLiteral("<p>body</p>"), QStringLiteral("Plans"));
    view->recipientsView()->subjectTextField()->setFocus();
    settle();
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::send);
    deliver();
    EXPECT_TRUE(view->actions.isEmpty());
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::alternativeSend);
    deliver();
    EXPECT_EQ(view->actions, QStringList { QStringLiteral("alternativeSend") });

    view->actions.clear();
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::send);
    deliver();
    EXPECT_EQ(view->actions, QStringList { QStringLiteral("send") });
}

TEST_F(ComposeHotkeysTest, TabSelectsTheSubjectsFirstPlaceholderThenWalksTheBodys)
{
    RecordingKeysComposer *view = makeKeysComposer();
    showActive(&window);
    // "{{" counted in UTF-16 units: the emoji before it is two.
    const QString subject = QStringLiteral("😀 Update on {{project}} by {{date}}");
    loadInto(view, twoPlaceholderBody(), subject);
    definePlaceholderScript();
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    QLineEdit *subjectField = view->recipientsView()->subjectTextField();

    press(Key::tab);
    EXPECT_TRUE(subjectField->hasFocus());
    EXPECT_EQ(subjectField->selectedText(), QStringLiteral("{{project}}"));
    EXPECT_EQ(subjectField->text(), subject);
    EXPECT_EQ(placeholdersLeft(view), 2);

    // Typed over, the subject holds none: the body's placeholders in turn.
    subjectField->setText(QStringLiteral("Update on Orvanta"));
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    press(Key::tab);
    EXPECT_EQ(placeholdersLeft(view), 1);
    EXPECT_EQ(selectedText(view), QStringLiteral("first"));
    type(&window, QStringLiteral("Ada"));
    settleEditor();
    EXPECT_TRUE(contentHtml(view).contains(QStringLiteral("Hi Ada"))) << contentHtml(view).toStdString();
    ASSERT_TRUE(waitFor([&] { return view->pageReport().variables == 1; }));
    press(Key::tab);
    EXPECT_EQ(placeholdersLeft(view), 0);
    EXPECT_EQ(selectedText(view), QStringLiteral("status"));
    EXPECT_FALSE(subjectField->hasFocus());
}

TEST_F(ComposeHotkeysTest, ASubjectWithoutAClosedPlaceholderLeavesTabToTheBody)
{
    for (const QString &subject : { QStringLiteral("Open {{ only"), QStringLiteral("}}{{"), QStringLiteral("Plain") }) {
        SCOPED_TRACE(subject.toStdString());
        RecordingKeysComposer *view = makeKeysComposer();
        showActive(&window);
        loadInto(view, twoPlaceholderBody(), subject);
        definePlaceholderScript();
        ASSERT_NO_FATAL_FAILURE(focusBody(view));
        press(Key::tab);
        EXPECT_FALSE(view->recipientsView()->subjectTextField()->hasFocus());
        EXPECT_EQ(view->recipientsView()->subjectTextField()->text(), subject);
        EXPECT_EQ(placeholdersLeft(view), 1);
        delete keysComposer;
        keysComposer = nullptr;
    }
}

TEST_F(ComposeHotkeysTest, TabIndentsAListShiftTabOutdentsOrGoesToTheSubjectAndElseATabIsTyped)
{
    RecordingKeysComposer *view = makeKeysComposer();
    showActive(&window);
    loadInto(view, QStringLiteral("<ul><li>one</li><li>two</li></ul><p>after</p>"), QStringLiteral("Plans"));
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    caretInto(QStringLiteral("li:nth-child(2)"));
    ASSERT_TRUE(waitFor([&] { return view->webView()->lastState() && view->webView()->lastState()->unorderedList; }));
    const auto nestedLists
        = [&] { return evaluateIn(view, QStringLiteral("document.querySelectorAll('ul ul, ul ol').length")).toInt(); };

    press(Key::tab);
    EXPECT_EQ(nestedLists(), 1);
    ASSERT_TRUE(waitFor([&] { return view->webView()->lastState() && view->webView()->lastState()->unorderedList; }));
    press(Key::tab, { KeyModifier::shift });
    EXPECT_EQ(nestedLists(), 0);
    EXPECT_FALSE(view->recipientsView()->subjectTextField()->hasFocus());

    // Outside a list: no placeholder, so a tab goes into the text.
    caretInto(QStringLiteral("p"));
    ASSERT_TRUE(waitFor([&] { return view->webView()->lastState() && !view->webView()->lastState()->unorderedList; }));
    press(Key::tab);
    EXPECT_TRUE(contentText(view).contains(QStringLiteral("after\t"))) << contentHtml(view).toStdString();

    // Alt+Tab and Ctrl+Tab carry a modifier and pass on; Meta is not one, so
    // Meta+Tab is Tab.
    const QString before = contentHtml(view);
    press(Key::tab, { KeyModifier::alt });
    press(Key::tab, { KeyModifier::command });
    EXPECT_EQ(contentHtml(view), before);
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    caretInto(QStringLiteral("p"));
    press(Key::tab, {}, Qt::MetaModifier);
    EXPECT_TRUE(contentText(view).contains(QStringLiteral("after\t\t"))) << contentHtml(view).toStdString();

    // Shift+Tab outside a list: the subject.
    press(Key::tab, { KeyModifier::shift });
    EXPECT_TRUE(view->recipientsView()->subjectTextField()->hasFocus());
    // There the monitor leaves Tab alone: it moves the focus on.
    const QString typed = contentHtml(view);
    press(Key::tab);
    EXPECT_EQ(contentHtml(view), typed);
}

TEST_F(ComposeHotkeysTest, AStormOfTabsOverTenThousandPlaceholdersLosesNothing)
{
    RecordingKeysComposer *view = makeKeysComposer();
    showActive(&window);
    QString body = QStringLiteral("<p>");
    for (int i = 0; i < 10000; ++i)
        body += hotkeysPlaceholder.arg(QStringLiteral("v%1").arg(i)) + QLatin1Char(' ');
    body += QStringLiteral("</p>");
    loadInto(view, body, QStringLiteral("Plans"));
    definePlaceholderScript();
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    ASSERT_EQ(view->pageReport().variables, 10000);
    // Auto-repeated Tab, faster than the page reports.
    for (int i = 0; i < 50; ++i)
        pressKey(&window, Key::tab, {}, {}, true);
    settleEditor();
    EXPECT_EQ(placeholdersLeft(view), 10000 - 50);
    EXPECT_EQ(evaluateIn(view, QStringLiteral("document.getElementById('ov-content').textContent.indexOf('v49 ') >= 0"))
                  .toBool(),
        true);
}

// While the chooser is open the store's answer to a save hands the view a
// fresh copy of its draft: the pick goes into the copy shown, not into the
// one the chooser was opened over.
TEST_F(ComposeHotkeysTest, APickAfterTheStoreRefreshedTheDraftGoesIntoTheCopyShown)
{
    const MessageTemplate update = projectUpdate();

    RecordingKeysComposer *view = makeKeysComposer();
    view->chooserOpens = true;
    showActive(&window);
    const std::shared_ptr<Draft> opened = loadInto(view, QStringLiteral("<p>before</p>"), QString(), "d-refreshed");
    PopoverWindowController &popover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = openChooser();
    ASSERT_TRUE(chooser && popover.isShown());
    const TemplateChooserViewController::Completion pick = chooser->completion();
    ASSERT_TRUE(pick);

    DraftStore::sharedInstance().save(*view->heldDraft(), false);
    ASSERT_TRUE(waitFor([&] {
        deliver();
        return view->draft() && view->draft() != opened;
    })) << "the store never handed the view a copy";
    popover.closeNow();
    settle();
    pick(update);
    settle();
    ASSERT_TRUE(view->draft());
    EXPECT_EQ(view->draft()->template_, std::optional(QStringLiteral("tpl-update")));
    EXPECT_EQ(view->draft()->subject, QStringLiteral("Update on {{project}}"));
    ASSERT_TRUE(waitFor([&] { return view->pageReport().content.has_value() && view->pageReport().variables == 2; }))
        << view->pageReport().content.value_or(QString()).toStdString();
    ASSERT_TRUE(waitFor([&] {
        pass(0.05);
        const std::optional<Draft> stored = storedDraft(opened->id);
        return stored && stored->body.contains(QStringLiteral("data-ov-var"));
    }));
    popover.setContentViewController(nullptr);
    settle();
}

TEST_F(ComposeHotkeysTest, APickedTemplateIsInjectedSavedShownAndFocusedAndAClosedChooserChangesNothing)
{
    const MessageTemplate update = projectUpdate();

    RecordingKeysComposer *view = makeKeysComposer();
    view->chooserOpens = true;
    showActive(&window);
    auto draft = loadInto(view, QStringLiteral("<p>before</p>"), QString());
    const QPointer<MessageWebView> firstPage = view->webView();
    PopoverWindowController &popover = TemplateChooserViewController::popover();

    // Closed without a pick.
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::openTemplates);
    deliver();
    pass(0.3);
    ASSERT_TRUE(popover.isShown());
    popover.closeNow();
    pass(0.3);
    EXPECT_EQ(draft->body, QStringLiteral("<p>before</p>"));
    EXPECT_EQ(view->webView(), firstPage);

    TemplateChooserViewController *chooser = openChooser();
    ASSERT_TRUE(chooser && popover.isShown());
    // The pick as the chooser hands it over (its rows and keys are the
    // chooser's own tests').
    const TemplateChooserViewController::Completion pick = chooser->completion();
    ASSERT_TRUE(pick);
    popover.closeNow();
    settle();
    view->recipientsView()->subjectTextField()->setFocus();
    pick(update);
    settle();
    EXPECT_TRUE(draft->body.contains(QStringLiteral("status"))) << draft->body.toStdString();
    EXPECT_EQ(draft->subject, QStringLiteral("Update on {{project}}"));
    EXPECT_EQ(draft->template_, std::optional(QStringLiteral("tpl-update")));
    EXPECT_NE(view->webView(), firstPage);
    // The editor takes the focus 0.2 s after the pick.
    pass(0.19);
    EXPECT_FALSE(view->webView()->isAncestorOf(window.focusWidget()));
    pass(0.02);
    EXPECT_TRUE(waitFor([&] { return view->webView()->isAncestorOf(window.focusWidget()); }));
    ASSERT_TRUE(waitFor([&] { return view->pageReport().content.has_value() && view->pageReport().variables == 2; }));
    ASSERT_TRUE(waitFor([&] {
        pass(0.05);
        const std::optional<Draft> stored = storedDraft(draft->id);
        return stored && stored->body.contains(QStringLiteral("data-ov-var"));
    }));

    // The template's placeholder script came with it: Tab selects the
    // subject's, then the body's.
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    press(Key::tab);
    EXPECT_EQ(view->recipientsView()->subjectTextField()->selectedText(), QStringLiteral("{{project}}"));
    view->recipientsView()->subjectTextField()->setText(QStringLiteral("Update on Orvanta"));
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    press(Key::tab);
    EXPECT_EQ(placeholdersLeft(view), 1);
    // The saves done before the service goes.
    ASSERT_TRUE(waitFor([&] {
        pass(0.2);
        return !view->hasPendingChange() && !DraftStore::sharedInstance().isRunning();
    }));
    pass(2);
    popover.setContentViewController(nullptr);
    settle();
}

TEST_F(ComposeHotkeysTest, TemplateFilesAnnounceTheSpinnerOnceAndCloudFilesNever)
{
    RecordingKeysComposer *view = makeKeysComposer();
    showActive(&window);
    // The store tidies the template's files at the service double, which
    // does not hold the template: refused, and not what is tested here.
    ExpectLog tidied(QString(), QStringLiteral("API Error"));
    int announced = 0;
    DisposeBag bag;
    bag.insert(DraftStore::sharedInstance().subscribe([&](const APIStoreAction<Draft, DraftStoreAction> &event) {
        const DraftStoreAction *action = event.action();
        if (action && action->kind() == DraftStoreAction::Case::templateAttachmentsAdded)
            ++announced;
    }));
    const auto attachment = [](const char *name, bool cloud) {
        Attachment made;
        made.id = QString::fromLatin1(name);
        made.name = QString::fromLatin1(name);
        made.cloud = cloud;
        made.cloudFile = cloud ? QStringLiteral("https://files.example/") + made.name : QString();
        return made;
    };
    // Each file named in the template's body, so that none counts as lost.
    const auto applyWith = [&](const QList<Attachment> &attachments) {
        auto draft = loadInto(view, QStringLiteral("<p>x</p>"), QStringLiteral("Plans"));
        QString body = QStringLiteral("<p>t</p>");
        for (const Attachment &attachment : attachments)
            body += QStringLiteral("<a data-ov-attachment-id=\"%1\" href=\"https://files.example/%1\">%1</a>")
                        .arg(attachment.id);
        MessageTemplate given(QStringLiteral("T"), QString(), body, QStringLiteral("S"), std::nullopt);
        given.id = QStringLiteral("tpl-files");
        given.attachments = attachments;
        announced = 0;
        view->applyTemplate(given, draft);
        deliver();
    };
    applyWith({ attachment("a.pdf", true), attachment("b.pdf", true) });
    EXPECT_EQ(announced, 0) << "cloud files only";
    applyWith({});
    EXPECT_EQ(announced, 0) << "no files";
    {
        // The file's copy is refused there too.
        ExpectLog refused(QString(), QStringLiteral("Attachment commit"));
        // The composer says so with its alert.
        QString alerted;
        answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) { alerted = box->text(); });
        applyWith({ attachment("c.pdf", true), attachment("d.txt", false) });
        EXPECT_EQ(announced, 1) << "one file among cloud ones";
        // Answered over the network: no time needs to pass (which would wake
        // the other engines), but what fell due at this moment runs, the
        // alert among it, however late the answer came.
        ASSERT_TRUE(waitFor([&] {
            clock->advance(Duration::zero());
            return refused.matched() > 0 && tidied.matched() > 0 && !alerted.isEmpty();
        }));
    }
}

TEST_F(ComposeHotkeysTest, TheLaterButtonsNameTheirShortcuts)
{
    RecordingKeysComposer *view = makeKeysComposer();
    EXPECT_EQ(view->sendLaterButton()->hoverTipText(),
        HotkeyStoreAction(HotkeyStoreAction::Kind::sendLater).hotkeyStrings().join(QStringLiteral(", ")));
    EXPECT_EQ(view->remindButton()->hoverTipText(),
        HotkeyStoreAction(HotkeyStoreAction::Kind::followUpReminder).hotkeyStrings().join(QStringLiteral(", ")));
    EXPECT_FALSE(view->sendLaterButton()->hoverTipText().isEmpty());
}

} // namespace
} // namespace orvanta::test

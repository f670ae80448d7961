/*
 * Runs a note editor whose lifecycle hangs on configure(): it resets the page for one contact, and
 * the delegate callbacks then report focus, typing and links back. Those callbacks drive two
 * layout constants, one for the editor and one for the save row. A press on Save or a send hotkey
 * reads the body from the page asynchronously, resets the editor, then stores the contact and the
 * note in turn on the main scheduler. Bodies that fail to save are held by address until
 * configure() next meets that contact. The widgets exist only once view() has run viewDidLoad().
 */
#include "contacts/ComposeNoteViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/MessageWebView.h"
#include "kit/LayoutConstant.h"
#include "kit/OpenURL.h"
#include "popovers/GemView.h"
#include "popovers/OnboardingTip.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "Contacts/ContactNote.h"
#include "Contacts/ContactNoteStore.h"
#include "Contacts/ContactStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Onboarding.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanta {

namespace {

// The contact sidebar's flag (RightSideBarViewController::activityHiddenKey,
// a floor above): true once the activity feed was put away.
const QString activityHiddenKey = QStringLiteral("activityHidden");

// Yields the family name only; the pixel size has to be given again wherever the name is used, as
// noteTemplate() and configure() do.
QString systemFontFamily()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(ComposeNoteViewController::defaultFontSize);
    return font.family();
}

} // namespace

ComposeNoteViewController::ComposeNoteViewController(const LibraryStores &stores, QObject *parent)
    : ViewController(parent)
    , m_stores(stores)
{
}

// The subscription goes first: the hotkey handler's QPointer still reads as set while this body
// runs, so a send arriving now would otherwise reach a controller that is being taken apart.
ComposeNoteViewController::~ComposeNoteViewController()
{
    m_forever.dispose();
    if (m_webView)
        m_webView->cleanup();
}

// The family stands in double quotes inside a single-quoted style attribute, so a quote in the
// name would end one or the other early. A family such as O'Neil Sans is written as ONeil Sans.
QString ComposeNoteViewController::noteTemplate()
{
    // Quoted in a single-quoted attribute: neither quote may come from the name.
    QString family = systemFontFamily();
    family.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    return QStringLiteral("<div style='font-family: \"") + family + QStringLiteral("\"; font-size: ")
        + QString::number(defaultFontSize) + QStringLiteral("'>")
        + QStringLiteral("<div id='placeholder' style='color:#7E8F9F;'>Click here to add a note...</div>")
        + QStringLiteral("</div>");
}

MessageWebView *ComposeNoteViewController::webView() const
{
    return m_webView;
}

// This getter and the ones below call view() for its side effect: viewDidLoad() creates the widget
// or constant that is returned, so a caller may ask before anything has been shown.
GemView *ComposeNoteViewController::webViewContainer()
{
    view();
    return m_webViewContainer;
}

Button *ComposeNoteViewController::shareWithTeamButton()
{
    view();
    return m_shareWithTeamButton;
}

Button *ComposeNoteViewController::saveButton()
{
    view();
    return m_saveButton;
}

kit::LayoutConstant *ComposeNoteViewController::heightConstraint()
{
    view();
    return m_heightConstraint;
}

kit::LayoutConstant *ComposeNoteViewController::saveButtonHeightConstraint()
{
    view();
    return m_saveButtonHeightConstraint;
}

// Gives 0 with no editor, with no report yet or when the reported value is not a number, and lifts
// a negative height to 0, so animate() can add its margins without checking.
int ComposeNoteViewController::reportedBodyHeight() const
{
    if (!m_webView)
        return 0;
    const QJsonValue height = m_webView->lastStateJson().value(QLatin1String("bodyHeight"));
    return height.isDouble() ? std::max(0, height.toInt()) : 0;
}

void ComposeNoteViewController::viewDidLoad()
{
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_webViewContainer = new GemView(m_stores.userStore(), root);
    m_webViewContainer->setObjectName(QStringLiteral("noteContainer"));
    m_webViewContainer->setBackgroundColor(ColorPalette::white());
    m_webViewContainer->setCornerRadius(3);
    m_webViewContainer->setBorderColor(ColorPalette::lightGray());
    m_webViewContainer->setBorderWidth(1);
    layout->addWidget(m_webViewContainer);

    m_saveRow = new QWidget(root);
    auto *row = new QHBoxLayout(m_saveRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_shareWithTeamButton = new Button(m_saveRow);
    m_shareWithTeamButton->setObjectName(QStringLiteral("shareWithTeamButton"));
    // The connection is made before the first title is set, and configure() later ticks the box
    // through setChecked(), which updates the title by the same signal.
    m_shareWithTeamButton->setCheckable(true);
    m_shareWithTeamButton->setFlat(true);
    // Neither button may take the focus. If a click on them ended the editing, animate(false)
    // would hide the toggle and flatten the save row, and saveButtonPressed() would then read the
    // hidden toggle as a personal note.
    m_shareWithTeamButton->setFocusPolicy(Qt::NoFocus);
    m_shareWithTeamButton->setTitleTextColor(ColorPalette::gray());
    QObject::connect(m_shareWithTeamButton, &QAbstractButton::toggled, this, [this] { updateShareTitle(); });
    updateShareTitle();
    row->addWidget(m_shareWithTeamButton);
    row->addStretch(1);
    m_saveButton = new Button(QStringLiteral("Save"), m_saveRow);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setFlat(true);
    m_saveButton->setFocusPolicy(Qt::NoFocus);
    m_saveButton->setTitleTextColor(ColorPalette::blue());
    QObject::connect(m_saveButton, &QAbstractButton::clicked, this, [this] { saveButtonPressed(); });
    row->addWidget(m_saveButton);
    layout->addWidget(m_saveRow);

    // The constants are children of the controller while the widgets belong to the root view, so
    // either side can go first. The QPointer turns a height change after the widget's end into
    // nothing.
    QPointer<GemView> container(m_webViewContainer);
    m_heightConstraint = new kit::LayoutConstant(0, this);
    m_heightConstraint->setApply([container](double height) {
        if (container)
            container->setFixedHeight(int(std::lround(height)));
    });
    QPointer<QWidget> saveRow(m_saveRow);
    m_saveButtonHeightConstraint = new kit::LayoutConstant(0, this);
    m_saveButtonHeightConstraint->setApply([saveRow](double height) {
        if (saveRow)
            saveRow->setFixedHeight(int(std::lround(height)));
    });

    subscribeHotkeys();
    // Stays hidden until animate(true) finds a current team; being ticked is not enough to make a
    // note shared.
    m_shareWithTeamButton->hide();
}

void ComposeNoteViewController::updateShareTitle()
{
    if (!m_shareWithTeamButton)
        return;
    // The toggle's state shows in its title: a ticked or empty box.
    m_shareWithTeamButton->setText(
        (m_shareWithTeamButton->isChecked() ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 "))
        + QStringLiteral("Share with team"));
}

// Only the send action counts, and only while the editor is marked as first responder. That mark
// is kept by the editing callbacks and dropped by configure() and configureEmpty(), so a send
// meant for another editor saves nothing here.
void ComposeNoteViewController::subscribeHotkeys()
{
    QPointer<ComposeNoteViewController> self(this);
    m_forever.add(
        m_stores.hotkeyStore().observeOn(Scheduler::main()).subscribe([self](const HotkeyStoreAction &action) {
            if (!self || action.kind() != HotkeyStoreAction::Kind::send)
                return;
            if (self->m_webView && self->m_webView->isFirstResponder())
                self->saveButtonPressed();
        }));
}

// Order matters here: the focus mark and any pending refusal are cleared before the page is
// filled, and the heights and toggle are put back to the collapsed state after it. The web view is
// built on the first call, or again if it has lost its parent; otherwise the same page is
// refilled. Heights are set without animation, since this is a switch to other content.
void ComposeNoteViewController::configure(const Contact &contact)
{
    view();
    m_contact = contact;
    m_shareWithTeamButton->setChecked(true);
    if (m_webView)
        m_webView->setIsFirstResponder(false);
    // A refusal left over from the last contact would swallow the first real begin-editing report
    // for this one, and the editor would stay collapsed.
    m_refusedBegin = false;
    QString html = noteTemplate();
    // A body whose save failed comes back on its own contact only.
    if (const auto failed = m_failedBodies.find(contact.email.toLower()); failed != m_failedBodies.end()) {
        html = failed.value();
        // Taken out as it is handed back, so the text is restored once and a later visit starts
        // from the template.
        m_failedBodies.erase(failed);
    }
    if (!m_webView || !m_webView->parentWidget()) {
        delete m_webView.data();
        MessageWebView::Options options;
        // In standards mode: a quirks-mode body is as tall as the view, and
        // the editor would grow with its own height.
        options.html = QStringLiteral("<!DOCTYPE html>") + html;
        options.width = m_webViewContainer->width();
        options.scrollingEnabled = false;
        options.container = m_webViewContainer;
        options.padding = 4;
        options.javascriptEnabled = false;
        options.textFormattingEnabled = true;
        options.noteKind = true;
        options.editingDelegate = this;
        m_webView = new MessageWebView(options);
        m_webView->setObjectName(QStringLiteral("noteWebView"));
        QWebEngineSettings *settings = m_webView->page()->settings();
        // The page's default fonts match the template's, so text that ends up outside the styled
        // div still looks the same.
        settings->setFontSize(QWebEngineSettings::DefaultFontSize, defaultFontSize);
        const QString family = systemFontFamily();
        settings->setFontFamily(QWebEngineSettings::StandardFont, family);
        settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
        settings->setFontFamily(QWebEngineSettings::SerifFont, family);
    } else {
        // A reset, not a new load: the page keeps its bridge; the focus goes
        // as it would with a new document.
        loadBody(html);
        m_webView->sendCommand(QStringLiteral("blur"));
    }
    m_heightConstraint->setConstant(defaultHeight);
    m_saveButtonHeightConstraint->setConstant(0);
    m_shareWithTeamButton->hide();
    showOnboardingMarker();
}

// The marker is left off during onboarding, without an onboarding record, once composeNoteGem is
// set, or while the activity feed has not been put away. Only when none of these holds does the
// gem appear, and it then makes webViewShouldBeginEditing() refuse the first click.
void ComposeNoteViewController::showOnboardingMarker()
{
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    if (m_stores.stateStore().inOnboarding() || !onboarding || onboarding->composeNoteGem
        || !app::userDefaults()->value(activityHiddenKey, false).toBool())
        return;
    m_webViewContainer->setOnboardingTip(OnboardingTip(OnboardingTip::Kind::ContactNotes));
    m_webViewContainer->toggleGem(true);
}

// With no contact saveButtonPressed() returns at once, so text still in the page cannot be saved
// to anyone. The web view is kept and the next configure() refills it.
void ComposeNoteViewController::configureEmpty()
{
    view();
    m_contact.reset();
    resignEditor();
    m_heightConstraint->setConstant(0);
    m_webViewContainer->toggleGem(false);
}

void ComposeNoteViewController::resignEditor()
{
    if (m_webView)
        m_webView->setIsFirstResponder(false);
}

void ComposeNoteViewController::loadBody(const QString &html)
{
    if (m_webView)
        m_webView->sendCommand(QStringLiteral("setNoteBody"), QJsonObject { { QStringLiteral("html"), html } });
}

// Expanding takes the larger of 120 and the body plus 70: a body of 40 gives 120, one of 100 gives
// 170. Collapsing returns to 58 whatever the body holds, and the text itself is left alone. The
// save row jumps between 25 and 0 without animation.
void ComposeNoteViewController::animate(bool expand)
{
    const double body = reportedBodyHeight();
    if (expand) {
        m_heightConstraint->animateConstant(std::max(expandedHeight, body + defaultHeight + 12), heightSeconds);
        if (m_stores.teamStore().currentTeam())
            m_shareWithTeamButton->show();
    } else {
        m_heightConstraint->animateConstant(defaultHeight, heightSeconds);
        m_shareWithTeamButton->hide();
    }
    m_saveButtonHeightConstraint->setConstant(expand ? saveRowHeight : 0);
}

bool ComposeNoteViewController::webViewShouldBeginEditing(MessageWebView *view)
{
    if (m_webViewContainer && m_webViewContainer->gem() && m_webViewContainer->gem()->parentWidget()) {
        // The first click on the marker opens its tip; the next one edits.
        m_webViewContainer->showOnboardingTip();
        // The page still reports a begin for the click that was refused; the flag lets
        // webViewDidBeginEditing() drop that one report.
        m_refusedBegin = true;
        view->sendCommand(QStringLiteral("blur"));
        return false;
    }
    view->setIsFirstResponder(true);
    return true;
}

void ComposeNoteViewController::webViewDidBeginEditing(MessageWebView *view)
{
    // The flag is read and cleared in one step, so exactly one report is dropped. Returning here
    // also keeps the placeholder, as clearPlaceholder is sent only for a real start.
    if (std::exchange(m_refusedBegin, false))
        return;
    view->setIsFirstResponder(true);
    animate(true);
    view->sendCommand(QStringLiteral("clearPlaceholder"));
}

// The height only grows while typing, and just when the body plus 58 passes the present target
// without exceeding 300. A body of 100 gives 158, which moves a target of 120 to 170; a body of
// 242 gives 300 and ends at 312, while 243 changes nothing. The spare 12 keeps small growths from
// starting an animation each time.
void ComposeNoteViewController::webViewDidChange(MessageWebView *view)
{
    if (view != m_webView || !m_heightConstraint)
        return;
    const QJsonValue height = view->lastStateJson().value(QLatin1String("bodyHeight"));
    if (!height.isDouble())
        return;
    const double grown = height.toDouble() + defaultHeight;
    // Against where the height is heading: a growth during the expansion
    // must not stop it short.
    if (grown > m_heightConstraint->target() && grown <= maxHeight)
        m_heightConstraint->animateConstant(grown + 12, heightSeconds);
}

void ComposeNoteViewController::webViewDidEndEditing(MessageWebView *view)
{
    view->setIsFirstResponder(false);
    animate(false);
}

void ComposeNoteViewController::webViewDidClickLink(MessageWebView *, const QUrl &url)
{
    if (!openURLWithBackgroundOption(url))
        qCInfo(systemLog()).noquote() << "contact note: a link not of the web or mail was not opened";
}

void ComposeNoteViewController::saveButtonPressed()
{
    if (!m_contact || !m_webView)
        return;
    // isHidden() tells whether the toggle itself was hidden, not whether it can be seen on screen.
    // The toggle is ticked by default, so without this test a user with no team would save at team
    // level. It is read before configure() hides the toggle again.
    const bool shared = !m_shareWithTeamButton->isHidden() && m_shareWithTeamButton->isChecked();
    const ContactType level = shared ? ContactType::team : ContactType::personal;
    const Contact contact = *m_contact;
    QPointer<ComposeNoteViewController> self(this);
    QPointer<MessageWebView> webView(m_webView);
    // Plain store pointers are captured so that the save does not go through the controller, which
    // may be gone before the contact has been stored.
    ContactStore *contacts = &m_stores.contactStore();
    ContactNoteStore *notes = &m_stores.contactNoteStore();
    m_webView->sendCommand(QStringLiteral("noteBody"), {},
        [self, webView, contact, level, contacts, notes](const std::optional<TextFormattingState> &state) {
            if (!state || !self || !webView)
                return;
            const QJsonValue read = webView->lastStateJson().value(QLatin1String("commandResult"));
            // An empty or unreadable body ends the press here: nothing is stored and the editor
            // stays as it is.
            if (!read.isString() || read.toString().isEmpty())
                return;
            const QString body = read.toString();
            // The editor is reset before the save has an outcome, so the body must already be
            // copied; if the save fails, saveFailed() brings that copy back.
            self->configure(contact);
            const QString email = contact.email;
            // Kept by nobody: the save runs to its end whatever the editor
            // shows meanwhile.
            auto failed = [self, email, body](const Error &error) {
                qCWarning(systemLog()).noquote() << "contact note: the save failed:" << error.description();
                if (self)
                    self->saveFailed(email, body, error.description());
            };
            contacts->upsert(contact, level)
                .observeOn(Scheduler::main())
                .subscribe(
                    [notes, body, level, failed](const Contact &stored) {
                        // The note is attached to the contact the store returned, not to the one
                        // captured at the press, and so can only start after the upsert. Both
                        // steps share the same failure handler.
                        notes->save(ContactNote(body, stored, level), Scheduler::main())
                            .observeOn(Scheduler::main())
                            .subscribe([](const ContactNote &) {}, failed);
                    },
                    failed);
        });
}

void ComposeNoteViewController::saveFailed(const QString &email, const QString &body, const QString &description)
{
    Alert::show(QStringLiteral("Error adding note."),
        QStringLiteral("We ran into an issue saving this note onto the contact. please ty again later!\nDescription: ")
            + description,
        QStringLiteral("OK"));
    // Addresses are compared without regard to case and kept in lower case, matching the lookup in
    // configure(). A second failure for the same address replaces the body kept before.
    if (m_contact && m_contact->email.compare(email, Qt::CaseInsensitive) == 0)
        loadBody(body);
    else
        m_failedBodies.insert(email.toLower(), body);
}

} // namespace orvanta

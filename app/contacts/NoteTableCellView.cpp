/*
 * Fills the table row that shows one note in full, with an HTML body whose height is known only
 * after it loads. configure() writes the texts, then keeps the present web view or retires it and
 * makes another. A successful load runs a script in the page, and the measured height goes out on
 * the state bus before the container takes it. Load and script answer later, so both steps check
 * that the view and the note are still current. A confirmed deletion lives in a file-wide holder,
 * apart from the row.
 */
#include "contacts/NoteTableCellView.h"

#include "Contacts/ContactNoteStore.h"
#include "Observables/Scheduler.h"
#include "Observables/TransientSubscriptions.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/SystemLog.h"
#include "contacts/NoteAuthor.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/MessageWebView.h"
#include "kit/LayoutConstant.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"
#include "kit/OpenURL.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Deletions the user confirmed, each held until it ends: the row may be
// reused or gone before the service answers.
TransientSubscriptions &deletions()
{
    // Made at the first confirmed deletion and kept until the process ends, so no row owns it.
    static const std::shared_ptr<TransientSubscriptions> held = std::make_shared<TransientSubscriptions>();
    return *held;
}

// A document without a body answers -1, which bodyMeasured() drops, leaving the container's height
// as it was.
const QString bodyHeightScript = QStringLiteral("document.body ? document.body.offsetHeight : -1");

} // namespace

NoteTableCellView::NoteTableCellView(const LibraryStores &stores, QWidget *parent)
    : KitCellView(parent)
    , m_stores(stores)
{
    // The colours are the row's own, set once.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorPalette::paleCyan());
    setPalette(colors);
    // A child widget paints its palette's Window colour only with this on; the body's page is
    // transparent and shows the same colour.
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(12);
    m_highlightView = new DesignableView;
    m_highlightView->setObjectName(QStringLiteral("highlightView"));
    m_highlightView->setFixedWidth(4);
    m_highlightView->setBackgroundColor(QColor(QLatin1String(highlightColor)));
    layout->addWidget(m_highlightView);

    // Two lines above the body, within the 40 points the list adds to its
    // height: the author, then the date with the buttons.
    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 4, 0, 2);
    content->setSpacing(0);
    m_nameLabel = new ElidedLabel;
    QFont bold = m_nameLabel->font();
    bold.setWeight(QFont::DemiBold);
    m_nameLabel->setFont(bold);
    content->addWidget(m_nameLabel);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    QFont small = font();
    small.setPixelSize(11);
    m_timestampLabel = new ElidedLabel;
    m_timestampLabel->setFont(small);
    QPalette muted = m_timestampLabel->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestampLabel->setPalette(muted);
    // The stretch gives the date the spare width, which keeps the two fixed-width buttons at the
    // right edge.
    second->addWidget(m_timestampLabel, 1);
    m_collapseButton = new Button(QStringLiteral("Collapse"));
    m_deleteButton = new Button(QStringLiteral("Delete"));
    for (Button *button : { m_collapseButton, m_deleteButton }) {
        button->setFlat(true);
        button->setFont(small);
        button->setFixedHeight(18);
        // Measured in the small font the button was just given, plus 12 pixels of room around the
        // text.
        button->setFixedWidth(QFontMetrics(small).horizontalAdvance(button->text()) + 12);
        second->addWidget(button);
    }
    m_collapseButton->setTitleTextColor(ColorPalette::gray());
    // Stays hidden until configure() has found out whether the user may delete the note.
    m_deleteButton->hide();
    content->addLayout(second);

    m_webViewContainer = new DesignableView;
    m_webViewContainer->setObjectName(QStringLiteral("webViewContainer"));
    // Nothing but m_containerHeight decides the height, so the layout must not stretch the
    // container.
    m_webViewContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content->addWidget(m_webViewContainer);
    // Takes up spare height, so the texts stay at the top while the row is taller than its
    // content, as before the body is measured.
    content->addStretch(1);
    layout->addLayout(content, 1);
    m_containerHeight = new kit::LayoutConstant(initialContainerHeight, this);
    // The container is held weakly, as a height may be applied when it is already gone. The value
    // is bounded and then cut to whole pixels: 130.7 becomes 130, and anything below zero becomes
    // 0.
    m_containerHeight->setApply([container = QPointer<DesignableView>(m_webViewContainer)](double height) {
        // As tall as the list lets the row be.
        if (container)
            container->setFixedHeight(int(std::clamp(height, 0.0, ResourceDataSourceDelegate::largestNoteHeight)));
    });

    QObject::connect(m_collapseButton, &QPushButton::clicked, this, [this] { collapseButtonPressed(); });
    QObject::connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteNoteButtonPressed(); });
}

NoteTableCellView::~NoteTableCellView()
{
    // Retired first, so that this row's own view is among those deleted below.
    removeWebView();
    // Never inside a callback of a body view: what waits can go now, before
    // the session's profile does.
    MessageBodyProfile::deleteRetired();
}

MessageWebView *NoteTableCellView::webView() const
{
    return m_webView;
}

void NoteTableCellView::configure(const ContactNote &note, NoteTableCellViewDelegate *delegate)
{
    // Has to be worked out before m_note is overwritten, or the note would be compared with
    // itself.
    const bool sameBody = m_note && m_note->id == note.id && m_note->body == note.body;
    m_note = note;
    m_delegate = delegate;
    const NoteAuthor author = NoteAuthor::of(note, m_stores.teamStore(), m_stores.userStore());
    m_nameLabel->setFullText(author.line(note, false));
    // From this note alone, whatever the row showed before.
    m_deleteButton->setVisible(author.mayDelete());
    m_timestampLabel->setFullText(toFullTimeStampString(note.created, true, false));
    // Keeping the view also keeps its measured height, with no new load. A changed body under the
    // same id counts as another body and is loaded afresh.
    if (m_webView && m_webView->parentWidget() && sameBody)
        return;
    removeWebView();
    makeWebView(note);
}

void NoteTableCellView::makeWebView(const ContactNote &note)
{
    // Set back before the new view exists. In a container still 300 high from the last note, a
    // short body without a doctype would measure at least 300.
    m_containerHeight->setConstant(initialContainerHeight);
    auto *view = new MessageWebView(note.body, QString(), m_webViewContainer->width(), false, m_webViewContainer, 0);
    QWebEnginePage *page = view->page();
    // The page's own settings, not the profile's.
    QWebEngineSettings *settings = page->settings();
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, defaultFontSize);
    // One family for all three generic names, so a body that asks for serif or sans-serif text
    // gets the system font too.
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    settings->setFontFamily(QWebEngineSettings::StandardFont, family);
    settings->setFontFamily(QWebEngineSettings::SerifFont, family);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
    // A page's background is opaque white by default and would cover the row's colour.
    page->setBackgroundColor(Qt::transparent);
    QObject::connect(view->bodyPage(), &MessageBodyPage::linkClicked, this, [this](const QUrl &url) { openLink(url); });
    QObject::connect(
        view->bodyPage(), &MessageBodyPage::newWindowLink, this, [this](const QUrl &url) { openLink(url); });
    // The view is captured along with the row, so a late signal from a replaced view can be told
    // from one of the current view.
    QObject::connect(view, &QWebEngineView::loadFinished, this, [this, view](bool ok) { bodyLoadFinished(view, ok); });
    m_webView = view;
}

void NoteTableCellView::bodyLoadFinished(MessageWebView *view, bool ok)
{
    // A refused navigation ends as a failed load; the body stays.
    if (!ok || view != m_webView || view->isCleanedUp() || !m_note)
        return;
    // The script answers later. The weak pointers cover a row or view that is gone by then, and
    // the id lets bodyMeasured() notice that the row has moved on to another note.
    QPointer<NoteTableCellView> self(this);
    QPointer<MessageWebView> measured(view);
    const QString noteId = m_note->id;
    view->page()->runJavaScript(
        bodyHeightScript, QWebEngineScript::ApplicationWorld, [self, measured, noteId](const QVariant &result) {
            // Stays false for a result that is no number, such as undefined, so that a failed
            // script isn't taken for a height of 0.
            bool number = false;
            const double height = result.toDouble(&number);
            if (self && measured && number)
                self->bodyMeasured(measured, noteId, height);
        });
}

void NoteTableCellView::bodyMeasured(MessageWebView *view, const QString &noteId, double offsetHeight)
{
    // Another note or view since: not this row's height any more.
    if (view != m_webView || view->isCleanedUp() || !m_note || m_note->id != noteId)
        return;
    // Zero is accepted: an empty body still gets the margin, a height of 50.
    if (!std::isfinite(offsetHeight) || offsetHeight < 0)
        return;
    // An offsetHeight of 200 gives 250 here; the list's heightOfRow() makes a row of 290 from a
    // recorded 250.
    const double height = offsetHeight + heightMargin;
    // The list first, then the container, so the row is never shorter than
    // what it holds.
    m_stores.stateStore().emit(StateStoreAction::ContactNoteHeight { std::make_shared<ContactNote>(*m_note), height });
    // The bus was told the unbounded height; the bound applies as the container is resized, and
    // heightOfRow() applies the same one for the row.
    m_containerHeight->setConstant(height);
}

void NoteTableCellView::openLink(const QUrl &url)
{
    openURLWithBackgroundOption(url);
}

void NoteTableCellView::collapseButtonPressed()
{
    // Null after reuse, when a press does nothing. ResourceDataSourceDelegate answers by toggling
    // the note as a click on its row would.
    if (m_delegate)
        m_delegate->noteTableCellViewShouldCollapse(this);
}

void NoteTableCellView::deleteNoteButtonPressed()
{
    if (!m_note)
        return;
    // The completion holds the note, not the row.
    const QString id = m_note->id;
    // The callback must not capture the row, which may be gone when the user answers. The store is
    // taken by address, so it has to outlive the alert.
    ContactNoteStore *notes = &m_stores.contactNoteStore();
    Alert::show(QStringLiteral("Are you sure you want to delete this note?"),
        QStringLiteral("Once you delete this note you will not be able to recover it. Would you like to proceed?"),
        QStringLiteral("Ok"), QStringLiteral("Cancel"), [notes, id] {
            deletions().hold<Empty>(notes->delete_(id).observeOn(Scheduler::main()), {}, [id](const Error &error) {
                // The id is cut to 64 characters to keep the log line short.
                qCInfo(systemLog()) << "contact notes: deleting the note" << id.left(64)
                                    << "failed:" << error.description();
                Alert::show(QStringLiteral("Error deleting this note."),
                    QStringLiteral("There was an error deleting this note. Please try again later!\nDescription: ")
                        + error.description(),
                    QStringLiteral("Ok"));
            });
        });
}

void NoteTableCellView::prepareForReuse()
{
    // With no note, a height still on its way is dropped, and the next configure() loads a new
    // body even for the same note.
    m_note.reset();
    m_deleteButton->hide();
    removeWebView();
    m_delegate = nullptr;
}

void NoteTableCellView::removeWebView()
{
    // The member is cleared before cleanup, so a callback that cleanup sets off finds that its
    // view is no longer the current one.
    MessageWebView *view = m_webView;
    m_webView = nullptr;
    if (!view)
        return;
    // Retired and not deleted here, because this can run inside one of the view's own callbacks;
    // the destructor is where waiting views are deleted.
    view->cleanup();
    MessageBodyProfile::retire(view);
}

} // namespace orvanta

/*
 * Builds the thread list screen, binds its table to one list model, and registers the factories
 * for this screen, the search drop-down and the tracking pop-over. The first call to view() leads
 * to viewDidLoad, which lays out the widgets, makes the adaptor, makes the model with that
 * adaptor, sets the first mode and only then subscribes to the stores. Tab and filter changes both
 * end in setMode, which sizes the first batch before the model gets the mode. The widget accessors
 * call view() first, because the pointers they return are filled in by buildView.
 */
#include "threads/ThreadsViewController.h"

#include "Drafts/Draft.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "kit/ControllerFactory.h"
#include "kit/PopoverWindowController.h"
#include "popovers/TracksViewController.h"
#include "state/AppGlobals.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// The button names the filter in force, not the one a click would bring: "UNREAD" is written
// together with the unread mode.
const QString allTitle = QStringLiteral("ALL");
const QString unreadTitle = QStringLiteral("UNREAD");

// The header's title: plain text on one line, cut at its right end with an
// ellipsis when wider than the header leaves it.
class ElidedTitleLabel final : public QLabel {
public:
    ElidedTitleLabel()
    {
        // Keeps QLabel from reading markup into a title, such as a typed search holding "<b>",
        // when it works out its size hints.
        setTextFormat(Qt::PlainText);
        // With the width ignored, a long title cannot push the header wider; the label takes what
        // the row leaves and shownText cuts to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(40);
    }
    // What is drawn: the text up to its first line break, elided.
    QString shownText() const
    {
        QString line = text();
        // Matches carriage return, line feed and the Unicode line and paragraph separators, so
        // "Search: a\nb" is shown as "Search: a".
        const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
        if (end >= 0)
            line.truncate(end);
        line.replace(QChar(0), QChar(0xFFFD));
        // The width is read at each call and nothing is stored, so the paint after a resize elides
        // afresh while text() keeps the full title.
        return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    }
};

} // namespace

// No suggestions give 98, three give 98 + 120 = 218, and eight or more give 98 + 320 = 418.
int ThreadsViewController::popoverHeight(std::size_t suggestions)
{
    // The minimum is taken on the unsigned size before the cast, so a very large count cannot
    // overflow the int.
    const int shown = int(std::min<std::size_t>(8, suggestions));
    return std::min(508, 98 + 40 * shown);
}

// Keeps a reference, not a copy, so the stores must outlive the screen.
ThreadsViewController::ThreadsViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

// The subscriptions go first, then the list: its last reports must not reach
// a half-torn adaptor. The widgets may have gone with their window already.
ThreadsViewController::~ThreadsViewController()
{
    m_forever.dispose();
    m_cancelable.dispose();
    m_dataSource.reset();
    m_dataSourceDelegate.reset();
}

ThreadsTableView *ThreadsViewController::tableView()
{
    view();
    return m_tableView;
}

DesignableView *ThreadsViewController::headerView()
{
    view();
    return m_headerView;
}

QLabel *ThreadsViewController::titleLabel()
{
    view();
    return m_titleLabel;
}

QLineEdit *ThreadsViewController::searchField()
{
    view();
    return m_searchField;
}

Button *ThreadsViewController::filterButton()
{
    view();
    return m_filterButton;
}

Spinner *ThreadsViewController::activityIndicator()
{
    view();
    return m_activityIndicator;
}

// An unchanged title emits nothing. The label follows the signal, and buildView copies the current
// title into it, so a title set before the view exists is not lost.
void ThreadsViewController::setMailboxTitle(const QString &title)
{
    if (title == m_mailboxTitle)
        return;
    m_mailboxTitle = title;
    Q_EMIT mailboxTitleChanged(m_mailboxTitle);
}

qint64 ThreadsViewController::count() const
{
    return m_dataSource ? m_dataSource->count() : 0;
}

// A row outside the list, or any row before the model exists, yields a draft made from an empty
// object. A caller that handles drafts must therefore compare the row with count() itself, or it
// takes the placeholder for a real one.
ThreadsDataSourceItem ThreadsViewController::item(qint64 row) const
{
    if (m_dataSource && row >= 0 && row < m_dataSource->count())
        return (*m_dataSource)[row];
    return ThreadsDataSourceItem::draft(std::make_shared<Draft>(QJsonObject()));
}

ThreadsDataSourceMode ThreadsViewController::currentMode() const
{
    return m_dataSource ? m_dataSource->mode() : ThreadsDataSourceMode::search(QString());
}

// Does nothing until the model exists, so a mode asked for earlier is dropped, not kept for later.
void ThreadsViewController::setMode(const ThreadsDataSourceMode &mode)
{
    if (!m_dataSource)
        return;
    // Before the table has its height on screen, a screen's worth.
    const int height = m_tableView && m_tableView->isVisible() ? m_tableView->viewport()->height() : 0;
    const double row = m_dataSourceDelegate ? m_dataSourceDelegate->rowHeight(mode) : 0;
    // The batch is set before the mode because the load that the mode starts is what it sizes. A
    // viewport of 610 with rows of 72 gives 8.47, rounded up to 9; one of 300 gives 5, raised to
    // the minimum of 8. Without a visible table or a row height the model's default is used.
    m_dataSource->setFirstBatch(height > 0 && row > 0 ? std::max(int(std::ceil(height / row)), minimumFirstBatch)
                                                      : ThreadsDataSource::defaultFirstBatch);
    m_dataSource->set(mode);
}

void ThreadsViewController::buildView()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    // A plain child widget paints its palette's window colour only with this on; the white set
    // above would otherwise not show.
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_headerView = new DesignableView;
    m_headerView->setBackgroundColor(ColorPalette::white());
    auto *header = new QVBoxLayout(m_headerView);
    header->setContentsMargins(16, 12, 12, 10);
    header->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new ElidedTitleLabel;
    m_titleLabel = title;
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // Measured after the enlarged bold font is set; taken earlier, the height would be that of the
    // smaller font.
    title->setFixedHeight(title->fontMetrics().height() + 4);
    title->setText(m_mailboxTitle);
    connect(this, &ThreadsViewController::mailboxTitleChanged, title, &QLabel::setText);
    titleRow->addWidget(title, 1);
    m_activityIndicator = new Spinner;
    QSizePolicy keepPlace = m_activityIndicator->sizePolicy();
    // The hidden spinner keeps its place in the row, so the title is not elided anew each time it
    // appears or goes.
    keepPlace.setRetainSizeWhenHidden(true);
    m_activityIndicator->setSizePolicy(keepPlace);
    m_activityIndicator->hide();
    titleRow->addWidget(m_activityIndicator);
    m_filterButton = new Button(allTitle);
    m_filterButton->setFlat(true);
    m_filterButton->setCursor(Qt::PointingHandCursor);
    // A click on the filter leaves the keyboard focus where it was, in the table or the search
    // field.
    m_filterButton->setFocusPolicy(Qt::NoFocus);
    QFont small = m_filterButton->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setBold(true);
    m_filterButton->setFont(small);
    // As wide as its longer title, so the title beside it keeps the rest.
    m_filterButton->setFixedWidth(QFontMetrics(small).horizontalAdvance(unreadTitle) + 12);
    m_filterButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_filterButton->setTitleTextColor(ColorPalette::gray());
    connect(m_filterButton, &QPushButton::clicked, this, [this] { filterButtonPressed(); });
    titleRow->addWidget(m_filterButton);
    header->addLayout(titleRow);
    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(QStringLiteral("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->installEventFilter(this);
    // textEdited is not emitted for setText, so showTab can empty the field without starting a
    // search. The first edit opens the editing session before the change itself is handled.
    connect(m_searchField, &QLineEdit::textEdited, this, [this] {
        if (!m_editing)
            searchFieldShouldBeginEditing();
        searchFieldTextDidChange();
    });
    header->addWidget(m_searchField);
    layout->addWidget(m_headerView);

    auto *line = new DesignableView;
    line->setBackgroundColor(ColorPalette::mist());
    line->setFixedHeight(1);
    layout->addWidget(line);

    m_tableView = new ThreadsTableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setAllowsMultipleSelection(true);
    ThreadsDataSourceDelegate::registerCells(m_stores, m_tableView);
    layout->addWidget(m_tableView, 1);
}

void ThreadsViewController::viewDidLoad()
{
    buildView();
    // The adaptor comes first because the model is created with it. Its lookups may run before
    // m_dataSource is assigned, and count, item and currentMode all answer for a missing model.
    // They capture this directly, which is why the destructor lets go of the adaptor.
    m_dataSourceDelegate = std::make_shared<ThreadsDataSourceDelegate>(
        m_stores, m_tableView, ThreadsDataSourceDelegateType::Default, [this](qint64 row) { return item(row); },
        [this] { return currentMode(); }, [this] { return listDataSource(); }, [this] { return count(); });
    // The tab is all inboxes here: the inbox of every account.
    const MailBox mailbox = m_tab.mailbox().value_or(MailBox(MailBox::Kind::inbox));
    // Made empty and then set, so its first reports find the list in place.
    m_dataSource = ThreadsDataSource::create(
        ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), m_dataSourceDelegate, false);
    setMode(ThreadsDataSourceMode::mail(mailbox));
    // The page reaches the list through the store's events; this stream's
    // end, failure included, changes nothing here.
    m_forever.add(m_stores.threadStore()
                      .get(mailbox, std::nullopt, {}, ThreadStore::FetchLimit)
                      .subscribe([](const std::vector<Thread> &) {}, [](const Error &) {}));

    m_openedTabUnselected = true;

    // Subscribed last, so an event delivered during subscription finds the widgets, the adaptor
    // and the model in place.
    subscribeStateStore();
    subscribeHotkeyStore();
    subscribeDraftStore();
    subscribeThreadStore();
    subscribeSearchStream();

    if (ControllerFactory::hasController(QStringLiteral("Main"), QStringLiteral("searchViewController"))) {
        QPointer<ThreadsViewController> self(this);
        app::delay(popoverSetUpSeconds, [self] {
            if (self)
                self->configurePopover();
        });
    }
}

void ThreadsViewController::showTab(const Tab &tab)
{
    view();
    m_searchField->setText(QString());
    // A query typed before and still waiting for its pause must not take the
    // list back into a search the user has left.
    m_searchRequestStream.onNext(QString());
    // Title, tab and button text are updated ahead of the model check, so they hold even when
    // there is no list to switch.
    setMailboxTitle(tab.displayName());
    m_tab = tab;
    // The filter is never carried into the mode set here, so the button
    // must not name one.
    m_filterButton->setText(allTitle);
    m_openedTabUnselected = false;
    if (!m_dataSource)
        return;
    switch (tab.kind()) {
    case Tab::Kind::drafts:
        setMode(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::drafts));
        return;
    case Tab::Kind::sendLater:
        setMode(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::sendLater));
        return;
    default:
        // A tab without a mailbox sets no mode, and the list keeps the one it has.
        if (const std::optional<MailBox> mailbox = tab.mailbox())
            setMode(ThreadsDataSourceMode::mail(*mailbox));
        return;
    }
}

// On the inbox the first press shows unread threads and the next shows all again. On the sent
// mailbox each press sets the plain list.
void ThreadsViewController::filterButtonPressed()
{
    view();
    const ThreadsDataSourceMode mode = currentMode();
    if (mode.kind == ThreadsDataSourceMode::Kind::mail && mode.mailbox) {
        // Refers into the local copy of the mode, so it stays valid while setMode replaces the
        // mode held by the model.
        const MailBox &mailbox = *mode.mailbox;
        if (mailbox.kind() == MailBox::Kind::sent || mode.filters.contains(ThreadsDataSourceModeFilter::unread)) {
            m_filterButton->setText(allTitle);
            setMode(ThreadsDataSourceMode::mail(mailbox));
        } else {
            m_filterButton->setText(unreadTitle);
            setMode(ThreadsDataSourceMode::mail(mailbox, { ThreadsDataSourceModeFilter::unread }));
        }
    }
    m_filterButton->setTitleTextColor(ColorPalette::gray());
}

void registerThreadsControllers(const LibraryStoresSource &stores)
{
    // The store source is copied into the factory and called when a screen is made, not at
    // registration. The screen keeps a reference to the stores it yields, so they have to last as
    // long as the screen.
    ControllerFactory::registerViewController(
        QStringLiteral("Threads"), QString(), [stores] { return new ThreadsViewController(stores()); });
    ControllerFactory::registerViewController(
        QStringLiteral("Main"), QStringLiteral("searchViewController"), [] { return new SearchViewController; });
    // Every thread row's tracking pop-over.
    ControllerFactory::registerViewController(
        TracksViewController::storyboard(), TracksViewController::identifier(), [stores] {
            const LibraryStores &library = stores();
            return new TracksViewController(
                library.trackStore(), library.contactStore(), library.analytics(), library.stateStore());
        });
}

} // namespace orvanta

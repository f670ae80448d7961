/*
 * Builds the feed panel and turns typing, menu choices and Escape into modes of one activity list.
 * Typed text runs through a subject and a debounce before it reaches the list, while a menu choice
 * and Escape set the mode directly; all three read the same selected filters. The table never
 * touches the list itself: it asks the adaptor, which calls back into count() and item() here.
 * Loading the view creates adaptor and list in that order, and cleanup() releases them, after
 * which the callbacks answer with no rows.
 */
#include "activity/ActivityFeedViewController.h"

#include "Activity/ActivityDataSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "activity/ActivityFeedDataSourceDelegate.h"
#include "activity/NoActivityTableCellView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/MenuViewController.h"
#include "controls/NotificationTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

ActivityFeedViewController::ActivityFeedViewController(ActivityStore &activities, ThreadStore &threads,
    UserStore &users, ContactStore &contacts, StateStore &states, QObject *parent)
    : ViewController(parent)
    , m_activities(activities)
    , m_threads(threads)
    , m_users(users)
    , m_contacts(contacts)
    , m_states(states)
{
}

ActivityFeedViewController::~ActivityFeedViewController()
{
    // Subscriptions end first, so no search or thread action arrives while the list is being taken
    // down. After cleanup() the list pointer is already null and the step below is skipped.
    m_forever.dispose();
    // The owner should have cleaned up; a list left running would go on
    // reading the store for nobody.
    if (m_dataSource)
        m_dataSource->cleanup();
    m_dataSourceDelegate.reset();
}

QLineEdit *ActivityFeedViewController::searchField()
{
    // Asking for the view loads it on first use and so fills the pointer. The other view accessors
    // work the same way, and the order in which they are called does not matter.
    view();
    return m_searchField;
}

Button *ActivityFeedViewController::filterButton()
{
    view();
    return m_filterButton;
}

DesignableView *ActivityFeedViewController::loadingView()
{
    view();
    return m_loadingView;
}

Spinner *ActivityFeedViewController::progressIndicator()
{
    view();
    return m_progressIndicator;
}

TableView *ActivityFeedViewController::tableView()
{
    view();
    return m_tableView;
}

QWidget *ActivityFeedViewController::headerView()
{
    view();
    return m_headerView;
}

void ActivityFeedViewController::setFilterButton(Button *button)
{
    // The pointer is guarded, so it turns null by itself when the button is destroyed. A null
    // argument just clears it.
    m_filterButton = button;
    if (button)
        button->setTitleTextColor(ColorPalette::gray());
}

QWidget *ActivityFeedViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("activityFeed"));
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The strip stands above the table, so the first row starts 50 px down.
    m_headerView = new QWidget(root);
    m_headerView->setFixedHeight(headerHeight);
    auto *strip = new QHBoxLayout(m_headerView);
    strip->setContentsMargins(10, 10, 10, 10);
    strip->setSpacing(8);
    m_searchField = new QLineEdit(m_headerView);
    m_searchField->setPlaceholderText(QStringLiteral("Search"));
    m_searchField->setClearButtonEnabled(true);
    strip->addWidget(m_searchField, 1);
    auto *button = new Button(rawValue(ActivityFilter::allActivity), m_headerView);
    button->setFixedHeight(30);
    button->setBorderWidth(0);
    button->setBackgroundColor(Qt::transparent);
    strip->addWidget(button);
    // Goes through the setter rather than the member, so the title gets its gray colour.
    setFilterButton(button);
    column->addWidget(m_headerView);

    // The table and its cover share one cell; the cover lies on top.
    auto *body = new QWidget(root);
    auto *stack = new QGridLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    m_tableView = new TableView(body);
    m_tableView->setFrameShape(QFrame::NoFrame);
    stack->addWidget(m_tableView, 0, 0);
    // Made after the table in the same parent, which is what puts it above the table in Qt's
    // stacking order. Swapping the two would hide the spinner behind the rows.
    m_loadingView = new DesignableView(body);
    m_loadingView->setBackgroundColor(ColorPalette::white());
    auto *centre = new QVBoxLayout(m_loadingView);
    m_progressIndicator = new Spinner(m_loadingView);
    centre->addWidget(m_progressIndicator, 0, Qt::AlignCenter);
    stack->addWidget(m_loadingView, 0, 0);
    // The stretch of 1 gives the table all the height left under the fixed 50 px strip.
    column->addWidget(body, 1);
    return root;
}

void ActivityFeedViewController::viewDidLoad()
{
    TableView *table = m_tableView;
    ContactStore *contacts = &m_contacts;
    // The cells are registered before the adaptor and the list exist, so the first row asked for
    // already finds its factory. The factories hold the contact and state stores by pointer, and
    // both have to outlive the table.
    table->registerCell(ActivityFeedDataSourceDelegate::notificationCell(),
        [contacts] { return new NotificationTableCellView(*contacts); });
    table->registerCell(ActivityFeedDataSourceDelegate::loadMoreCell(), [] { return new LoadMoreTableCellView; });
    table->registerCell(ActivityFeedDataSourceDelegate::emptyStateCell(),
        [states = &m_states] { return new NoActivityTableCellView(*states); });

    // Shared by the callbacks below. The adaptor, the timer and the subscriptions may run after
    // the screen is gone; they then find null and do nothing or report no rows.
    QPointer<ActivityFeedViewController> self(this);
    // textEdited fires for the user's edits, not for setText() or clear(). That keeps
    // cancelOperation() from feeding its own clearing back into the search.
    QObject::connect(m_searchField, &QLineEdit::textEdited, this, [self](const QString &text) {
        if (self)
            self->searchTextEdited(text);
    });
    m_searchField->installEventFilter(this);
    QObject::connect(m_filterButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->filterButtonPressed();
    });

    subscribeStateStore();
    subscribeSearch();
    // Made before the list, which is given the adaptor below. Until m_dataSource is set, its
    // callbacks report 0 rows and empty items.
    m_dataSourceDelegate = std::make_shared<ActivityFeedDataSourceDelegate>(
        m_threads, m_users, m_states, table,
        [self](qint64 row) { return self ? self->item(row) : ActivityDataSourceItem::empty(); },
        [self] { return self ? self->currentDataSource() : nullptr; },
        [self]() -> qint64 { return self ? self->count() : 0; });
    // Told of its rows only once it is the screen's: the callbacks read it.
    m_dataSource = ActivityDataSource::create(ActivityDataSourceMode::feed({}), {}, { .activities = &m_activities });
    // The list is assigned first on purpose: if it reports rows during this call, the adaptor
    // already reads the right count through the screen.
    m_dataSource->setDelegate(m_dataSourceDelegate);
    table->reloadData();
    m_progressIndicator->startAnimation();
    // The cover goes by the clock, not by the arrival of rows. It starts to fade at 0.35 s and is
    // gone at about 0.65 s, even if the list is still loading.
    app::delay(loadingCoverSeconds, [self] {
        if (self)
            self->hideLoadingView();
    });
}

void ActivityFeedViewController::hideLoadingView()
{
    fadeOut(m_loadingView, loadingFadeSeconds);
    m_progressIndicator->stopAnimation();
}

void ActivityFeedViewController::subscribeStateStore()
{
    QPointer<ActivityFeedViewController> self(this);
    m_forever.add(m_states.observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
        const auto *selected = action.payload<StateStoreAction::ThreadSelected>();
        if (!self || !selected || !self->m_tableView)
            return;
        // The feed's own clicks carry the adaptor as sender. Without this check, opening a thread
        // from the feed would clear the row just clicked.
        if (selected->sender == self->m_dataSourceDelegate.get())
            return;
        if (self->m_tableView->selectedRow() >= 0)
            self->m_tableView->deselectAll();
    }));
}

void ActivityFeedViewController::subscribeSearch()
{
    QPointer<ActivityFeedViewController> self(this);
    // Each new text restarts the pause. With "a" at 0 s and "ab" at 0.1 s, only "ab" is applied,
    // at about 0.3 s.
    m_forever.add(m_searchStream.asObservable()
                      .debounce(durationFromSeconds(searchDebounceSeconds), Scheduler::main())
                      .subscribe([self](const QString &text) {
                          if (self)
                              self->applySearch(text);
                      }));
}

void ActivityFeedViewController::searchTextEdited(const QString &text)
{
    // A new edit lifts the block set by Escape. The older pending text still cannot come through,
    // because this text replaces it in the debounce.
    m_searchCancelled = false;
    m_searchStream.onNext(text);
}

void ActivityFeedViewController::applySearch(const QString &text)
{
    // The flag is tested at the end of the pause, not when the text was typed. For "ab" typed at 0
    // s and Escape at 0.1 s, the text arrives here at 0.2 s and is dropped.
    if (m_searchCancelled || !m_dataSource)
        return;
    // The filters are read now, so a menu choice made during the pause counts for this text too.
    m_dataSource->set(text.isEmpty() ? ActivityDataSourceMode::feed(m_selectedFilters)
                                     : ActivityDataSourceMode::search(text, m_selectedFilters));
}

qint64 ActivityFeedViewController::count() const
{
    return m_dataSource ? m_dataSource->count() : 0;
}

ActivityDataSourceItem ActivityFeedViewController::item(qint64 row) const
{
    // Guards the index operator of the list; a row that has just gone away gives the empty item.
    if (!m_dataSource || row < 0 || row >= m_dataSource->count())
        return ActivityDataSourceItem::empty();
    return (*m_dataSource)[row];
}

void ActivityFeedViewController::filterButtonPressed()
{
    Button *button = filterButton();
    if (!button || !button->parentWidget())
        return;
    // The titles are added in the order of m_activityFilters, because the menu reports only an
    // index and filterSelected() looks it up in that same vector.
    QStringList titles;
    for (ActivityFilter filter : m_activityFilters)
        titles << rawValue(filter);
    QPointer<ActivityFeedViewController> self(this);
    // The button's geometry is in its parent's coordinates, which is why the parent is passed
    // along with it.
    MenuViewController::show(
        titles, button->geometry(), button->parentWidget(), Popover::Edge::bottom, [self](int index) {
            if (self)
                self->filterSelected(index);
        });
}

void ActivityFeedViewController::filterSelected(int index)
{
    // An index outside the menu, such as -1 or 4 with the four choices, changes nothing.
    if (index < 0 || index >= int(m_activityFilters.size()))
        return;
    const ActivityFilter choice = m_activityFilters[std::size_t(index)];
    if (Button *button = filterButton()) {
        button->setText(rawValue(choice));
        button->setTitleTextColor(ColorPalette::gray());
    }
    // Stored even without a list. With one, index 1 while the field holds "bob" sets the title
    // "Read", the filters to open, and the mode to a search for "bob" with that filter.
    m_selectedFilters = dataSourceFilters(choice);
    if (!m_dataSource)
        return;
    // Takes the field's current text, not the last one applied, so a choice made within the typing
    // pause does not wait for it.
    const QString text = m_searchField ? m_searchField->text() : QString();
    m_dataSource->set(text.isEmpty() ? ActivityDataSourceMode::feed(m_selectedFilters)
                                     : ActivityDataSourceMode::search(text, m_selectedFilters));
}

void ActivityFeedViewController::cancelOperation()
{
    // The mode is set below by hand, since clearing in code sends no text through the stream.
    m_searchField->clear();
    m_searchCancelled = true;
    if (m_dataSource)
        m_dataSource->set(ActivityDataSourceMode::feed(m_selectedFilters));
    // Focus moves only while the panel sits in a window.
    if (m_tableView && view()->window())
        m_tableView->setFocus(Qt::OtherFocusReason);
}

bool ActivityFeedViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the field's own destruction still reaches this
    // filter, and the guarded pointer may not be read then.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && !m_ended
        && watched == m_searchField) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape with a modifier, such as Shift+Escape, is left to the normal handling.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Taken before the window's shortcuts see it; acted on as the key.
            key->accept();
            if (event->type() == QEvent::KeyPress)
                cancelOperation();
            // Both events are consumed, but only the key press acts, so one Escape cancels once.
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

void ActivityFeedViewController::cleanup()
{
    // The list is told to stop while this screen still holds it, then released. From there count()
    // gives 0, item() gives empty and the adaptor's callbacks get a null list.
    if (m_dataSource)
        m_dataSource->cleanup();
    m_dataSource.reset();
    m_dataSourceDelegate.reset();
    if (m_searchField) {
        m_searchField->removeEventFilter(this);
        QObject::disconnect(m_searchField, &QLineEdit::textEdited, this, nullptr);
    }
    // Stops eventFilter() from reading the field pointer while the views are being destroyed
    // later.
    m_ended = true;
    m_forever.dispose();
}

} // namespace orvanta

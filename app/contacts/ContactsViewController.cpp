/*
 * Runs the contacts screen: a title bar, a search field, an action bar for ticked rows and the
 * table. Typing, menu choices and a return to the screen all end in setMode, which hands a mode to
 * the data source; the source reports row changes through Rows, and these become table updates.
 * Ticks are kept by email apart from the rows, and decide whether the action bar shows. The
 * widgets are made in viewDidLoad, so code that may run earlier asks for view() first or checks
 * for them. Subscriptions are collected in m_forever and end with the screen.
 */
#include "contacts/ContactsViewController.h"

#include "contacts/ContactsSubscriptions.h"
#include "contacts/ContactsTableHeaderView.h"
#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ContactsMenuItem.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "kit/Popover.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <chrono>
#include <set>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// Reuse keys: viewDidLoad registers a maker under each, and viewFor and teamCell ask the table for
// cells by the same key. The name, email and groups columns share textFieldCell.
const QString checkboxCell = QStringLiteral("checkboxCell");
const QString avatarCell = QStringLiteral("avatarCell");
const QString teamCellIdentifier = QStringLiteral("teamCell");
const QString textFieldCell = QStringLiteral("textFieldCell");

// The table takes int rows in a set, so positions come out sorted and without repeats: 4, 2, 2
// becomes 2, 4.
std::set<int> rowSet(const std::vector<qint64> &positions)
{
    std::set<int> rows;
    for (const qint64 position : positions)
        rows.insert(int(position));
    return rows;
}

void styleWhiteButton(Button *button)
{
    button->setBackgroundColor(ColorPalette::white());
    button->setCornerRadius(3);
    button->setBorderColor(colorWithRgba(u"#eeeeee"));
    button->setBorderWidth(1);
    button->setTitleTextColor(ColorPalette::gray());
}

QLabel *plainLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // These labels also show group names and search text. With QLabel's automatic format a group
    // named "<b>x</b>" would be rendered as markup instead of being shown as typed.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

// A group that is the user's alone, while the user is in a team.
std::optional<Team> teamToShareWith(TeamStore &teams, const std::optional<QString> &recordTeam)
{
    // Serves groups and contacts alike. A team comes back only when the user has one and the
    // record has none; a record whose team is set, even to an empty string, yields nothing, and
    // the share offer stays hidden.
    std::optional<Team> team = teams.currentTeam();
    if (!team || recordTeam)
        return std::nullopt;
    return team;
}

} // namespace

// The list's delegate and the table's source and delegate, handing every
// call to the screen while it lives.
class ContactsViewController::Rows : public DataSourceDelegate, public TableDataSource, public TableDelegate {
public:
    explicit Rows(ContactsViewController *owner)
        : m_owner(owner)
    {
    }
    void dataSourceWithInserted(const std::vector<qint64> &positions) override
    {
        if (m_owner)
            m_owner->dataSourceWithInserted(positions);
    }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override
    {
        if (m_owner)
            m_owner->dataSourceWithUpdated(positions);
    }
    void dataSourceWithRemoved(const std::vector<qint64> &positions) override
    {
        if (m_owner)
            m_owner->dataSourceWithRemoved(positions);
    }
    int numberOfRows(KitTableView *) override
    {
        // The constructor hands Rows to the data source before m_dataSource is assigned, so a
        // missing source counts as an empty table, as does a missing owner.
        return m_owner && m_owner->m_dataSource ? int(m_owner->m_dataSource->count()) : 0;
    }
    QWidget *viewFor(KitTableView *, int column, int row) override
    {
        return m_owner ? m_owner->viewFor(column, row) : nullptr;
    }
    KitRowView *rowViewForRow(KitTableView *table, int row) override
    {
        // Every row looks alike: one that scrolled out serves the next.
        static const QString identifier = QStringLiteral("contactRow");
        if (KitRowView *reused = table->makeRowView(identifier))
            return reused;
        QColor selected = ColorPalette::translucentMist();
        selected.setAlphaF(0.5f);
        auto *made = new TableRowView(row, table, selected, ColorPalette::translucentMist(), ColorPalette::white());
        // Without this tag makeRowView could not find the row again under the identifier asked for
        // above.
        KitTableView::setIdentifier(made, identifier);
        return made;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return rowHeight; }
    std::optional<bool> shouldSelectRow(KitTableView *, int row) override
    {
        return m_owner ? m_owner->shouldSelectRow(row) : false;
    }
    // No sorting or anything else on a header press.
    void mouseDownInHeaderOfTableColumn(KitTableView *, int) override { }

    // Set to null by hand in the screen's destructor as well, because a QPointer clears itself
    // only once the QObject base is being destroyed.
    QPointer<ContactsViewController> m_owner;
};

// The order here is the table's column order, since viewDidLoad adds the columns in turn and
// viewFor indexes this list with the table's column number. The groups column's width of 0 marks
// it as having no fixed share in fitColumns.
const std::vector<ContactsViewController::Column> &ContactsViewController::columns()
{
    static const std::vector<Column> all {
        { QStringLiteral("checkbox"), 48, QString() },
        { QStringLiteral("avatar"), 56, QString() },
        { QStringLiteral("name"), 220, QStringLiteral("Name") },
        { QStringLiteral("email"), 260, QStringLiteral("Email") },
        { QStringLiteral("team"), 56, QStringLiteral("Team") },
        { QStringLiteral("groups"), 0, QStringLiteral("Groups") },
    };
    return all;
}

// Rows must exist before the data source, which takes it as its delegate. The list starts with no
// mode; the first one is set when the screen appears or a menu item or search arrives. The loading
// stream is followed from here on, before there is a spinner, so its handler checks for one.
ContactsViewController::ContactsViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_rows(std::make_shared<Rows>(this))
{
    m_dataSource = ContactsDataSource::create(ContactsDataSourceMode::none(), m_rows);
    subscribeLoadingStream();
}

ContactsViewController::~ContactsViewController()
{
    // Several handlers capture this without a guard of their own, so the subscriptions end before
    // anything else is taken down.
    m_forever.dispose();
    // Rows is shared and may outlive the screen. Cutting the link here turns later calls into
    // no-ops, rather than letting them reach a screen whose members are already being destroyed.
    m_rows->m_owner = nullptr;
    // The table holds plain pointers to Rows, so they are withdrawn before m_rows lets go. A table
    // destroyed earlier has already set m_table to null.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

Popover *ContactsViewController::popover() const
{
    return m_popover;
}

// With userName "X", month 3 and day 7 the result is "X's Address Book 03/07"; with an empty
// userName it is "Address Book 03/07", without a stray "'s".
QString ContactsViewController::importGroupName(const QString &userName, const QDate &today)
{
    const QString owner = userName.isEmpty() ? QString() : userName + QStringLiteral("'s ");
    return owner + QStringLiteral("Address Book ") + today.toString(QStringLiteral("MM/dd"));
}

void ContactsViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    colors.setColor(QPalette::Base, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(20, 16, 20, 10);
    top->setSpacing(10);
    layout->addLayout(top);

    auto *titles = new QHBoxLayout;
    titles->setSpacing(10);
    m_modeLabel = plainLabel(QStringLiteral("All Contacts"), 20, QFont::DemiBold, ColorPalette::darkGray(), root);
    m_modeLabel->setObjectName(QStringLiteral("modeLabel"));
    // A minimum of 0 and an ignored size hint let the layout squeeze the label below its text's
    // width; otherwise a long group name would force the whole pane wider.
    m_modeLabel->setMinimumWidth(0);
    m_modeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_resultsNumber = plainLabel(QStringLiteral("0"), 13, QFont::Normal, ColorPalette::gray(), root);
    m_resultsNumber->setObjectName(QStringLiteral("resultsNumberLabel"));
    m_contactsProgress = new Spinner(root);
    m_contactsProgress->hide();
    m_importProgress = new Spinner(root);
    m_importProgress->hide();
    m_import = new Button(QStringLiteral("  Import"), root);
    m_import->setObjectName(QStringLiteral("importContactsButton"));
    m_import->setFixedSize(120, 30);
    styleWhiteButton(m_import);
    // The title gives way first on a narrow pane; the count and the import
    // stay whole.
    titles->addWidget(m_modeLabel, 1);
    titles->addWidget(m_resultsNumber);
    titles->addWidget(m_contactsProgress);
    titles->addWidget(m_importProgress);
    titles->addWidget(m_import);
    top->addLayout(titles);

    m_search = new QLineEdit(root);
    m_search->setObjectName(QStringLiteral("contactsSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search contacts"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedHeight(30);
    m_search->setMaximumWidth(360);
    top->addWidget(m_search);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    m_selectAll = new QCheckBox(root);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    m_selectAll->setFixedWidth(28);
    actions->addWidget(m_selectAll);
    const auto actionButton = [root](const QString &title, int width) {
        auto *button = new Button(title, root);
        button->setFixedSize(width, 30);
        return button;
    };
    m_newMessage = actionButton(QStringLiteral("New Message"), 120);
    m_newMessage->setBackgroundColor(ColorPalette::blue());
    m_newMessage->setTitleTextColor(ColorPalette::white());
    m_newMessage->setCornerRadius(3);
    m_addToGroup = actionButton(QStringLiteral("Add to Group"), 120);
    m_removeFromGroup = actionButton(QStringLiteral("Remove from Group"), 160);
    m_delete = actionButton(QStringLiteral("Delete"), 90);
    for (Button *button : { m_addToGroup, m_removeFromGroup, m_delete })
        styleWhiteButton(button);
    // setFixedSize pinned the minimum at 160. Releasing it lets m_removeWidth take the button down
    // to 0 while the list shows no group.
    m_removeFromGroup->setMinimumWidth(0);
    // The gap before Delete is a widget because its width changes with the mode: m_deleteLeading
    // sets it to 5 beside a visible Remove button and to 0 otherwise. A fixed spacing would leave
    // a double gap when that button has no width.
    auto *deleteGap = new QWidget(root);
    deleteGap->setFixedSize(0, 1);
    actions->addWidget(m_newMessage);
    actions->addSpacing(5);
    actions->addWidget(m_addToGroup);
    actions->addSpacing(5);
    actions->addWidget(m_removeFromGroup);
    actions->addWidget(deleteGap);
    actions->addWidget(m_delete);
    m_removeWidth.setTarget(m_removeFromGroup);
    m_removeWidth.setActive(true);
    m_deleteLeading = new kit::LayoutConstant(0, this);
    m_deleteLeading->setApply([deleteGap](double gap) { deleteGap->setFixedWidth(int(gap)); });
    actions->addStretch(1);

    m_shareView = new QWidget(root);
    m_shareView->setObjectName(QStringLiteral("shareView"));
    auto *share = new QHBoxLayout(m_shareView);
    share->setContentsMargins(0, 0, 0, 0);
    share->setSpacing(6);
    share->addWidget(
        plainLabel(QStringLiteral("Only you see this group."), 13, QFont::Normal, ColorPalette::gray(), m_shareView));
    m_shareButton = new Button(QStringLiteral("Share with your team"), m_shareView);
    m_shareButton->setTitleTextColor(ColorPalette::blue());
    m_shareButton->setFixedHeight(30);
    share->addWidget(m_shareButton);
    m_shareView->hide();
    actions->addWidget(m_shareView);
    top->addLayout(actions);
    // Starts with the bar hidden. The call touches all four buttons, m_removeWidth and
    // m_deleteLeading, so it has to come after they are made.
    toggleActionButtons(false);

    m_table = new TableView(root);
    // The table is a child of the root widget and can go before the screen does; the destructor
    // relies on this null to leave it alone.
    QObject::connect(m_table, &QObject::destroyed, this, [this] { m_table = nullptr; });
    m_table->setObjectName(QStringLiteral("contactsTable"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setRowHeight(rowHeight);
    m_table->registerCell(checkboxCell, [] { return new CheckboxTableCellView; });
    m_table->registerCell(avatarCell, [] { return new ContactAvatarTableCellView; });
    m_table->registerCell(teamCellIdentifier, [] { return new ContactButtonTableCellView; });
    StateStore &states = m_stores.stateStore();
    m_table->registerCell(textFieldCell, [&states] { return new ContactFieldTableCellView(states); });
    for (const Column &column : columns())
        m_table->addColumn(column.identifier, column.width, column.title);
    m_table->setHeaderView(new ContactsTableHeaderView);
    // Each standard header cell is replaced by the styled one. The title given to addColumn is
    // read from the old cell first, so the columns must be added before this loop.
    for (int column = 0; column < int(columns().size()); ++column)
        m_table->setHeaderCell(column, new ContactsTableHeaderCell(m_table->headerCell(column)->title()));
    m_table->setSelectionHighlightStyle(KitTableView::HighlightStyle::regular);
    m_table->setAllowsMultipleSelection(false);
    m_table->setDataSource(m_rows.get());
    m_table->setDelegate(m_rows.get());
    layout->addWidget(m_table, 1);
    // The filter lets fitColumns work on each new width of the table.
    m_table->installEventFilter(this);

    // textEdited reports only the user's changes, so text set by code would not start a search.
    connect(m_search, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importContactsButtonPressed(); });
    connect(m_shareButton, &QPushButton::clicked, this, [this] { shareButtonPressed(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteContactsButtonPressed(); });
    // clicked, unlike toggled, stays quiet when setMode unticks the box with setChecked(false), so
    // a mode change is not taken for a press.
    connect(m_selectAll, &QCheckBox::clicked, this, [this] { selectAllCheckboxButtonPressed(); });
    connect(m_newMessage, &QPushButton::clicked, this, [this] { newMessageButtonSelected(); });
    connect(m_addToGroup, &QPushButton::clicked, this, [this] { addToGroupButtonPressed(); });
    connect(m_removeFromGroup, &QPushButton::clicked, this, [this] { removeFromGroupButtonPressed(); });

    // Subscribed last, as the handlers use the widgets made above.
    subscribeContactGroupStore();
    subscribeStateStore();
    subscribeSearchStream();
    subscribeContactBookStore();
    subscribeHotkeyStore();
}

// Only watches: each event goes on to the base class, so the table still gets its resize.
bool ContactsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the table lays its viewport out: the new width is the event's.
    if (watched == m_table && event->type() == QEvent::Resize)
        fitColumns(static_cast<QResizeEvent *>(event)->size().width());
    return ViewController::eventFilter(watched, event);
}

void ContactsViewController::fitColumns(int tableWidth)
{
    // Name and address share what the fixed columns leave; the groups take
    // the rest.
    int fixed = 0;
    // Adds up the checkbox, avatar and team columns, 48 + 56 + 56 = 160. The groups column drops
    // out by its width of 0, and name and email by identifier, since their listed widths are only
    // starting values.
    for (const Column &column : columns()) {
        if (column.width > 0 && column.identifier != QLatin1String("name")
            && column.identifier != QLatin1String("email"))
            fixed += column.width;
    }
    // The scroll bar's width is set aside whether or not it shows, so the columns do not jump when
    // it appears. A table 900 wide with a 16-pixel bar leaves 900 - 16 - 160 = 724, giving the
    // name 202 and the email 246.
    const int shared = std::max(0, tableWidth - m_table->verticalScrollBar()->sizeHint().width() - fixed);
    // The lower bounds keep both columns readable on a narrow pane: with 324 to share, 28 and 34
    // percent would be 90 and 110, so 140 and 160 are used instead.
    m_table->setColumnWidth(columnIndexOf(QStringLiteral("name")), std::max(140, shared * 28 / 100));
    m_table->setColumnWidth(columnIndexOf(QStringLiteral("email")), std::max(160, shared * 34 / 100));
}

// Gives -1 for an identifier that is not in columns(), so callers pass names from that list.
int ContactsViewController::columnIndexOf(const QString &identifier)
{
    for (size_t column = 0; column < columns().size(); ++column) {
        if (columns()[column].identifier == identifier)
            return int(column);
    }
    return -1;
}

// Pairs with viewDidDisappear, which pauses the data source: coming back sets the last active mode
// again, and restoreMode decides whether the ticks survive.
void ContactsViewController::viewDidAppear()
{
    view();
    restoreMode(m_dataSource->lastActiveMode());
}

void ContactsViewController::viewDidDisappear()
{
    m_dataSource->pause();
}

// Only feeds the stream; the list changes later, when subscribeSearchStream passes the text to
// setMode.
void ContactsViewController::controlTextDidChange()
{
    m_searchStream.onNext(m_search->text());
}

// Rebuilds the lookup from group id to group that viewFor uses for the groups column. It is
// emptied first so that deleted groups do not linger.
void ContactsViewController::refreshGroups()
{
    m_allGroups.clear();
    for (const ContactGroup &group : m_stores.contactGroupStore().fetchAll())
        m_allGroups[group.id] = group;
}

// The single way to change what is listed. With keepSelection the ticks and the action bar stay as
// they are, which restoreMode uses on a return to the screen; searches and menu choices pass false
// and start with nothing ticked.
void ContactsViewController::setMode(const ContactsDataSourceMode &mode, bool keepSelection)
{
    // Asked for its effect: the labels and buttons used below exist only once the view has loaded.
    view();
    // Turned off again by the first inserted rows, or by the empty group check below.
    m_loadingStream.onNext(true);
    switch (mode.kind()) {
    case ContactsDataSourceMode::Kind::search:
        m_modeLabel->setText(
            mode.query().isEmpty() ? QStringLiteral("All Contacts") : QStringLiteral("Search: ") + mode.query());
        fadeOut(m_shareView, 0.3);
        break;
    case ContactsDataSourceMode::Kind::group: {
        // A mode of the group kind must carry its group, as the pointer is used unchecked here.
        const ContactGroup &group = *mode.contactGroup();
        m_modeLabel->setText(group.name);
        if (const std::optional<Team> team = teamToShareWith(m_stores.teamStore(), group.team)) {
            fadeIn(m_shareView, 0.25);
            m_shareButton->setHoverTip(QStringLiteral("This group is private to you. Click to share it with ")
                + team->name + QLatin1Char('.'));
        } else {
            fadeOut(m_shareView, 0.25);
        }
        // The list reports nothing more for a group without members until
        // its load ends; the count says so at once.
        QPointer<ContactsViewController> self(this);
        // The count is taken off the main thread so that a slow store does not hold up the screen.
        // The lambda keeps its own copy of the group, since the mode may be gone by then, and
        // touches the screen only after returning to the main thread.
        app::background([self, group, &groups = m_stores.contactGroupStore()] {
            if (groups.contactsCount(group) != 0)
                return;
            app::main([self, id = group.id] {
                if (!self)
                    return;
                // Only while that group still shows.
                const ContactsDataSourceMode shown = self->m_dataSource->mode();
                if (shown.kind() != ContactsDataSourceMode::Kind::group || shown.contactGroup()->id != id)
                    return;
                self->m_loadingStream.onNext(false);
                self->m_resultsNumber->setText(QStringLiteral("0"));
            });
        });
        break;
    }
    case ContactsDataSourceMode::Kind::none:
        break;
    }
    // Done before the list changes, so that rows filled for the new mode find the current group
    // names.
    refreshGroups();
    // Cleared before the new mode is set: rows made afterwards come out unticked, and
    // dataSourceWithInserted finds no ticks that would bring the bar back.
    if (!keepSelection) {
        toggleActionButtons(false);
        m_selectedEmails.clear();
        m_selectAll->setChecked(false);
    }
    m_dataSource->set(mode);
    // Shows the count as it stands right after the switch; the insert, update and remove reports
    // correct it as they arrive.
    showRowCount();
}

// A list that never had a mode opens on the empty search, which setMode titles "All Contacts". A
// real earlier mode is set again with its ticks kept.
void ContactsViewController::restoreMode(const ContactsDataSourceMode &mode)
{
    if (mode.isNone()) {
        setMode(ContactsDataSourceMode::search(QString()), false);
        return;
    }
    setMode(mode, true);
}

void ContactsViewController::toggleActionButtons(bool show)
{
    // Removing from a group makes sense only while one is listed. Then the button is 160 wide with
    // a gap of 5 before Delete; in other modes both are 0, and Delete sits 5 pixels after Add to
    // Group.
    const bool group = m_dataSource->mode().kind() == ContactsDataSourceMode::Kind::group;
    m_removeWidth.setConstant(group ? 160 : 0);
    m_deleteLeading->setConstant(group ? 5 : 0);
    for (QWidget *button : { m_newMessage, m_addToGroup, m_removeFromGroup, m_delete }) {
        if (show)
            fadeIn(button, 0.2);
        else
            fadeOut(button, 0.2);
    }
}

void ContactsViewController::showRowCount()
{
    m_resultsNumber->setText(QString::number(m_dataSource->count()));
}

void ContactsViewController::dataSourceWithInserted(const std::vector<qint64> &positions)
{
    // Rows have arrived, so the spinner requested by setMode can go.
    m_loadingStream.onNext(false);
    m_table->beginUpdates();
    m_table->insertRows(rowSet(positions), m_insertAnimation);
    m_table->endUpdates();
    showRowCount();
    // A return that kept the ticks shows their bar again with the rows.
    if (!m_selectedEmails.empty())
        toggleActionButtons(true);
}

// Whole rows are reloaded, since a changed contact may affect its name, email, team and groups
// cells at once.
void ContactsViewController::dataSourceWithUpdated(const std::vector<qint64> &positions)
{
    std::set<int> all;
    for (int column = 0; column < m_table->columnCount(); ++column)
        all.insert(column);
    m_table->beginUpdates();
    m_table->reloadData(rowSet(positions), all);
    m_table->endUpdates();
    showRowCount();
}

void ContactsViewController::dataSourceWithRemoved(const std::vector<qint64> &positions)
{
    const std::set<int> rows = rowSet(positions);
    // Compared before the rows are taken out. With 40 rows shown, removing all 40 uses the
    // clearing animation, while removing 3 uses the one for single rows. The set has no repeats,
    // so its size is the true number of rows leaving.
    const TableAnimation animation = m_table->numberOfRows() == int(rows.size()) ? m_clearAnimation : m_removeAnimation;
    m_table->beginUpdates();
    m_table->removeRows(rows, animation);
    m_table->endUpdates();
    showRowCount();
    // With no rows left there is nothing for the action buttons to work on.
    if (m_dataSource->isEmpty())
        toggleActionButtons(false);
}

// Ticks are stored by email because a row's position changes as the list does and its cell is
// reused on scrolling. A call without an email changes no tick but still brings the bar and the
// count into line.
void ContactsViewController::checkBoxWasToggled(const std::optional<QString> &email, bool state)
{
    if (email) {
        if (state)
            m_selectedEmails[*email] = true;
        else
            m_selectedEmails.erase(*email);
    }
    toggleActionButtons(!m_selectedEmails.empty());
    showTickCount();
}

// The same label serves both counts: "3 selected" while three emails are ticked, and the number of
// rows once the last tick is gone.
void ContactsViewController::showTickCount()
{
    if (m_selectedEmails.empty())
        showRowCount();
    else
        m_resultsNumber->setText(QString::number(m_selectedEmails.size()) + QStringLiteral(" selected"));
}

bool ContactsViewController::shouldSelectRow(int row)
{
    // The press may name a row the list no longer has; refusing it avoids reading past the end.
    if (row < 0 || row >= m_dataSource->count())
        return false;
    // A copy of its own, so the announced contact does not depend on a list entry that may move or
    // vanish.
    auto contact = std::make_shared<Contact>((*m_dataSource)[row].contact);
    StateStore &states = m_stores.stateStore();
    // A collapsed right sidebar is opened before the contact is announced; an open one gets no
    // extra action.
    if (states.rightSideBarCollapsed())
        states.emit(StateStoreAction::RightSideBarCollapsed { false, true });
    states.emit(StateStoreAction::ContactSelected { contact, true });
    return true;
}

// Fills one cell from the data source. Cells are reused while scrolling, so each branch sets again
// what depends on the contact. A stale row, an unknown column or a cell of another type gives
// null.
QWidget *ContactsViewController::viewFor(int column, int row)
{
    if (!m_dataSource || row < 0 || row >= m_dataSource->count() || column < 0 || column >= int(columns().size()))
        return nullptr;
    const Contact &contact = (*m_dataSource)[row].contact;
    const auto ticked = m_selectedEmails.find(contact.email);
    // An entry counts as ticked only if its value is true, so one stored as false shows an empty
    // box.
    const bool checked = ticked != m_selectedEmails.end() && ticked->second;
    const QString &identifier = columns()[size_t(column)].identifier;
    if (identifier == QLatin1String("checkbox")) {
        auto *cell = dynamic_cast<CheckboxTableCellView *>(m_table->makeView(checkboxCell));
        if (!cell)
            return nullptr;
        cell->checkbox()->setChecked(checked);
        cell->configure(contact, this);
        return cell;
    }
    if (identifier == QLatin1String("avatar")) {
        auto *cell = dynamic_cast<ContactAvatarTableCellView *>(m_table->makeView(avatarCell));
        if (!cell)
            return nullptr;
        cell->configure(contact);
        return cell;
    }
    if (identifier == QLatin1String("team"))
        return teamCell(contact);
    auto *cell = dynamic_cast<ContactFieldTableCellView *>(m_table->makeView(textFieldCell));
    if (!cell)
        return nullptr;
    const auto colour = [cell](const QColor &color) {
        // A palette set again spreads to the label at every scroll step.
        if (cell->textField()->palette().color(QPalette::WindowText) == color)
            return;
        QPalette colors = cell->textField()->palette();
        colors.setColor(QPalette::WindowText, color);
        cell->textField()->setPalette(colors);
    };
    if (identifier == QLatin1String("email")) {
        cell->textField()->setFullText(contact.email);
        colour(ColorPalette::gray());
    } else if (identifier == QLatin1String("name")) {
        // Both a missing and an empty name fall back to the email, so the name column is not left
        // blank.
        const bool named = contact.fullName && !contact.fullName->isEmpty();
        cell->textField()->setFullText(named ? *contact.fullName : contact.email);
        colour(ColorPalette::darkGray());
    } else if (identifier == QLatin1String("groups")) {
        // A merged contact may list a group once per record.
        std::vector<ContactGroup> groups;
        QSet<QString> shown;
        // Ids the lookup does not know are skipped too: for the ids a, b, a with b unknown, only a
        // is shown.
        for (const QString &id : contact.groups) {
            const auto found = m_allGroups.find(id);
            if (found == m_allGroups.end() || shown.contains(id))
                continue;
            shown.insert(id);
            groups.push_back(found->second);
        }
        cell->showGroups(groups);
    }
    return cell;
}

QWidget *ContactsViewController::teamCell(const Contact &contact)
{
    auto *cell = dynamic_cast<ContactButtonTableCellView *>(m_table->makeView(teamCellIdentifier));
    if (!cell)
        return nullptr;
    // Set before the action is attached, because shareContact compares this email to tell whether
    // the cell still shows the contact it was pressed for.
    cell->setContactEmail(contact.email);
    if (const std::optional<Team> team = teamToShareWith(m_stores.teamStore(), contact.team)) {
        cell->button()->setText(QStringLiteral("\U0001F512"));
        cell->button()->setHoverTip(
            QStringLiteral("This contact is private to you. Click to share it with everyone in ") + team->name
            + QLatin1Char('.'));
        cell->button()->show();
        // The action holds the cell weakly and the contact by value, so a press works with the
        // contact shown when the cell was filled, even if the list has changed since.
        QPointer<ContactButtonTableCellView> target(cell);
        cell->setAction([this, target, contact] {
            if (target)
                shareContact(target, contact);
        });
    } else {
        // A reused cell may still show the button from its previous contact.
        cell->button()->hide();
    }
    return cell;
}

void ContactsViewController::shareContact(ContactButtonTableCellView *cell, const Contact &contact)
{
    cell->showLoading(true);
    QPointer<ContactButtonTableCellView> target(cell);
    const QString email = contact.email;
    // The answer acts on the cell only while it still shows that contact.
    const auto showing = [target, email] { return target && target->contactEmail() == email; };
    // The spinner stops only if the cell still shows this contact, but the alert appears either
    // way, so a failure is reported even after the row has scrolled out.
    const auto failed = [showing, target](const QString &description) {
        if (showing())
            target->showLoading(false);
        Alert::show(QStringLiteral("Error sharing contact."),
            QStringLiteral("We ran into an issue sharing this contct. Please try again later!\n Description: ")
                + description,
            QStringLiteral("Ok"));
    };
    m_stores.contactStore()
        .share(contact)
        .observeOn(Scheduler::main())
        .subscribe(
            [showing, target, failed](const Contact &shared) {
                // An answer without a team means the contact is still private, so it takes the
                // failure path although the request itself succeeded.
                if (!shared.team || shared.team->isEmpty()) {
                    failed(QStringLiteral("The service's answer names no team."));
                    return;
                }
                if (!showing())
                    return;
                target->showLoading(false);
                // Hidden directly, without waiting for the list to report the contact as updated.
                target->button()->hide();
            },
            [failed](const Error &error) { failed(error.description()); })
        .addTo(m_forever);
}

// Typing is throttled so that not every keystroke reloads the list. Each text let through becomes
// a search mode and clears the ticks; an empty text lists all contacts.
void ContactsViewController::subscribeSearchStream()
{
    QPointer<ContactsViewController> self(this);
    m_searchStream.asObservable()
        .throttle(400ms, Scheduler::main())
        .subscribeNext([self](const QString &text) {
            if (self)
                self->setMode(ContactsDataSourceMode::search(text), false);
        })
        .addTo(m_forever);
}

// Debouncing keeps short loads from flashing the spinner: true at 0 ms and false at 60 ms lets
// only the false through, at 160 ms. A load that runs past 100 ms without another signal shows it.
void ContactsViewController::subscribeLoadingStream()
{
    QPointer<ContactsViewController> self(this);
    m_loadingStream.asObservable()
        .debounce(100ms, Scheduler::main())
        .subscribeNext([self](bool loading) {
            if (!self || !self->m_contactsProgress)
                return;
            self->m_contactsProgress->setVisible(loading);
            if (loading)
                self->m_contactsProgress->startAnimation();
            else
                self->m_contactsProgress->stopAnimation();
        })
        .addTo(m_forever);
}

void ContactsViewController::subscribeContactGroupStore()
{
    onContactGroupsChanged(m_stores.contactGroupStore(), this, [this] { refreshGroups(); }).addTo(m_forever);
}

void ContactsViewController::subscribeStateStore()
{
    using Listing = StateStoreAction::ContactMenuItemSelected::Listing;
    onContactMenuItemSelected(m_stores.stateStore(), this,
        [this](const StateStoreAction::ContactMenuItemSelected &selected) {
            // An open popover belongs to the list being left, so it closes first, whatever was
            // chosen.
            if (m_popover)
                m_popover->close();
            switch (selected.listing) {
            case Listing::all:
                setMode(ContactsDataSourceMode::search(QString()), false);
                return;
            case Listing::group:
                // A group listing that carries no group leaves the current list in place.
                if (selected.group)
                    setMode(ContactsDataSourceMode::group(*selected.group), false);
                return;
            // The header above the groups is not a list of its own, so the mode stays.
            case Listing::groups:
                return;
            }
        })
        .addTo(m_forever);
}

// Mirrors the import on its button. Progress disables it, which prevents a second import from
// being started there; an error or the end of the "Done!" notice makes it usable again through
// showImportIdle.
void ContactsViewController::subscribeContactBookStore()
{
    QPointer<ContactsViewController> self(this);
    Observable<ContactBookStoreAction>(m_stores.contactBookStore())
        .observeOn(Scheduler::main())
        .subscribeNext([self](const ContactBookStoreAction &action) {
            if (!self)
                return;
            switch (action.kind()) {
            case ContactBookStoreAction::Case::progress:
                self->m_importProgress->show();
                self->m_importProgress->startAnimation();
                self->m_import->setText(QStringLiteral("  Importing..."));
                self->m_import->setEnabled(false);
                self->m_import->setTitleTextColor(ColorPalette::gray());
                return;
            case ContactBookStoreAction::Case::error:
                // An action may come without its error; the alert then appears with an empty
                // description.
                self->showImportError(action.error() ? action.error()->description() : QString());
                return;
            case ContactBookStoreAction::Case::completed:
                self->m_importProgress->stopAnimation();
                self->m_importProgress->hide();
                self->m_import->setText(QStringLiteral("  Done!"));
                self->m_import->setTitleTextColor(ColorPalette::gray());
                // The notice stays up for a while before the button returns to normal. The screen
                // may be destroyed in the meantime, hence the second check of self.
                app::delay(2, [self] {
                    if (self)
                        self->showImportIdle();
                });
                return;
            }
        })
        .addTo(m_forever);
}

void ContactsViewController::subscribeHotkeyStore()
{
    QPointer<ContactsViewController> self(this);
    // Visibility is read where the command is given: only the page on
    // screen takes it.
    Observable<HotkeyStoreAction>(m_stores.hotkeyStore())
        .filter([self](const HotkeyStoreAction &) { return self && self->view()->isVisible(); })
        .observeOn(Scheduler::main())
        .subscribeNext([self](const HotkeyStoreAction &action) {
            // The filter saw the screen alive when the command was given, but it may be gone by
            // the time the main thread gets here.
            if (!self || action.kind() != HotkeyStoreAction::Kind::search)
                return;
            self->m_search->setFocus(Qt::ShortcutFocusReason);
            // With the old query selected, the next key replaces it. Selecting is not an edit, so
            // the list stays as it is until the user types.
            self->m_search->selectAll();
        })
        .addTo(m_forever);
}

// Undoes everything the progress state set, so it must be kept in step with that case. It also
// serves when the spinner is already hidden, as after "Done!".
void ContactsViewController::showImportIdle()
{
    m_importProgress->stopAnimation();
    m_importProgress->hide();
    m_import->setText(QStringLiteral("  Import"));
    m_import->setEnabled(true);
    m_import->setTitleTextColor(ColorPalette::gray());
}

void ContactsViewController::showImportError(const QString &description)
{
    // The button is restored before the alert goes up, so it no longer reads "Importing..." behind
    // the message.
    showImportIdle();
    Alert::show(QStringLiteral("Error importing contacts"),
        QStringLiteral("There was an issue importing your contacts. Please try again later! Error: ") + description,
        QStringLiteral("OK"));
}

} // namespace orvanta

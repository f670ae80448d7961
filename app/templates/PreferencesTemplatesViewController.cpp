/*
 * Shows the message templates as a searchable list beside an editor for the open one. A reload
 * fetches m_allTemplates from the store, and the search text narrows it to m_filteredTemplates,
 * whose order is the row order: drawing, selecting and deleting by key all index into it. Changes
 * in the store come back as a debounced reload, so a deletion edits neither list directly. The
 * editor is faded in and out, not rebuilt, and the id of its template tells a reload which row to
 * select. The widgets are made in loadView(), so accessors such as tableView() call view() first.
 */
#include "templates/PreferencesTemplatesViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/Hotkey.h"
#include "kit/TableTransitions.h"
#include "popovers/TextFormatterViewController.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "Templates/Store/MessageTemplateStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr double searchFadeSeconds = 0.2;
constexpr double openFadeSeconds = 0.3;
constexpr double reloadTransitionSeconds = 0.1;

// Only the text is lowered here, so the caller must pass the search in lower case already: "Ab"
// would match nothing, "ab" matches "Abc".
bool holds(const QString &text, const QString &lowerSearch)
{
    return text.toLower().contains(lowerSearch);
}

} // namespace

PreferencesTemplatesViewController::PreferencesTemplatesViewController(MessageTemplateStore &templateStore,
    TeamStore &teamStore, UserStore &userStore, StateStore &states, AttachmentCommitStore *attachments,
    MessageStore *messages)
    : ViewController(nullptr)
    , m_templateStore(templateStore)
    , m_teamStore(teamStore)
    , m_userStore(userStore)
    , m_states(states)
    , m_attachments(attachments)
    , m_messages(messages)
{
}

PreferencesTemplatesViewController::~PreferencesTemplatesViewController()
{
    // First, because the subscription's handler captures this and reloads into the widgets and
    // lists torn down below.
    m_forever.dispose();
    // The table was given this controller as source and delegate and must let go of both before it
    // is gone. The pointers are tested because the view may never have been loaded.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        m_tableView->removeEventFilter(this);
    }
    if (m_root)
        m_root->removeEventFilter(this);
    if (m_searchTextField)
        m_searchTextField->removeEventFilter(this);
    if (m_messageTemplateViewController)
        m_messageTemplateViewController->cleanup();
}

// Builds the pane from left to right: the list column with search field, table and buttons, a
// one-pixel rule, and the editor's area. The table gets its source and delegate only in
// viewDidLoad(), when every widget their callbacks touch exists.
QWidget *PreferencesTemplatesViewController::loadView()
{
    auto *root = new DesignableView;
    root->setBackgroundColor(ColorPalette::white());
    root->setFocusPolicy(Qt::ClickFocus);
    m_root = root;
    auto *columns = new QHBoxLayout(root);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto *list = new QWidget;
    list->setFixedWidth(listWidth);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto *searchBar = new QHBoxLayout;
    searchBar->setContentsMargins(12, 12, 12, 8);
    m_searchTextField = new QLineEdit;
    m_searchTextField->setClearButtonEnabled(true);
    m_searchTextField->setPlaceholderText(QStringLiteral("Search 0 Templates"));
    // A pasted text of lines searches as one line, as a typed one would.
    QObject::connect(m_searchTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    m_searchTextField->installEventFilter(this);
    searchBar->addWidget(m_searchTextField);
    listLayout->addLayout(searchBar);

    m_tableView = new TableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setFocusPolicy(Qt::ClickFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setRowHeight(rowHeight);
    const TemplateWriters writers { &m_userStore, &m_teamStore };
    // The first kind is for the single row of an empty list, the other two for personal and team
    // templates; only the team kind is pictured. viewFor() asks for cells by these same
    // identifiers, so a new kind must be registered here too.
    for (const QString &identifier : { createNewIdentifier(), templateIdentifier(), teamTemplateIdentifier() }) {
        const bool pictured = identifier == teamTemplateIdentifier();
        // Captures by value, since the table keeps the maker beyond this loop and this method.
        m_tableView->registerCell(identifier, [identifier, writers, pictured] {
            auto *cell = new PreferencesTemplateTableCellView(writers, pictured);
            KitTableView::setIdentifier(cell, identifier);
            return cell;
        });
    }
    m_tableView->installEventFilter(this);
    listLayout->addWidget(m_tableView, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 12);
    footer->setSpacing(8);
    m_createTemplateButton = new Button(QStringLiteral("New Template"));
    m_createTemplateButton->setFixedHeight(30);
    m_createTemplateButton->setTitleTextColor(ColorPalette::white());
    m_createTemplateButton->setBackgroundColor(ColorPalette::blue());
    m_createTemplateButton->setBorderColor(colorWithRgba(u"#eeeeee"));
    m_createTemplateButton->setBorderWidth(1);
    m_createTemplateButton->setCornerRadius(3);
    QObject::connect(m_createTemplateButton, &QPushButton::clicked, this, [this] { createNewButtonPressed(); });
    footer->addWidget(m_createTemplateButton, 1);
    m_removeButton = new Button(QStringLiteral("Remove"));
    m_removeButton->setFixedHeight(30);
    m_removeButton->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_removeButton->setBackgroundColor(colorWithRgba(u"#fafafa"));
    m_removeButton->setBorderColor(ColorPalette::paleGray());
    m_removeButton->setBorderWidth(1);
    m_removeButton->setCornerRadius(3);
    QObject::connect(m_removeButton, &QPushButton::clicked, this, [this] { removeButtonPressed(); });
    footer->addWidget(m_removeButton);
    listLayout->addLayout(footer);
    columns->addWidget(list);

    auto *rule = new DesignableView;
    rule->setBackgroundColor(ColorPalette::paleGray());
    rule->setFixedWidth(1);
    columns->addWidget(rule);

    // The editor's place keeps the list at the left while the editor is
    // hidden.
    auto *editorArea = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorArea);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_messageTemplateViewController
        = new MessageTemplateViewController(MessageTemplateViewController::Stores { &m_templateStore, &m_teamStore,
                                                &m_userStore, m_attachments, m_messages },
            this);
    m_messageTemplateViewController->setFormatterMaker(
        [this](MessageWebView *page) { new TextFormatterViewController(m_userStore, page); });
    m_editorView = m_messageTemplateViewController->view();
    editorLayout->addWidget(m_editorView);
    columns->addWidget(editorArea, 1);
    return root;
}

void PreferencesTemplatesViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The delegate gives no type-select strings: typed letters never jump
    // through the list.
    m_tableView->setAllowsEmptySelection(true);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    QObject::connect(m_tableView, &KitTableView::selectionDidChange, this, [this] { tableViewSelectionDidChange(); });
    m_editorView->hide();
    m_messageTemplateViewController->createSubscriptions();
    subscribeMessageTemplateStore();
    // No template has been fetched yet, so this draws the row of the empty list; viewWillAppear()
    // brings in the templates.
    m_tableView->reloadData();
}

QLineEdit *PreferencesTemplatesViewController::searchTextField()
{
    view();
    return m_searchTextField;
}

TableView *PreferencesTemplatesViewController::tableView()
{
    view();
    return m_tableView;
}

Button *PreferencesTemplatesViewController::createTemplateButton()
{
    view();
    return m_createTemplateButton;
}

Button *PreferencesTemplatesViewController::removeButton()
{
    view();
    return m_removeButton;
}

MessageTemplateViewController *PreferencesTemplatesViewController::messageTemplateViewController()
{
    view();
    return m_messageTemplateViewController;
}

void PreferencesTemplatesViewController::subscribeMessageTemplateStore()
{
    using Case = MessageTemplateStore::StoreAction::Case;
    // A burst of store changes ends in one reload, storeDebounceSeconds after the last of them.
    // Delivery is on the main thread because the reload touches widgets. The handler holds a plain
    // this, which is sound only as long as the destructor disposes m_forever.
    m_forever.add(m_templateStore
                      .filter([](const MessageTemplateStore::StoreAction &action) {
                          return action.kind() == Case::created || action.kind() == Case::updated
                              || action.kind() == Case::deleted;
                      })
                      .debounce(durationFromSeconds(storeDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribeNext([this](const MessageTemplateStore::StoreAction &) { reloadTemplates(); }));
}

void PreferencesTemplatesViewController::viewWillAppear()
{
    view();
    reloadTemplates();
}

void PreferencesTemplatesViewController::viewDidAppear()
{
    QWidget *window = view()->window();
    // A widget without a parent is its own window, so this tells a pane that sits in no other
    // window; there is then nothing to raise or to focus.
    if (!window || window == view())
        return;
    window->raise();
    window->activateWindow();
    m_searchTextField->setFocus(Qt::OtherFocusReason);
}

// Fetches, filters and redraws, then looks for the open template by its id, because its row may
// have moved: if it was in row 2 and the template in row 0 was deleted, row 1 is selected now.
// When the filter or a deletion took it out of the list, the loop ends without loading anything
// into the editor.
void PreferencesTemplatesViewController::reloadTemplates()
{
    view();
    ++m_reloadCount;
    m_allTemplates = m_templateStore.fetchAll();
    // Counts all the templates, not just those that the search leaves in the list.
    m_searchTextField->setPlaceholderText(
        QStringLiteral("Search ") + QString::number(m_allTemplates.size()) + QStringLiteral(" Templates"));
    const QString text = m_searchTextField->text();
    if (text.isEmpty()) {
        m_filteredTemplates = m_allTemplates;
    } else {
        // Names only, unlike typing: a body-only match drops out here.
        const QString search = text.toLower();
        m_filteredTemplates.clear();
        for (const MessageTemplate &messageTemplate : m_allTemplates) {
            if (holds(messageTemplate.name, search))
                m_filteredTemplates.push_back(messageTemplate);
        }
    }
    kit::addFadeTransition(m_tableView, reloadTransitionSeconds);
    m_tableView->reloadData();
    keepEmptyRowUnselected();

    const std::optional<MessageTemplate> &open = m_messageTemplateViewController->template_();
    if (!open)
        return;
    for (size_t row = 0; row < m_filteredTemplates.size(); ++row) {
        if (m_filteredTemplates[row].id != open->id)
            continue;
        m_tableView->selectRowIndexes({ int(row) }, false);
        // Judged within the pane: a pane off screen must not open the
        // editor at each store change.
        if (!m_editorView->isVisibleTo(m_root))
            openRow(int(row));
        // An editor already showing is not loaded again from here, so a reload of the list does
        // not replace what it holds.
        return;
    }
}

// Filters the templates fetched last, by name or body, without asking the store, and opens the
// first match at once. With "Intro" and "Follow up" in the list and "intro" in the second one's
// body, typing "INTRO" lists both and opens "Intro"; the next reload keeps only "Intro". An
// emptied search lists everything and opens the first row as well.
void PreferencesTemplatesViewController::controlTextDidChange()
{
    view();
    const QString text = m_searchTextField->text();
    if (text.isEmpty()) {
        m_filteredTemplates = m_allTemplates;
    } else {
        const QString search = text.toLower();
        m_filteredTemplates.clear();
        for (const MessageTemplate &messageTemplate : m_allTemplates) {
            if (holds(messageTemplate.name, search) || holds(messageTemplate.body, search))
                m_filteredTemplates.push_back(messageTemplate);
        }
    }
    m_tableView->reloadData();
    // Row 0 is now the text of the empty list, so it must not be selected and there is no template
    // to open.
    if (m_filteredTemplates.empty()) {
        keepEmptyRowUnselected();
        fadeEditor(false, searchFadeSeconds);
        return;
    }
    m_tableView->selectRowIndexes({ 0 }, false);
    // Loaded here and not through openRow(), which would fade with the longer time, 0.3 seconds
    // against 0.2.
    m_messageTemplateViewController->loadTemplate(m_filteredTemplates.front(), true);
    fadeEditor(true, searchFadeSeconds);
}

void PreferencesTemplatesViewController::keepEmptyRowUnselected()
{
    // A reload keeps the selected index, which the empty row must not take.
    if (m_filteredTemplates.empty() && !m_tableView->selectedRowIndexes().empty())
        m_tableView->deselectAll();
}

void PreferencesTemplatesViewController::fadeEditor(bool in, double seconds)
{
    if (in)
        fadeIn(m_editorView, seconds);
    else
        fadeOut(m_editorView, seconds);
}

// Ignores a row without a template. In an empty list the table still has row 0, and 0 >= 0 ends
// the call here.
void PreferencesTemplatesViewController::openRow(int row)
{
    if (row < 0 || size_t(row) >= m_filteredTemplates.size())
        return;
    fadeEditor(true, openFadeSeconds);
    m_messageTemplateViewController->loadTemplate(m_filteredTemplates[size_t(row)], true);
}

// Opens the editor with no template, for a new one to be written. The name field takes the focus
// only when the pane sits in another window.
void PreferencesTemplatesViewController::createNewButtonPressed()
{
    view();
    fadeEditor(true, openFadeSeconds);
    m_messageTemplateViewController->loadTemplate(std::nullopt, true);
    if (m_root->window() != m_root.data())
        m_messageTemplateViewController->nameTextField()->setFocus(Qt::OtherFocusReason);
    // Comes after the load, because a lost selection makes tableViewSelectionDidChange() judge the
    // editor by the template it holds: the one open before, if unnamed, would fade the editor out.
    m_tableView->deselectAll();
}

void PreferencesTemplatesViewController::removeButtonPressed()
{
    view();
    // The button goes by the template in the editor, the delete key by the selected row; the two
    // can differ when the open template is filtered out. A copy is taken, so it does not depend on
    // what the editor loads later.
    const std::optional<MessageTemplate> open = m_messageTemplateViewController->template_();
    if (!open)
        return;
    confirmDeletion(*open, QStringLiteral("Delete This Template?"),
        QStringLiteral("This action cannot be undone. Are you sure you want to continue?"));
}

void PreferencesTemplatesViewController::confirmDeletion(
    const MessageTemplate &messageTemplate, const QString &message, const QString &informativeText)
{
    // The prompt's event loop may run a reload: the template asked about is
    // the one deleted.
    const MessageTemplate asked = messageTemplate;
    // The controller may be destroyed before the prompt is answered; the guarded pointer is then
    // null and nothing is deleted.
    QPointer<PreferencesTemplatesViewController> self(this);
    Alert::show(message, informativeText, QStringLiteral("Ok"), QStringLiteral("Cancel"), [self, asked] {
        // The row stays until the store's deleted action sets off the debounced reload.
        if (self)
            self->m_templateStore.delete_(asked);
    });
}

// Acts only when no row is left selected; opening a chosen row is the work of shouldSelectRow().
// An editor whose template has an empty name is faded out and its banner put away, while one with
// a named template, or with none, stays as it is.
void PreferencesTemplatesViewController::tableViewSelectionDidChange()
{
    if (!m_tableView->selectedRowIndexes().empty())
        return;
    const std::optional<MessageTemplate> &open = m_messageTemplateViewController->template_();
    if (!open || !open->name.isEmpty())
        return;
    fadeEditor(false, openFadeSeconds);
    m_messageTemplateViewController->toggleBannerWithShow(false);
}

// Returns whether the key is used up, which eventFilter() passes on to Qt: false lets the watched
// widget handle it. An event that gives no hotkey is used up without effect.
bool PreferencesTemplatesViewController::keyDown(const QKeyEvent &event)
{
    if (!m_states.preferencesShown())
        return false;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    if (!hotkey)
        return true;
    if (*hotkey != Hotkey(Key::escape) && *hotkey != Hotkey(Key::delete_))
        return false;
    // With nothing selected, or only the row of an empty list, the key is used up and no prompt
    // appears.
    const int row = m_tableView->selectedRow();
    if (row < 0 || size_t(row) >= m_filteredTemplates.size())
        return true;
    // Refers into the list, which a reload during the prompt would replace; confirmDeletion()
    // makes its copy before the prompt opens.
    const MessageTemplate &chosen = m_filteredTemplates[size_t(row)];
    confirmDeletion(chosen, QStringLiteral("Delete this template?"),
        chosen.teamId ? QStringLiteral("This template will be permeanently deleted for you and your team. This action "
                                       "cannot be undone. Would you like to continue?")
                      : QStringLiteral("Would you like to permanently delete this template? This cannot be undone."));
    return true;
}

bool PreferencesTemplatesViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return ViewController::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (m_searchTextField && watched == m_searchTextField.data()) {
        // Escape clears the search as an edit would, and goes no further.
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // In an empty field Escape is still used up, but no search runs, so the selection and the
        // editor stay as they are.
        if (!m_searchTextField->text().isEmpty()) {
            m_searchTextField->clear();
            // textEdited reports the user's edits, not a clear() from code, so the search has to
            // be run by hand.
            controlTextDidChange();
        }
        return true;
    }
    // The editor's fields and the search field never hand their keys here: a
    // key that a child let go reaches the root too.
    QWidget *focused = QApplication::focusWidget();
    // Asks for the focused widget as well as the watched one. For the root, no focus at all counts
    // as being on the list.
    const bool onList = (m_tableView && watched == m_tableView.data() && focused == m_tableView.data())
        || (m_root && watched == m_root.data() && (focused == m_root.data() || !focused));
    if (!onList)
        return false;
    return keyDown(*key);
}

int PreferencesTemplatesViewController::numberOfRows(KitTableView *)
{
    // Never zero: an empty list still has one row, which viewFor() fills with noTemplatesText(),
    // while three templates give three rows.
    return std::max<int>(int(m_filteredTemplates.size()), 1);
}

std::optional<double> PreferencesTemplatesViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

KitRowView *PreferencesTemplatesViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist(), Qt::transparent);
}

QWidget *PreferencesTemplatesViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0)
        return new QWidget;
    // Past the last template means the extra row of an empty list. Its cell gets a text only, as
    // there is no template to configure it with.
    if (size_t(row) >= m_filteredTemplates.size()) {
        auto *cell = dynamic_cast<PreferencesTemplateTableCellView *>(table->makeView(createNewIdentifier()));
        if (!cell)
            return new QWidget;
        cell->nameLabel()->setFullText(noTemplatesText());
        return cell;
    }
    const MessageTemplate &messageTemplate = m_filteredTemplates[size_t(row)];
    // The team cell needs both a template with a team id and a current team; without a current
    // team, a team template is drawn with the personal cell.
    const QString identifier
        = messageTemplate.teamId && m_teamStore.currentTeam() ? teamTemplateIdentifier() : templateIdentifier();
    auto *cell = dynamic_cast<PreferencesTemplateTableCellView *>(table->makeView(identifier));
    // A cell of another type, or none, gives an empty widget, so the table gets a widget on every
    // path.
    if (!cell)
        return new QWidget;
    cell->configure(messageTemplate);
    return cell;
}

// Opens the row in the editor as a side effect of being asked, before the selection changes, so a
// call is more than a query. Row 0 of an empty list is refused.
std::optional<bool> PreferencesTemplatesViewController::shouldSelectRow(KitTableView *, int row)
{
    if (row < 0 || size_t(row) >= m_filteredTemplates.size())
        return false;
    openRow(row);
    return true;
}

} // namespace orvanta

/*
 * Shows a searchable list of stored templates in one shared popover and hands the picked one to a
 * callback. show() places the chooser and calls configure(), which reads the store into
 * m_allTemplates; each edit of the search text then narrows that into m_filteredTemplates, the
 * list that the table callbacks, the highlight and the preview read. The table must be reloaded
 * after that list changes and before a row is highlighted. Keys reach the chooser through an event
 * filter on the search field, and both a click and Return end in shouldSelectRow(), which runs the
 * callback and closes the popover.
 */
#include "compose/TemplateChooserViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "controls/ViewFades.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverWindowController.h"
#include "state/StateStore.h"

#include "Templates/Store/MessageTemplateStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int chooserListWidth = 300;
constexpr double chooserFadeSeconds = 0.2;

} // namespace

// The store is held by reference and so must outlive the chooser. No widget is made here; the
// members for them stay null until the view is loaded.
TemplateChooserViewController::TemplateChooserViewController(
    MessageTemplateStore &templateStore, TemplateWriters writers)
    : ViewController(nullptr)
    , m_templateStore(templateStore)
    , m_writers(writers)
{
}

TemplateChooserViewController::~TemplateChooserViewController()
{
    // Releases whatever the completion captured before the views are detached.
    m_completion = {};
    // The guarded pointers are null when the view was never loaded or its widgets are already
    // gone. Detaching keeps a table that is still alive from calling back into a chooser being
    // destroyed.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
    if (m_fieldWidget)
        m_fieldWidget->removeEventFilter(this);
    if (m_messageTemplateVC)
        m_messageTemplateVC->cleanup();
}

PopoverWindowController &TemplateChooserViewController::popover()
{
    // Goes with the pop-over owner, before the application object.
    static QPointer<PopoverWindowController> shared;
    // True on the first call. The static is a guarded pointer, so after the controller is
    // destroyed it reads null instead of dangling.
    if (!shared)
        shared = new PopoverWindowController(true, true, 0.0, PopoverOwner::object());
    return *shared;
}

void TemplateChooserViewController::show(
    MessageTemplateStore &templateStore, Completion completion, TemplateWriters writers)
{
    // Tested before anything is made or replaced, so a call without an active window leaves an
    // existing chooser and its completion as they were.
    QWidget *in = QApplication::activeWindow();
    if (!in)
        return;
    PopoverWindowController &shared = popover();
    // The store and writers passed in serve only a newly made chooser; one already in the popover
    // keeps those it was built with.
    if (!shared.contentViewController())
        shared.setContentViewController(new TemplateChooserViewController(templateStore, writers));
    auto *chooser = dynamic_cast<TemplateChooserViewController *>(shared.contentViewController());
    if (!chooser)
        return;
    // Replaces the completion of an earlier call, so only the latest caller is told of the choice.
    // configure() below also clears the chosen flag, without which a reused chooser would refuse
    // every further choice.
    chooser->m_completion = std::move(completion);
    shared.show(in, std::nullopt, width, height);
    chooser->configure();
    shared.makeKey();
    chooser->searchTextField()->setFocus(Qt::PopupFocusReason);
}

QWidget *TemplateChooserViewController::loadView()
{
    auto *root = new DesignableView;
    root->setBackgroundColor(ColorPalette::white());
    root->setFixedSize(width, height);
    auto *columns = new QHBoxLayout(root);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto *list = new QWidget;
    list->setFixedWidth(chooserListWidth);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto *searchBar = new DesignableView;
    searchBar->setBackgroundColor(ColorPalette::oceanBlue());
    searchBar->setFixedHeight(44);
    auto *searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(12, 7, 12, 7);
    m_searchTextField = new TextField;
    m_searchTextField->setUsesSingleLineMode(true);
    m_searchTextField->setFrameShape(QFrame::NoFrame);
    m_emptyPlaceholder = QStringLiteral("Search Templates");
    m_searchTextField->setPlaceholderText(m_emptyPlaceholder);
    // A transparent base lets the blue search bar show through the field, hence the white text and
    // insertion point.
    QPalette fieldColors = m_searchTextField->palette();
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    fieldColors.setColor(QPalette::Text, ColorPalette::white());
    m_searchTextField->setPalette(fieldColors);
    m_searchTextField->setTextColor(ColorPalette::white());
    m_searchTextField->setInsertionPointColor(ColorPalette::white());
    m_fieldWidget = m_searchTextField.data();
    m_fieldWidget->installEventFilter(this);
    // This is connected before the table exists, which is one reason controlTextDidChange() tests
    // m_tableView first.
    QObject::connect(m_searchTextField, &QTextEdit::textChanged, this, [this] { controlTextDidChange(); });
    searchRow->addWidget(m_searchTextField);
    listLayout->addWidget(searchBar);

    m_tableView = new TableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    // The search field keeps the focus even when the list is clicked, so arrow keys and Return go
    // on arriving at the event filter.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setRowHeight(rowHeight);
    // One cell class serves all three identifiers; only the team one is built with true as its
    // second argument. The identifier is captured by value because the factory is called after the
    // loop variable is gone.
    for (const QString &identifier : { noTemplatesIdentifier(), templateIdentifier(), teamTemplateIdentifier() }) {
        m_tableView->registerCell(identifier, [this, identifier] {
            auto *cell = new PreferencesTemplateTableCellView(m_writers, identifier == teamTemplateIdentifier());
            KitTableView::setIdentifier(cell, identifier);
            return cell;
        });
    }
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    listLayout->addWidget(m_tableView, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 10);
    m_manageTemplatesButton = new Button(QStringLiteral("Manage Templates"));
    m_manageTemplatesButton->setFixedHeight(28);
    m_manageTemplatesButton->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_manageTemplatesButton->setBackgroundColor(colorWithRgba(u"#fafafa"));
    m_manageTemplatesButton->setBorderColor(ColorPalette::paleGray());
    m_manageTemplatesButton->setBorderWidth(1);
    m_manageTemplatesButton->setCornerRadius(3);
    QObject::connect(m_manageTemplatesButton, &QPushButton::clicked, this, [this] { preferencesButtonSelected(); });
    footer->addWidget(m_manageTemplatesButton);
    footer->addStretch(1);
    listLayout->addLayout(footer);
    columns->addWidget(list);

    auto *rule = new DesignableView;
    rule->setBackgroundColor(ColorPalette::paleGray());
    rule->setFixedWidth(1);
    columns->addWidget(rule);

    m_messageTemplateVC = new MessageTemplateViewController(this);
    QWidget *preview = m_messageTemplateVC->view();
    // Stays hidden until configure() or a search finds a template to show and fades it in.
    preview->hide();
    columns->addWidget(preview, 1);

    root->setFocusProxy(m_searchTextField);
    return root;
}

// Both template lists are still empty at this point, so this first load gives the single "No
// templates found." row until configure() fills them.
void TemplateChooserViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Typed letters search; they never jump through the list. The kit table
    // selects by typing only with a delegate's strings, which this one never
    // gives.
    m_tableView->reloadData();
}

// Calling view() first makes sure the widgets exist, since the member is null before loadView()
// has run. The three accessors below do the same.
TextField *TemplateChooserViewController::searchTextField()
{
    view();
    return m_searchTextField;
}

TableView *TemplateChooserViewController::tableView()
{
    view();
    return m_tableView;
}

MessageTemplateViewController *TemplateChooserViewController::messageTemplateVC()
{
    view();
    return m_messageTemplateVC;
}

Button *TemplateChooserViewController::manageTemplatesButton()
{
    view();
    return m_manageTemplatesButton;
}

void TemplateChooserViewController::configure()
{
    view();
    m_chosen = false;
    m_allTemplates = m_templateStore.fetchAll();
    // Text left in the search field is not applied here; it takes effect again at the next edit.
    m_filteredTemplates = m_allTemplates;
    m_tableView->reloadData();
    if (m_allTemplates.empty()) {
        m_tableView->deselectAll();
        m_messageTemplateVC->loadTemplate(std::nullopt, false);
        m_searchTextField->setPlaceholderText(m_emptyPlaceholder);
        return;
    }
    highlight(0);
    showPreview(true);
    // The number counts the whole store and does not follow the search: with 12 templates it reads
    // "Search 12 Templates", however few match.
    m_searchTextField->setPlaceholderText(
        QStringLiteral("Search ") + QString::number(m_allTemplates.size()) + QStringLiteral(" Templates"));
}

void TemplateChooserViewController::controlTextDidChange()
{
    if (!m_tableView)
        return;
    const QString text = m_searchTextField->toPlainText();
    if (text.isEmpty()) {
        m_filteredTemplates = m_allTemplates;
    } else {
        // Both sides are lower-cased, so "INV" finds "Invoice". The text is not trimmed: a single
        // space counts as a search and matches only names or bodies containing a space.
        const QString search = text.toLower();
        m_filteredTemplates.clear();
        for (const MessageTemplate &messageTemplate : m_allTemplates) {
            if (messageTemplate.name.toLower().contains(search) || messageTemplate.body.toLower().contains(search))
                m_filteredTemplates.push_back(messageTemplate);
        }
    }
    m_tableView->reloadData();
    // The table still has its placeholder row here, so the selection is cleared and the preview
    // faded out instead of highlighting row 0.
    if (m_filteredTemplates.empty()) {
        m_tableView->deselectAll();
        showPreview(false);
        return;
    }
    highlight(0);
    showPreview(true);
}

// Selection and preview change together here, which keeps the template shown beside the list the
// same as the highlighted one. A row outside the filtered list changes nothing.
void TemplateChooserViewController::highlight(int row)
{
    if (row < 0 || size_t(row) >= m_filteredTemplates.size())
        return;
    m_tableView->selectRowIndexes({ row }, false);
    m_tableView->scrollRowToVisible(row);
    m_messageTemplateVC->loadTemplate(m_filteredTemplates[size_t(row)], false);
}

void TemplateChooserViewController::showPreview(bool shown)
{
    QWidget *preview = m_messageTemplateVC->view();
    if (shown)
        fadeIn(preview, chooserFadeSeconds);
    else
        fadeOut(preview, chooserFadeSeconds);
}

bool TemplateChooserViewController::doCommand(Command command)
{
    // False lets the key go on to the search field, Tab and Escape included, so with no match
    // listed neither closes the popover from here.
    if (m_filteredTemplates.empty() || !m_tableView)
        return false;
    const int selected = m_tableView->selectedRow();
    const int last = int(m_filteredTemplates.size()) - 1;
    switch (command) {
    // Both close without running the completion.
    case Command::insertTab:
    case Command::cancelOperation:
        popover().close();
        return true;
    // The highlight stops at the ends and does not wrap. With five rows, last is 4: down from 4
    // gives min(5, 4) = 4, and up from 0 gives max(-1, 0) = 0. With no selection, -1, either key
    // goes to row 0.
    case Command::moveUp:
        highlight(selected < 0 ? 0 : std::max(selected - 1, 0));
        return true;
    case Command::moveDown:
        highlight(std::min(selected + 1, last));
        return true;
    // Asks the same method a click goes through, so the once-per-showing rule covers both.
    case Command::insertNewline:
        shouldSelectRow(m_tableView, selected < 0 ? 0 : selected);
        return true;
    }
    return false;
}

void TemplateChooserViewController::preferencesButtonSelected()
{
    StateStore &states = StateStore::sharedInstance();
    // The toggle would hide preferences already on show.
    if (!states.preferencesShown())
        states.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
    // Sent after the possible toggle, so the request to show the preferences precedes the choice
    // of their pane.
    states.emit(StateStoreAction::PreferencesSelected { PreferenceCategory::Templates });
    popover().close();
}

// An empty list still reports one row, which viewFor() fills with the "No templates found." text.
// The row count therefore cannot be taken as the number of templates.
int TemplateChooserViewController::numberOfRows(KitTableView *)
{
    return std::max<int>(int(m_filteredTemplates.size()), 1);
}

std::optional<double> TemplateChooserViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

KitRowView *TemplateChooserViewController::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), Qt::transparent);
}

QWidget *TemplateChooserViewController::viewFor(KitTableView *table, int, int row)
{
    // Comes before the range check, because row 0 is valid for the placeholder yet out of range
    // for an empty list.
    if (m_filteredTemplates.empty()) {
        auto *cell = dynamic_cast<PreferencesTemplateTableCellView *>(table->makeView(noTemplatesIdentifier()));
        if (!cell)
            return new QWidget;
        cell->nameLabel()->setFullText(QStringLiteral("No templates found."));
        cell->bodyLabel()->setFullText(QString());
        cell->ownerLabel()->setFullText(QString());
        return cell;
    }
    if (row < 0 || size_t(row) >= m_filteredTemplates.size())
        return new QWidget;
    const MessageTemplate &messageTemplate = m_filteredTemplates[size_t(row)];
    // A template with a team id gets the team cell. The identifier must be one registered in
    // loadView(); if no cell of the expected class comes back, a blank widget stands in.
    const QString identifier = messageTemplate.teamId ? teamTemplateIdentifier() : templateIdentifier();
    auto *cell = dynamic_cast<PreferencesTemplateTableCellView *>(table->makeView(identifier));
    if (!cell)
        return new QWidget;
    cell->configure(messageTemplate);
    return cell;
}

std::optional<bool> TemplateChooserViewController::shouldSelectRow(KitTableView *, int row)
{
    // A click on the highlighted row is asked about twice; one choice per
    // showing.
    if (m_chosen || m_filteredTemplates.empty() || row < 0 || size_t(row) >= m_filteredTemplates.size())
        return false;
    // Set before the completion runs, so a second question about the row, even one asked during
    // the completion, is refused.
    m_chosen = true;
    // The template and the completion are copied, so both stay valid if the completion leads back
    // to this chooser and its list or m_completion is replaced meanwhile.
    const MessageTemplate chosen = m_filteredTemplates[size_t(row)];
    const Completion completion = m_completion;
    if (completion)
        completion(chosen);
    // The chooser may be let go by this close. popover() is static and no member is read
    // afterwards.
    popover().close();
    return false;
}

bool TemplateChooserViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_fieldWidget.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys with Shift, Ctrl or another modifier go to the field untouched. The keypad flag is
        // ignored so that Enter on the number pad chooses like Return.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return ViewController::eventFilter(watched, event);
        switch (key->key()) {
        // The result decides who gets the key: true stops it here, so Return adds no line break to
        // the search text, while false passes it on to the field.
        case Qt::Key_Tab:
            return doCommand(Command::insertTab);
        case Qt::Key_Escape:
            return doCommand(Command::cancelOperation);
        case Qt::Key_Up:
            return doCommand(Command::moveUp);
        case Qt::Key_Down:
            return doCommand(Command::moveDown);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return doCommand(Command::insertNewline);
        default:
            break;
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta

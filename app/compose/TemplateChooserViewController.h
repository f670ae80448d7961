#pragma once

#include "controls/PreferencesTemplateTableCellView.h"
#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"

#include "Observables/CancelableDisposable.h"
#include "Templates/MessageTemplate.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace orvanta {

class Button;
class MessageTemplateStore;
class MessageTemplateViewController;
class PopoverWindowController;
class TableView;
class TextField;

// The composer's template chooser (layout "TemplateChooserViewController"):
// a search field over every stored template, personal and the team's, most
// recently changed first, the highlighted one shown read-only beside the
// list, and a button to the templates' preferences. A click on a row, or
// Return, hands that template to the completion and closes; the chooser never
// changes a template. Shown only through show(), in the one shared popover,
// which lets go of its chooser at every close. Main thread only.
class TemplateChooserViewController : public ViewController,
                                      public TableDataSource,
                                      public TableDelegate,
                                      public PopoverContentRules {
public:
    using Completion = std::function<void(const MessageTemplate &)>;

    static constexpr int width = 800;
    static constexpr int height = 500;
    static constexpr double rowHeight = 36;
    static QString noTemplatesIdentifier() { return QStringLiteral("noTemplates"); }
    static QString templateIdentifier() { return QStringLiteral("templateTableCellView"); }
    static QString teamTemplateIdentifier() { return QStringLiteral("teamTemplateTableCellView"); }

    // The writers name the team rows' owners.
    explicit TemplateChooserViewController(MessageTemplateStore &templateStore, TemplateWriters writers = {});
    ~TemplateChooserViewController() override;

    // The shared popover: made on first use, clearing on close, tracking
    // clicks outside it, no border; never replaced.
    static PopoverWindowController &popover();
    // Opens the chooser over the active window, 800 by 500, centred, the
    // search field taking the keys; a chooser still shown (or closing) is
    // kept with its typed text, given this completion and reloaded. Without
    // an active window nothing shows and the completion is dropped. A new
    // chooser reads the templates of the store.
    static void show(MessageTemplateStore &templateStore, Completion completion, TemplateWriters writers = {});

    // Loads every stored template and shows them all, the first highlighted
    // and previewed.
    void configure();

    const Completion &completion() const { return m_completion; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    const std::vector<MessageTemplate> &filteredTemplates() const { return m_filteredTemplates; }
    const std::vector<MessageTemplate> &allTemplates() const { return m_allTemplates; }
    const CancelableDisposable &cancelable() const { return m_cancelable; }

    TextField *searchTextField();
    TableView *tableView();
    MessageTemplateViewController *messageTemplateVC();
    Button *manageTemplatesButton();

    // The search field's text changed: the templates whose lower-cased name,
    // or failing that body, holds the lower-cased text, in store order.
    void controlTextDidChange();
    // The search field's commands; whether the chooser took it. Taken only
    // while some template is listed.
    enum class Command { insertTab, cancelOperation, moveUp, moveDown, insertNewline };
    bool doCommand(Command command);
    // Emits the preferences' toggle and their templates pane, then closes.
    void preferencesButtonSelected();

    int numberOfRows(KitTableView *table) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // Chooses the row's template (once per showing); never lets the table
    // move its highlight.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    // The chooser takes Escape itself, and only while it lists templates.
    bool escapeCloses() const override { return false; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Highlights the row, scrolled into view, and previews its template.
    void highlight(int row);
    void showPreview(bool shown);

    MessageTemplateStore &m_templateStore;
    const TemplateWriters m_writers;
    Completion m_completion;
    std::vector<MessageTemplate> m_filteredTemplates;
    std::vector<MessageTemplate> m_allTemplates;
    CancelableDisposable m_cancelable;
    QPointer<TextField> m_searchTextField;
    QPointer<TableView> m_tableView;
    MessageTemplateViewController *m_messageTemplateVC = nullptr;
    QPointer<Button> m_manageTemplatesButton;
    // The search field for the event filter, as a plain widget: a view being
    // destroyed is no longer of its class.
    QPointer<QWidget> m_fieldWidget;
    QString m_emptyPlaceholder;
    bool m_chosen = false;
};

} // namespace orvanta

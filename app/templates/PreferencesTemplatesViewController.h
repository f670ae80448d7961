#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"

#include "Observables/CompositeDisposable.h"
#include "Templates/MessageTemplate.h"

#include <QPointer>

#include <vector>

class QKeyEvent;
class QLineEdit;

namespace orvanta {

class AttachmentCommitStore;
class Button;
class MessageStore;
class MessageTemplateStore;
class MessageTemplateViewController;
class StateStore;
class TableView;
class TeamStore;
class UserStore;

// The Templates pane of the preferences (nib
// "PreferencesTemplatesViewController"): a searchable list of every stored
// template, the user's and the team's, most recently changed first, beside
// the template editor, which opens the chosen template or a blank one. The
// remove button deletes the editor's template; Escape and Backspace on the
// list delete the selected one; both ask first. The list follows the
// template store's created, updated and deleted events, a burst of them
// (debounced by 0.1 s) reloading once, and loses a row only when the store
// has deleted its template. Main thread only.
class PreferencesTemplatesViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    static constexpr double rowHeight = 80;
    static constexpr int listWidth = 300;
    static constexpr double storeDebounceSeconds = 0.1;
    static QString createNewIdentifier() { return QStringLiteral("createNew"); }
    static QString templateIdentifier() { return QStringLiteral("templateTableCellView"); }
    static QString teamTemplateIdentifier() { return QStringLiteral("teamTemplateTableCellView"); }
    static QString noTemplatesText() { return QStringLiteral("No templates found."); }

    // The editor is handed the template, team, user, upload and message
    // stores.
    PreferencesTemplatesViewController(MessageTemplateStore &templateStore, TeamStore &teamStore, UserStore &userStore,
        StateStore &states, AttachmentCommitStore *attachments = nullptr, MessageStore *messages = nullptr);
    ~PreferencesTemplatesViewController() override;

    const std::vector<MessageTemplate> &allTemplates() const { return m_allTemplates; }
    const std::vector<MessageTemplate> &filteredTemplates() const { return m_filteredTemplates; }
    // How many times the list was read again from the store.
    int reloadCount() const { return m_reloadCount; }

    QLineEdit *searchTextField();
    TableView *tableView();
    Button *createTemplateButton();
    Button *removeButton();
    MessageTemplateViewController *messageTemplateViewController();

    void viewWillAppear() override;
    // Brings the pane's window to the front (a composer may have opened the
    // pane) and gives the search field the keys.
    void viewDidAppear() override;

    // Every stored template again; the search matches names only here.
    void reloadTemplates();
    // The search text was edited: names and bodies match.
    void controlTextDidChange();
    void createNewButtonPressed();
    void removeButtonPressed();
    void tableViewSelectionDidChange();
    // A key reaching the list or the pane itself; whether it was taken.
    bool keyDown(const QKeyEvent &event);

    int numberOfRows(KitTableView *table) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // Opens a template row in the editor; the empty-state row is refused.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void subscribeMessageTemplateStore();
    void openRow(int row);
    void fadeEditor(bool in, double seconds);
    void keepEmptyRowUnselected();
    // Asks, for the template as it is now, whether to delete it.
    void confirmDeletion(
        const MessageTemplate &messageTemplate, const QString &message, const QString &informativeText);

    MessageTemplateStore &m_templateStore;
    TeamStore &m_teamStore;
    UserStore &m_userStore;
    StateStore &m_states;
    AttachmentCommitStore *m_attachments = nullptr;
    MessageStore *m_messages = nullptr;
    std::vector<MessageTemplate> m_allTemplates;
    std::vector<MessageTemplate> m_filteredTemplates;
    CompositeDisposable m_forever;
    QPointer<QWidget> m_root;
    QPointer<QLineEdit> m_searchTextField;
    QPointer<TableView> m_tableView;
    QPointer<Button> m_createTemplateButton;
    QPointer<Button> m_removeButton;
    MessageTemplateViewController *m_messageTemplateViewController = nullptr;
    QPointer<QWidget> m_editorView;
    int m_reloadCount = 0;
};

} // namespace orvanta

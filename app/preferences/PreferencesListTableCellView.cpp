#include "preferences/PreferencesListTableCellView.h"

#include "controls/Alert.h"
#include "preferences/PreferencesListTableCellViewDelegate.h"

#include "Base/Network/APIError.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace orvanta {

namespace {

const QString listEditTitle = QStringLiteral("Edit");

QPushButton *listRowButton(const QString &title)
{
    auto *button = new QPushButton(title);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    button->setFixedHeight(PreferencesListTableCellView::rowHeight - 2);
    button->setMinimumWidth(64);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Once the service took a change: the user read again, handed to the
// delegate on the main thread. The chain stops at a failure, after its alert.
template<class T>
Observable<std::shared_ptr<User>> listChangeThenRefreshed(
    const Observable<T> &request, UserStore &users, std::function<void(const Error &)> failed)
{
    return request.observeOn(Scheduler::main())
        .catch_([failed](const Error &failure) {
            failed(failure);
            return ImmediateErrorObservable<T>(failure);
        })
        .flatMap([&users](const T &) { return users.refresh(); })
        .observeOn(Scheduler::main());
}

// The report to the delegate, while it lives.
std::function<void(const std::shared_ptr<User> &)> listsChangedReport(
    const QPointer<QObject> &delegateObject, PreferencesListTableCellViewDelegate *delegate)
{
    return [delegateObject, delegate](const std::shared_ptr<User> &user) {
        if (delegateObject)
            delegate->listsChanged(user);
    };
}

void listRenameFailed(const Error &failure)
{
    if (const APIError *cause = failure.as<APIError>())
        Alert::show(QStringLiteral("Error updating list"), QStringLiteral("Description: ") + cause->displayMessage(),
            QStringLiteral("OK"));
    else
        Alert::show(QStringLiteral("Error updating list"),
            QStringLiteral("Sorry, there was an issue updating this list, please restart and try again!"),
            QStringLiteral("OK"));
}

void listRemovalFailed(const Error &failure)
{
    if (const APIError *cause = failure.as<APIError>())
        Alert::show(QStringLiteral("Error deleting List"), QStringLiteral("Description: ") + cause->displayMessage(),
            QStringLiteral("OK"));
    else
        Alert::show(QStringLiteral("Error deleting list"),
            QStringLiteral("Looks like we couldn't remove this list (or it was already removed). Try closing the "
                           "prefs window and giving it another shot!"),
            QStringLiteral("OK"));
}

} // namespace

PreferencesListTableCellView::PreferencesListTableCellView(UserStore &users, ListStore &lists, QWidget *parent)
    : KitCellView(parent)
    , m_users(users)
    , m_lists(lists)
    , m_nameLabel(new QLineEdit)
    , m_editListButton(listRowButton(listEditTitle))
    , m_saveListButton(listRowButton(QStringLiteral("Save")))
    , m_removeListButton(listRowButton(QStringLiteral("Remove")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(6);
    m_nameLabel->setReadOnly(true);
    m_nameLabel->setFrame(false);
    m_nameLabel->setFixedHeight(rowHeight - 2);
    layout->addWidget(m_nameLabel, 1);
    layout->addWidget(m_editListButton);
    layout->addWidget(m_saveListButton);
    layout->addWidget(m_removeListButton);
    m_saveListButton->hide();

    QObject::connect(m_editListButton, &QPushButton::clicked, this, [this] { editListButtonPressed(); });
    QObject::connect(m_saveListButton, &QPushButton::clicked, this, [this] { saveListButtonPressed(); });
    QObject::connect(m_removeListButton, &QPushButton::clicked, this, [this] { removeListButtonPressed(); });
    QObject::connect(m_nameLabel, &QLineEdit::returnPressed, this, [this] { nameFieldReturnPressed(); });
}

PreferencesListTableCellView::~PreferencesListTableCellView() = default;

PreferencesListTableCellViewDelegate *PreferencesListTableCellView::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

void PreferencesListTableCellView::setDelegate(PreferencesListTableCellViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

void PreferencesListTableCellView::configure(const std::shared_ptr<List> &list)
{
    m_list = list;
    m_nameLabel->setText(list ? list->name() : QString());
    m_saveListButton->hide();
    m_editListButton->show();
    endEditingInWindow();
    applyBusyRule();
}

void PreferencesListTableCellView::configureForEditingMode()
{
    m_editListButton->hide();
    m_saveListButton->show();
    m_nameLabel->setReadOnly(false);
    m_editsName = true;
    if (window() != this)
        m_nameLabel->setFocus(Qt::OtherFocusReason);
}

void PreferencesListTableCellView::configureDefaultDisplay()
{
    m_saveListButton->hide();
    m_editListButton->show();
    m_removeListButton->show();
    endEditingInWindow();
    if (m_list)
        applyBusyRule();
}

void PreferencesListTableCellView::endEditingInWindow()
{
    QWidget *top = window();
    if (top == this)
        return;
    if (QWidget *focused = top->focusWidget())
        focused->clearFocus();
}

void PreferencesListTableCellView::applyBusyRule()
{
    if (!m_list)
        return;
    const ListStatus status = m_list->status();
    // A row reused for an ok list after a busy one gets its edit button back.
    const bool busy = status != ListStatus::ok;
    m_editListButton->setText(busy ? rawValue(status) : listEditTitle);
    m_editListButton->setEnabled(!busy);
}

void PreferencesListTableCellView::nameFieldReturnPressed()
{
    if (m_editsName)
        saveListButtonPressed();
}

void PreferencesListTableCellView::editListButtonPressed()
{
    configureForEditingMode();
}

void PreferencesListTableCellView::saveListButtonPressed()
{
    if (!m_list)
        return;
    const std::shared_ptr<List> list = m_list;
    const QString sent = m_nameLabel->text();
    const QString before = list->name();
    // The record carries the new name while the request is out: it is what
    // the service is asked to keep.
    list->setName(sent);
    const auto report = listsChangedReport(m_delegateObject, m_delegate);
    configureDefaultDisplay();
    const Observable<std::shared_ptr<User>> saved
        = listChangeThenRefreshed(m_lists.save(list), m_users, [list, sent, before](const Error &failure) {
              // The record is the signed-in user's: left with a refused name,
              // the sidebar would show it and a later rename start from it.
              if (list->name() == sent)
                  list->setName(before);
              listRenameFailed(failure);
          });
    m_users.forever().add(saved.subscribe(report, [](const Error &) {}));
}

void PreferencesListTableCellView::removeListButtonPressed()
{
    if (!m_list)
        return;
    const std::shared_ptr<List> list = m_list;
    const auto report = listsChangedReport(m_delegateObject, m_delegate);
    UserStore &users = m_users;
    ListStore &lists = m_lists;
    Alert::show(QStringLiteral("Warning! Important!"),
        QStringLiteral("This will remove \"") + list->name()
            + QStringLiteral("\" from Orvanta AND FROM GMAIL. Any messages currently in the list will be moved into "
                             "archive. Is this ok with you?"),
        QStringLiteral("OK"), QStringLiteral("Cancel"), [list, report, &users, &lists] {
            const Observable<std::shared_ptr<User>> removed
                = listChangeThenRefreshed(lists.delete_(list), users, listRemovalFailed);
            users.forever().add(removed.subscribe(report, [](const Error &) {}));
        });
}

void PreferencesListTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    configureDefaultDisplay();
}

} // namespace orvanta

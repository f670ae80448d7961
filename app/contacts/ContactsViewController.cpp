#include "contacts/ContactsViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "controls/TextField.h"
#include "kit/KitTableView.h"
#include "state/AppGlobals.h"
#include "state/LibraryStores.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <set>

namespace orvanta {

namespace {

const QString contactCellIdentifier = QStringLiteral("contactCell");

// A row: the contact's picture and "Name <address>" as plain text.
class ContactCell : public QWidget {
public:
    ContactCell()
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 4, 16, 4);
        layout->setSpacing(10);
        avatar = new ImageView(this);
        avatar->setFixedSize(28, 28);
        avatar->setIsCircle(true);
        text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("contactText"));
        layout->addWidget(avatar);
        layout->addWidget(text, 1);
    }
    ImageView *avatar;
    QLabel *text;
};

std::set<int> rowSet(const std::vector<qint64> &positions)
{
    std::set<int> rows;
    for (const qint64 position : positions)
        rows.insert(int(position));
    return rows;
}

QString userName(UserStore &userStore)
{
    const std::shared_ptr<User> user = userStore.currentUser();
    if (!user)
        return {};
    return (user->firstName().value_or(QString()) + QLatin1Char(' ') + user->lastName().value_or(QString())).trimmed();
}

} // namespace

// The list's delegate and the table's source: rows change only as the list
// reports them, on the main thread.
class ContactsViewController::Rows : public DataSourceDelegate, public TableDataSource, public TableDelegate {
public:
    explicit Rows(ContactsViewController *owner)
        : m_owner(owner)
    {
    }
    void dataSourceWithInserted(const std::vector<qint64> &positions) override
    {
        if (positions.empty() || !m_owner)
            return;
        m_owner->m_table->beginUpdates();
        m_owner->m_table->insertRows(rowSet(positions), TableAnimation::none);
        m_owner->m_table->endUpdates();
        m_owner->showCount();
    }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override
    {
        if (positions.empty() || !m_owner)
            return;
        m_owner->m_table->reloadData(rowSet(positions), { 0 });
    }
    void dataSourceWithRemoved(const std::vector<qint64> &positions) override
    {
        if (positions.empty() || !m_owner)
            return;
        m_owner->m_table->beginUpdates();
        m_owner->m_table->removeRows(rowSet(positions), TableAnimation::none);
        m_owner->m_table->endUpdates();
        m_owner->showCount();
    }

    int numberOfRows(KitTableView *) override
    {
        return m_owner && m_owner->m_dataSource ? int(m_owner->m_dataSource->count()) : 0;
    }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        auto *cell = static_cast<ContactCell *>(table->makeView(contactCellIdentifier));
        const Contact &contact = (*m_owner->m_dataSource)[row].contact;
        cell->avatar->setImageUrl(contact.photoUrl);
        cell->text->setText(contact.formatRecipient());
        return cell;
    }
    std::optional<bool> shouldSelectRow(KitTableView *, int) override { return false; }

    QPointer<ContactsViewController> m_owner;
};

ContactsViewController::ContactsViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

ContactsViewController::~ContactsViewController()
{
    if (m_rows)
        m_rows->m_owner = nullptr;
}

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
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(8);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(10);
    m_modeLabel = new QLabel(QStringLiteral("All Contacts"), root);
    QFont title = m_modeLabel->font();
    title.setPointSizeF(title.pointSizeF() * 1.3);
    title.setBold(true);
    m_modeLabel->setFont(title);
    m_modeLabel->setTextFormat(Qt::PlainText);
    m_resultsNumber = new QLabel(QStringLiteral("0"), root);
    m_resultsNumber->setObjectName(QStringLiteral("resultsNumberLabel"));
    bar->addWidget(m_modeLabel);
    bar->addWidget(m_resultsNumber);
    bar->addStretch(1);
    m_progress = new QProgressBar(root);
    m_progress->setRange(0, 100);
    m_progress->setFixedWidth(120);
    m_progress->setTextVisible(false);
    m_progress->hide();
    bar->addWidget(m_progress);
    m_import = new Button(QStringLiteral("Import Contacts"), root);
    m_import->setBorderWidth(1);
    m_import->setBorderColor(ColorPalette::lightGray());
    m_import->setCornerRadius(4);
    m_import->setMinimumWidth(130);
    bar->addWidget(m_import);
    layout->addLayout(bar);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(16, 0, 16, 0);
    filters->setSpacing(10);
    m_search = new TextField(root);
    m_search->setUsesSingleLineMode(true);
    m_search->setPlaceholderText(QStringLiteral("Search contacts"));
    m_search->setObjectName(QStringLiteral("contactsSearchField"));
    m_search->setFixedHeight(28);
    m_groups = new QComboBox(root);
    m_groups->setObjectName(QStringLiteral("contactsGroupPopUp"));
    m_groups->setMinimumWidth(200);
    m_groups->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    filters->addWidget(m_search, 1);
    filters->addWidget(m_groups);
    layout->addLayout(filters);

    m_rows = std::make_shared<Rows>(this);
    m_table = new KitTableView(root);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setRowHeight(36);
    m_table->registerCell(contactCellIdentifier, [] { return new ContactCell; });
    m_table->setDataSource(m_rows.get());
    m_table->setDelegate(m_rows.get());
    layout->addWidget(m_table, 1);

    m_dataSource = ContactsDataSource::create(ContactsDataSourceMode::none(), m_rows);

    connect(m_search, &QTextEdit::textChanged, this, [this] {
        if (!m_showing)
            return;
        m_refreshingGroups = true;
        m_groups->setCurrentIndex(0);
        m_refreshingGroups = false;
        setMode(ContactsDataSourceMode::search(m_search->toPlainText().trimmed()));
    });
    connect(m_groups, &QComboBox::currentIndexChanged, this, [this](int index) { groupChosen(index); });
    connect(m_import, &QPushButton::clicked, this, [this] { importContactsButtonPressed(); });

    // Groups made, renamed or removed anywhere change the pop-up.
    QPointer<ContactsViewController> self(this);
    m_stores.contactGroupStore()
        .observeOn(Scheduler::main())
        .subscribeNext([self](const ContactGroupStore::StoreAction &) {
            if (self && self->m_showing)
                self->refreshGroups();
        })
        .addTo(m_stores.contactGroupStore().forever());
    m_stores.contactBookStore()
        .observeOn(Scheduler::main())
        .subscribeNext([self](const ContactBookStoreAction &action) {
            if (!self)
                return;
            switch (action.kind()) {
            case ContactBookStoreAction::Case::progress:
                self->m_progress->setValue(int(action.fraction() * 100));
                return;
            case ContactBookStoreAction::Case::error:
                self->importEnded();
                Alert::show(QStringLiteral("Contacts Could Not Be Imported"), action.error()->description(),
                    QStringLiteral("OK"));
                return;
            case ContactBookStoreAction::Case::completed:
                self->importEnded();
                return;
            }
        })
        .addTo(m_stores.contactBookStore().forever());
}

void ContactsViewController::viewDidAppear()
{
    view();
    m_showing = true;
    const ContactsDataSourceMode last = m_dataSource->lastActiveMode();
    setMode(last.isNone() ? ContactsDataSourceMode::search(QString()) : last);
    // After the mode: the pop-up shows the group being resumed.
    refreshGroups();
}

void ContactsViewController::viewDidDisappear()
{
    m_showing = false;
    if (m_dataSource)
        m_dataSource->pause();
}

void ContactsViewController::setMode(const ContactsDataSourceMode &mode)
{
    view();
    switch (mode.kind()) {
    case ContactsDataSourceMode::Kind::search:
        m_modeLabel->setText(
            mode.query().isEmpty() ? QStringLiteral("All Contacts") : QStringLiteral("Search: ") + mode.query());
        break;
    case ContactsDataSourceMode::Kind::group:
        m_modeLabel->setText(mode.contactGroup()->name);
        break;
    case ContactsDataSourceMode::Kind::none:
        break;
    }
    m_dataSource->set(mode);
    showCount();
}

void ContactsViewController::showCount()
{
    const qint64 count = m_dataSource->count();
    m_resultsNumber->setText(QString::number(count));
    // The shown group's entry follows its list as people arrive or leave.
    const int index = m_groups->currentIndex();
    const ContactsDataSourceMode shown = m_dataSource->mode();
    if (shown.kind() == ContactsDataSourceMode::Kind::group && index > 0 && std::size_t(index - 1) < m_allGroups.size()
        && m_allGroups[std::size_t(index - 1)].id == shown.contactGroup()->id)
        m_groups->setItemText(index, QStringLiteral("%1 (%2)").arg(shown.contactGroup()->name).arg(count));
}

void ContactsViewController::refreshGroups()
{
    m_allGroups = m_stores.contactGroupStore().search(QString());
    const ContactsDataSourceMode shown = m_dataSource->mode();
    m_refreshingGroups = true;
    m_groups->clear();
    m_groups->addItem(QStringLiteral("All Contacts"));
    int current = 0;
    for (std::size_t i = 0; i < m_allGroups.size(); ++i) {
        const ContactGroup &group = m_allGroups[i];
        // The people the group lists: contactsCount() counts every stored
        // record, a person's computed one too, which would double the figure.
        const std::size_t people = m_stores.contactStore().fetch(group, ContactType::personal).size();
        m_groups->addItem(QStringLiteral("%1 (%2)").arg(group.name).arg(people));
        if (shown.kind() == ContactsDataSourceMode::Kind::group && shown.contactGroup()->id == group.id)
            current = int(i) + 1;
    }
    m_groups->setCurrentIndex(current);
    m_refreshingGroups = false;
}

void ContactsViewController::groupChosen(int index)
{
    if (m_refreshingGroups || !m_showing || index < 0)
        return;
    if (index == 0) {
        setMode(ContactsDataSourceMode::search(m_search->toPlainText().trimmed()));
        return;
    }
    if (std::size_t(index - 1) < m_allGroups.size())
        setMode(ContactsDataSourceMode::group(m_allGroups[std::size_t(index - 1)]));
}

void ContactsViewController::importContactsButtonPressed()
{
    const ContactGroup group(
        importGroupName(userName(m_stores.userStore()), TimeSource::instance().currentDateTime().date()));
    m_import->setText(QStringLiteral("  Importing..."));
    m_import->setEnabled(false);
    m_progress->setValue(0);
    m_progress->show();
    QPointer<ContactsViewController> self(this);
    m_stores.contactGroupStore()
        .save(group)
        .observeOn(Scheduler::main())
        .subscribe(
            [self, &books = m_stores.contactBookStore()](const ContactGroup &saved) {
                if (!self)
                    return;
                self->refreshGroups();
                for (std::size_t i = 0; i < self->m_allGroups.size(); ++i) {
                    if (self->m_allGroups[i].id == saved.id)
                        self->m_groups->setCurrentIndex(int(i) + 1);
                }
                books.getContacts(saved);
            },
            [self](const Error &error) {
                if (!self)
                    return;
                self->importEnded();
                Alert::show(
                    QStringLiteral("Contacts Could Not Be Imported"), error.description(), QStringLiteral("OK"));
            });
}

void ContactsViewController::importEnded()
{
    m_import->setText(QStringLiteral("Import Contacts"));
    m_import->setEnabled(true);
    m_progress->hide();
    if (m_showing)
        refreshGroups();
}

} // namespace orvanta

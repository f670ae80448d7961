/*
 * Builds the rows of the account list and of the alias table, fills them from account records and
 * runs the removal of an alias. A constructor lays out its row once; configure then writes a
 * record into it and can be called again when the row is reused. Removal goes from a question
 * through the store's deletion and a refresh of the user to the delegate, which is told on the
 * main scheduler. The add, remove-account and heading rows hold fixed content, and no click of
 * theirs is connected here.
 */
#include "preferences/AccountRowCells.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/ImageView.h"
#include "preferences/PreferencesAccountTableCellViewDelegate.h"

#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Longer picture addresses are no pictures of ours.
constexpr qsizetype longestPictureAddress = 2048;

bool isPictureAddress(const QString &text)
{
    // The length is checked first, so an overlong text is refused without being parsed: 2048
    // characters pass, 2049 do not.
    if (text.size() > longestPictureAddress)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Works on a copy of the label's palette, so its other colours stay. Without a colour group,
// setColor covers the active, inactive and disabled states alike.
void colorText(QWidget *label, const QColor &color)
{
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

} // namespace

// Sets colours, border and corners only; the title, size and clicks stay with the caller, and both
// callers here set a minimum height of 28 themselves.
void styleSecondaryButton(Button *button)
{
    button->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    button->setBackgroundColor(colorWithRgba(u"#fafafa"));
    button->setBorderColor(ColorPalette::paleGray());
    button->setBorderWidth(1);
    button->setCornerRadius(3);
}

AccountListTableCellView::AccountListTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_avatar(new ImageView)
    , m_description(new ElidedLabel)
    , m_email(new ElidedLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    m_avatar->setFixedSize(36, 36);
    m_avatar->setIsCircle(true);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setFont(bold);
    colorText(m_description, colorWithRgba(u"#36454F"));
    colorText(m_email, ColorPalette::gray());
    texts->addStretch();
    texts->addWidget(m_description);
    texts->addWidget(m_email);
    texts->addStretch();
    // Adding the inner layout gives its labels this row as their parent. With stretch 1 the texts
    // take the width the picture leaves: in a row 300 wide, 300 - 24 - 36 - 10 = 230.
    layout->addLayout(texts, 1);
}

// Both texts and the hidden flag are written on each call, so a reused row whose last account had
// no description shows the label again for one that has.
void AccountListTableCellView::configure(const Account &account)
{
    if (const std::optional<QString> url = account.photoUrl(); url && isPictureAddress(*url))
        m_avatar->setImageUrl(url);
    m_description->setFullText(account.description().value_or(QString()));
    // Without one the address takes the middle of the row.
    m_description->setHidden(m_description->fullText().isEmpty());
    m_email->setFullText(account.email());
}

AddAccountTableCellView::AddAccountTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_add(new Button(QStringLiteral("Add Account")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 14);
    m_add->setMinimumHeight(28);
    styleSecondaryButton(m_add);
    layout->addWidget(m_add);
}

PreferencesAliasTableCellView::PreferencesAliasTableCellView(UserStore &users, QWidget *parent)
    : KitCellView(parent)
    , m_users(users)
    , m_name(new ElidedLabel)
    , m_email(new ElidedLabel)
    , m_edit(new Button(QStringLiteral("Edit")))
    , m_remove(new Button(QStringLiteral("Remove")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 2, 16, 2);
    layout->setSpacing(10);
    m_name->setMinimumWidth(60);
    colorText(m_name, colorWithRgba(u"#36454F"));
    colorText(m_email, ColorPalette::gray());
    // Spare width is shared 2 to 3 between name and address; the buttons have no stretch and keep
    // to their own size.
    layout->addWidget(m_name, 2);
    layout->addWidget(m_email, 3);
    for (Button *button : { m_edit, m_remove }) {
        button->setFlat(true);
        button->setShowHover(true);
        layout->addWidget(button);
    }
    m_remove->setTitleTextColor(ColorPalette::coral());
    QObject::connect(m_edit, &QPushButton::clicked, this, [this] { editAliasButtonPressed(); });
    QObject::connect(m_remove, &QPushButton::clicked, this, [this] { removeButtonPressed(); });
}

PreferencesAliasTableCellView::~PreferencesAliasTableCellView()
{
    // Ends a removal still under way together with the row whose delegate it would tell.
    m_forever.dispose();
}

void PreferencesAliasTableCellView::configure(
    const std::shared_ptr<Account> &alias, PreferencesAccountTableCellViewDelegate *delegate)
{
    // Returns before anything is written, so after a null or a non-alias account the row keeps its
    // former alias and delegate.
    if (!alias || alias->type() != AccountType::alias)
        return;
    m_account = alias;
    // Kept as a plain pointer: the delegate must outlive the row or be replaced by another
    // configure.
    m_delegate = delegate;
    m_name->setFullText(alias->name());
    m_email->setFullText(alias->email());
}

void PreferencesAliasTableCellView::editAliasButtonPressed()
{
    if (m_account && m_delegate)
        m_delegate->editAlias(m_account);
}

void PreferencesAliasTableCellView::removeButtonPressed()
{
    if (!m_account)
        return;
    // The question names this alias, and the answer must act on the same one even if the row is
    // configured for another while the alert is open.
    const std::shared_ptr<Account> alias = m_account;
    Alert::show(QStringLiteral("Remove Alias?"),
        QStringLiteral("Are you sure you want to remove the alias ") + alias->email() + QStringLiteral("?"),
        QStringLiteral("Yes"), QStringLiteral("Cancel"), [this, alias] {
            QPointer<PreferencesAliasTableCellView> self(this);
            // The refresh step takes the store by reference and not the row, so the store must
            // outlive the chain.
            UserStore &users = m_users;
            // The refresh starts from the deletion's one value; a failed
            // deletion ends the chain here.
            m_forever.add(m_users.delete_(alias)
                              .flatMap([&users](const Empty &) { return users.refresh(); })
                              .observeOn(Scheduler::main())
                              .subscribe(
                                  [self](const std::shared_ptr<User> &) {
                                      // The delegate is read when the refresh has answered, so it
                                      // is the one the row has then, not the one it had at the
                                      // click.
                                      if (self && self->m_delegate)
                                          self->m_delegate->aliasWasRemoved();
                                  },
                                  [](const Error &) {}));
        });
}

AccountAddAliasTableCellView::AccountAddAliasTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_addAlias(new Button(QStringLiteral("Add Alias")))
    , m_removeAccount(new Button(QStringLiteral("Remove Account")))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 18);
    layout->setSpacing(12);
    m_addAlias->setMinimumHeight(28);
    m_addAlias->setMinimumWidth(110);
    styleSecondaryButton(m_addAlias);
    m_removeAccount->setFlat(true);
    m_removeAccount->setShowHover(true);
    m_removeAccount->setTitleTextColor(ColorPalette::coral());
    layout->addWidget(m_addAlias);
    // The stretch keeps the two buttons at opposite ends of the row, whatever its width.
    layout->addStretch();
    layout->addWidget(m_removeAccount);
}

AliasHeaderTableCellView::AliasHeaderTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_text(new QLabel(QStringLiteral("Aliases")))
{
    auto *layout = new QHBoxLayout(this);
    // The left margin of 16 equals that of the alias rows, so the heading lines up with the names
    // below it.
    layout->setContentsMargins(16, 12, 16, 4);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    colorText(m_text, colorWithRgba(u"#36454F"));
    layout->addWidget(m_text);
    layout->addStretch();
}

} // namespace orvanta

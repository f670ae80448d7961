#include "contacts/ContactsMenuTableCellView.h"

#include "controls/Button.h"

#include "Contacts/ContactGroup.h"
#include "Team/TeamStore.h"

#include <QLabel>
#include <QLineEdit>

namespace orvanta {

ContactsMenuTableCellView::ContactsMenuTableCellView(TeamStore &teams, QWidget *parent)
    : KitCellView(parent)
    , m_teams(teams)
    , m_icon(new QLabel(this))
    , m_title(new QLineEdit(this))
    , m_count(new QLabel(this))
    , m_newList(new Button(this))
{
    // Read-only and not in the pointer's way: the row takes the clicks.
    m_title->setReadOnly(true);
    m_title->setFrame(false);
    m_title->setFocusPolicy(Qt::NoFocus);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(colors);
    m_title->setAutoFillBackground(false);
    m_count->hide();
    m_newList->setFlat(true);
    m_newList->hide();
    prepareForReuse();
}

void ContactsMenuTableCellView::configure(const ContactsMenuItem &item)
{
    m_item = item;
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::Text, item.textColor());
    m_title->setPalette(colors);
    // Names are one line: breaks would hide the rest.
    QString title = item.title();
    title.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_title->setText(title);
    m_title->setCursorPosition(0);
    m_icon->setPixmap(item.icon());
    m_count->hide();
    if (item.kind() != ContactsMenuItem::Kind::group || !item.contactGroup())
        return;
    if (m_teams.currentTeam() && !item.contactGroup()->team) {
        m_newList->setText(QStringLiteral("\U0001F512"));
        m_newList->setEnabled(false);
        m_newList->setHoverTip(QStringLiteral("This group is private to you."));
        m_newList->show();
    }
}

void ContactsMenuTableCellView::prepareForReuse()
{
    QFont font = m_title->font();
    font.setPixelSize(13);
    m_title->setFont(font);
    m_icon->clear();
    m_newList->hide();
    m_newList->setText(QString());
    m_newList->setHoverTip(std::nullopt);
}

void ContactsMenuTableCellView::resizeEvent(QResizeEvent *)
{
    const int right = 30;
    m_icon->setGeometry(20, (height() - 16) / 2, 16, 16);
    m_title->setGeometry(titleInset - 4, 0, std::max(0, width() - titleInset - right), height());
    m_newList->setGeometry(width() - right + 4, (height() - 22) / 2, 22, 22);
}

} // namespace orvanta

/*
 * Builds the row's widgets once, with a label that takes the spare width and a lock that starts
 * hidden, and then fills them through either configure or configureCreate. Both set the text and
 * the lock's visibility, so a row filled a second time keeps nothing from its earlier use.
 */
#include "popovers/ContactGroupTableCellView.h"

#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "kit/KitTableView.h"

#include "Contacts/ContactGroup.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

ContactGroupTableCellView::ContactGroupTableCellView(QWidget *parent)
    : QWidget(parent)
{
    KitTableView::setIdentifier(this, identifier());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 10, 0);
    layout->setSpacing(6);
    m_textField = new ElidedLabel(this);
    m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // This is a copy of the palette: the colours take effect only through setPalette, and the same
    // copy later gives the lock its white.
    QPalette colors = m_textField->palette();
    colors.setColor(QPalette::Text, ColorPalette::white());
    colors.setColor(QPalette::WindowText, ColorPalette::white());
    m_textField->setPalette(colors);
    layout->addWidget(m_textField, 1);
    m_lockLabel = new QLabel(QStringLiteral("\U0001F512"), this);
    m_lockLabel->setTextFormat(Qt::PlainText);
    m_lockLabel->setPalette(colors);
    m_lockLabel->setToolTip(QStringLiteral("Only you see this group."));
    m_lockLabel->hide();
    layout->addWidget(m_lockLabel);
}

void ContactGroupTableCellView::configure(const ContactGroup &group, bool userHasTeam)
{
    m_textField->setFullText(group.name);
    m_lockLabel->setVisible(!group.team && userHasTeam);
}

void ContactGroupTableCellView::configureCreate(const QString &name)
{
    m_textField->setFullText(QStringLiteral("Create New Group \"") + name + QLatin1Char('"'));
    m_lockLabel->hide();
}

} // namespace orvanta

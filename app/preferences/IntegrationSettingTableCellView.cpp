/*
 * Builds a table row with a check image on the left and a title above a description on the right,
 * and remembers the name of the image shown so that it can be read back.
 */
#include "preferences/IntegrationSettingTableCellView.h"

#include "controls/ColorPalette.h"
#include "kit/KitTableView.h"
#include "kit/NamedImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

IntegrationSettingTableCellView::IntegrationSettingTableCellView(QWidget *parent)
    : QWidget(parent)
{
    // The pop-over's controller asks its table for cells by this same string, so the two must
    // change together.
    KitTableView::setIdentifier(this, QStringLiteral("settingCell"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("checkImage"));
    m_image->setFixedSize(22, 22);
    // The pixmap is stretched to the 22 by 22 label without keeping its proportions.
    m_image->setScaledContents(true);
    row->addWidget(m_image);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const auto label = [this](const QString &text, const QColor &color, bool bold) {
        auto *made = new QLabel(text, this);
        // By default QLabel guesses from the text whether it is rich text; this fixes it as plain.
        made->setTextFormat(Qt::PlainText);
        made->setWordWrap(true);
        QFont font = made->font();
        font.setBold(bold);
        made->setFont(font);
        QPalette colors = made->palette();
        colors.setColor(QPalette::WindowText, color);
        made->setPalette(colors);
        return made;
    };
    m_titleLabel = label(QStringLiteral("Sync emails to Salesforce"), ColorPalette::darkGray(), true);
    m_descriptionLabel = label(QStringLiteral("The e-mails you send and receive are logged on the matching "
                                              "Salesforce contacts."),
        ColorPalette::gray(), false);
    // Equal stretches above and below keep the two labels vertically centred.
    texts->addStretch(1);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_descriptionLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void IntegrationSettingTableCellView::showImage(const QString &name)
{
    m_image->setPixmap(kit::namedImage(name));
    // A pixmap does not carry its name, so the name is kept beside it as a dynamic property.
    // Before the first call the property is unset and imageName() returns an empty string.
    m_image->setProperty("imageName", name);
}

QString IntegrationSettingTableCellView::imageName() const
{
    return m_image->property("imageName").toString();
}

} // namespace orvanta

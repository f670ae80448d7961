#include "controls/PreferencesTemplateTableCellView.h"

#include "controls/ElidedLabel.h"

#include "SupportingFiles/HtmlTextHelpers.h"
#include "Templates/MessageTemplate.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

namespace {

ElidedLabel *templateRowLabel(const QColor &color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

} // namespace

PreferencesTemplateTableCellView::PreferencesTemplateTableCellView(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 12, 2);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_nameLabel = templateRowLabel(QColor(0x4a, 0x4a, 0x4a), this);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_bodyLabel = templateRowLabel(QColor(0x9b, 0x9b, 0x9b), this);
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_bodyLabel);
    row->addLayout(texts, 1);
    m_ownerLabel = templateRowLabel(QColor(0x9b, 0x9b, 0x9b), this);
    m_ownerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_ownerLabel);
}

QString PreferencesTemplateTableCellView::bodyPreview(const QString &body)
{
    // A long body is read only as far as a row can show: ever longer fronts
    // of its markup (twice as long each time) until enough text shows.
    QString text;
    for (qsizetype length = 16 * 1024;; length *= 2) {
        text = stripNewLineCharacters(plainText(body.left(length)));
        if (length >= body.size() || text.trimmed().size() >= previewLength)
            break;
    }
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start, previewLength);
}

void PreferencesTemplateTableCellView::configure(const MessageTemplate &messageTemplate)
{
    m_nameLabel->setFullText(stripNewLineCharacters(messageTemplate.name));
    m_bodyLabel->setFullText(bodyPreview(messageTemplate.body));
    m_ownerLabel->setFullText(messageTemplate.teamId ? QStringLiteral("Team") : QString());
}

} // namespace orvanta

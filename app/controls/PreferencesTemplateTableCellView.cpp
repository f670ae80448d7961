#include "controls/PreferencesTemplateTableCellView.h"

#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"

#include "SupportingFiles/HtmlTextHelpers.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QHBoxLayout>

#include <QVBoxLayout>
#include <algorithm>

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

PreferencesTemplateTableCellView::PreferencesTemplateTableCellView(
    TemplateWriters writers, bool pictured, QWidget *parent)
    : QWidget(parent)
    , m_writers(writers)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 12, 2);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_nameLabel = templateRowLabel(QColor(0x4a, 0x4a, 0x4a), this);
    QFont bold = m_nameLabel->font();
    bold.setBold(true);
    m_nameLabel->setFont(bold);
    m_bodyLabel = templateRowLabel(QColor(0x9b, 0x9b, 0x9b), this);
    texts->addStretch(1);
    texts->addWidget(m_nameLabel);
    texts->addWidget(m_bodyLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_ownerLabel = templateRowLabel(QColor(0x9b, 0x9b, 0x9b), this);
    m_ownerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ownerLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_ownerLabel->setFixedWidth(0);
    row->addWidget(m_ownerLabel);
    if (pictured) {
        m_imageView = new ImageView(this);
        m_imageView->setFixedSize(avatarSize, avatarSize);
        m_imageView->setIsCircle(true);
        row->addWidget(m_imageView, 0, Qt::AlignVCenter);
    }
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

bool PreferencesTemplateTableCellView::findWriter(
    const MessageTemplate &messageTemplate, QString &owner, QString &photo) const
{
    if (!messageTemplate.teamId || !messageTemplate.userId)
        return false;
    // The signed-in user's own template shows the user record, which is
    // newer than any cached member of theirs.
    if (m_writers.users) {
        if (const std::shared_ptr<User> user = m_writers.users->currentUser();
            user && user->id() == *messageTemplate.userId) {
            photo = user->photoUrl().value_or(QString());
            if (const std::optional<QString> first = user->firstName())
                owner = *first + QLatin1Char(' ') + user->lastName().value_or(QString());
            return true;
        }
    }
    if (!m_writers.teams)
        return false;
    const std::optional<TeamMember> member
        = m_writers.teams->getTeamMember(*messageTemplate.teamId, *messageTemplate.userId);
    if (!member)
        return false;
    photo = member->photoUrl;
    owner = member->firstName + QLatin1Char(' ') + member->lastName;
    return true;
}

void PreferencesTemplateTableCellView::configure(const MessageTemplate &messageTemplate)
{
    m_nameLabel->setFullText(stripNewLineCharacters(messageTemplate.name));
    m_bodyLabel->setFullText(bodyPreview(messageTemplate.body));
    QString owner;
    QString photo;
    findWriter(messageTemplate, owner, photo);
    owner = stripNewLineCharacters(owner);
    m_ownerLabel->setFullText(owner);
    // As wide as the writer's name, up to a limit.
    m_ownerLabel->setFixedWidth(
        owner.isEmpty() ? 0 : std::min(m_ownerLabel->fontMetrics().horizontalAdvance(owner) + 2, ownerWidth));
    if (m_imageView) {
        // Drops a picture still loading for the template shown before.
        m_imageView->setImageUrl(std::nullopt);
        m_imageView->setImage(QPixmap());
        if (!photo.isEmpty())
            m_imageView->setImageUrl(photo);
    }
}

} // namespace orvanta

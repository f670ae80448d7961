#include "controls/ElidedLabel.h"

#include "SupportingFiles/ShownNames.h"

#include <QEvent>

#include <QHash>

#include <algorithm>

namespace orvanta {

ElidedLabel::ElidedLabel(QWidget *parent)
    : PlainTextLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, PlainTextLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    PlainTextLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    PlainTextLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

namespace {

QHash<QString, QString> &keptCuts()
{
    static QHash<QString, QString> cuts;
    return cuts;
}

} // namespace

void ElidedLabel::forgetKeptWork()
{
    keptCuts().clear();
    PlainTextLabel::forgetKeptWork();
}

void ElidedLabel::elide()
{
    const int width = std::max(0, contentsRect().width());
    if (m_fullText.isEmpty()) {
        setText(QString());
        return;
    }
    QHash<QString, QString> &cut = keptCuts();
    const QString key = font().key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + m_fullText;
    auto found = cut.constFind(key);
    if (found == cut.constEnd()) {
        if (cut.size() >= 4096)
            cut.clear();
        found = cut.insert(key, fontMetrics().elidedText(m_fullText, Qt::ElideRight, width));
    }
    setText(found.value());
}

QString displayedFileName(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown) {
        if (isDirectionControl(c.unicode()) || c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace orvanta

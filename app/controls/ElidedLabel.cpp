#include "controls/ElidedLabel.h"

#include "SupportingFiles/ShownNames.h"

#include <algorithm>

namespace orvanta {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const int width = std::max(0, contentsRect().width());
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, width));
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

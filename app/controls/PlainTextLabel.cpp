#include "controls/PlainTextLabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <cstring>

namespace orvanta {

struct PlainTextLabel::Hints {
    QSize size;
    QSize minimum;
};

namespace {

// What many rows show again, kept in two generations: a lookup in the old
// one brings the entry into the new one, and a full new generation drops the
// old, so texts shown once (names) do not push out those every screen shows
// (dates, sizes).
template<class Value> class KeptTable {
public:
    explicit KeptTable(qsizetype limit)
        : m_limit(limit)
    {
    }
    const Value *find(const QString &key)
    {
        if (auto found = m_new.constFind(key); found != m_new.constEnd())
            return &found.value();
        if (auto found = m_old.constFind(key); found != m_old.constEnd()) {
            // A copy: moving it over may turn the newer generation older and
            // drop the one it was found in.
            const Value value = found.value();
            return &insert(key, value);
        }
        return nullptr;
    }
    void clear()
    {
        m_new.clear();
        m_old.clear();
    }
    const Value &insert(const QString &key, const Value &value)
    {
        if (m_new.size() >= m_limit) {
            m_old = std::move(m_new);
            m_new = {};
        }
        return m_new.insert(key, value).value();
    }

private:
    qsizetype m_limit;
    QHash<QString, Value> m_new;
    QHash<QString, Value> m_old;
};

KeptTable<std::shared_ptr<const PlainTextLabel::Hints>> &plainLabelHints()
{
    static KeptTable<std::shared_ptr<const PlainTextLabel::Hints>> table(8192);
    return table;
}

void dropPlainLabelLayouts();

KeptTable<std::shared_ptr<QTextLayout>> &plainLabelLayouts()
{
    static KeptTable<std::shared_ptr<QTextLayout>> *const table = [] {
        // Layouts hold fonts, which go before the application does.
        qAddPostRoutine(dropPlainLabelLayouts);
        return new KeptTable<std::shared_ptr<QTextLayout>>(1024);
    }();
    return *table;
}

void dropPlainLabelLayouts()
{
    plainLabelLayouts().clear();
}

// One line that QLabel lays out as it is: no break, tab or mnemonic, and
// left to right.
bool isOnePlainLine(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'&' || u == 0x7f || u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
            return false;
    }
    return !text.isRightToLeft();
}

// The styles whose item text is the palette's pen and QPainter::drawText.
bool drawsItemTextPlainly(const QStyle *style)
{
    static const QStyle *checked = nullptr;
    static bool plain = false;
    if (style != checked) {
        checked = style;
        plain = style && std::strcmp(style->metaObject()->className(), "QFusionStyle") == 0;
    }
    return plain;
}

} // namespace

PlainTextLabel::PlainTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

PlainTextLabel::~PlainTextLabel() = default;

void PlainTextLabel::forgetKeptWork()
{
    plainLabelHints().clear();
    plainLabelLayouts().clear();
}

const QString &PlainTextLabel::key() const
{
    const QString &shown = text();
    if (m_keyValid && m_keyText == shown && m_keyFont == font())
        return m_key;
    m_keyValid = true;
    m_keyText = shown;
    m_keyFont = font();
    m_key = keyOf(shown);
    return m_key;
}

QString PlainTextLabel::keyOf(const QString &shown) const
{
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    if (textFormat() == Qt::PlainText && !wordWrap() && frameWidth() == 0 && margin() == 0 && indent() <= 0
        && contentsMargins().isNull() && layoutDirection() == Qt::LeftToRight && horizontal == Qt::AlignLeft
        && pixmap().isNull() && isOnePlainLine(shown))
        return font().key() + QChar(0x1f) + QString::number(int(alignment())) + QChar(0x1f) + shown;
    return QString();
}

std::shared_ptr<const PlainTextLabel::Hints> PlainTextLabel::hints() const
{
    const QString &k = key();
    if (k.isEmpty())
        return nullptr;
    auto &table = plainLabelHints();
    if (auto found = table.find(k))
        return *found;
    std::shared_ptr<const Hints> made;
    if (text().isEmpty()) {
        made = std::make_shared<Hints>(Hints { QLabel::sizeHint(), QLabel::minimumSizeHint() });
    } else {
        // QLabel's measure of one line: its laid-out width and height, in
        // whole pixels; the layout is the one the paint draws.
        const QTextLayout &layout = laidOut(const_cast<PlainTextLabel *>(this), font());
        const QTextLine line = layout.lineAt(0);
        const QSize size = QRectF(0, 0, line.naturalTextWidth(), line.ascent() + line.descent()).toAlignedRect().size();
        made = std::make_shared<Hints>(Hints { size, size });
    }
    table.insert(k, made);
    return made;
}

const QTextLayout &PlainTextLabel::laidOut(QPaintDevice *device, const QFont &font) const
{
    return laidOut(device, font, key(), text());
}

const QTextLayout &PlainTextLabel::laidOut(
    QPaintDevice *device, const QFont &font, const QString &key, const QString &text) const
{
    const QString layoutKey = QString::number(device->logicalDpiY()) + QChar(0x1f) + key;
    if (m_layout && m_layoutKey == layoutKey)
        return *m_layout;
    auto &table = plainLabelLayouts();
    if (auto found = table.find(layoutKey)) {
        m_layout = *found;
    } else {
        // The line as QPainter::drawText lays out a rectangle's single line:
        // left to right, unbounded, at the top of its own height.
        auto made = std::make_shared<QTextLayout>(text, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        made->setTextOption(option);
        made->setCacheEnabled(true);
        made->beginLayout();
        QTextLine line = made->createLine();
        if (line.isValid()) {
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
        }
        made->endLayout();
        table.insert(layoutKey, made);
        m_layout = std::move(made);
    }
    m_layoutKey = layoutKey;
    return *m_layout;
}

qreal PlainTextLabel::plainLineWidth(const QString &text) const
{
    const QString k = keyOf(text);
    if (k.isEmpty() || text.isEmpty())
        return -1;
    const QTextLayout &layout = laidOut(const_cast<PlainTextLabel *>(this), font(), k, text);
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : -1;
}

QSize PlainTextLabel::sizeHint() const
{
    const auto known = hints();
    return known ? known->size : QLabel::sizeHint();
}

QSize PlainTextLabel::minimumSizeHint() const
{
    const auto known = hints();
    return known ? known->minimum : QLabel::minimumSizeHint();
}

void PlainTextLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange)
        m_keyValid = false;
}

void PlainTextLabel::paintEvent(QPaintEvent *event)
{
    const QString &k = key();
    if (k.isEmpty() || !drawsItemTextPlainly(style())) {
        QLabel::paintEvent(event);
        return;
    }
    const QString &shown = text();
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    const QTextLayout &layout = laidOut(painter.device(), painter.font());
    if (layout.lineCount() == 0)
        return;
    const QTextLine line = layout.lineAt(0);
    QStyleOption option;
    option.initFrom(this);
    const QRectF area = contentsRect();
    const qreal height = line.ascent() + line.descent();
    const Qt::Alignment align = alignment();
    qreal top = 0;
    if (align & Qt::AlignBottom)
        top = area.height() - height;
    else if (align & Qt::AlignVCenter)
        top = (area.height() - height) / 2;
    const QRectF bounds(area.x(), area.y() + top, line.naturalTextWidth(), height);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    if (!area.contains(bounds))
        painter.setClipRect(area, Qt::IntersectClip);
    line.draw(&painter, QPointF(area.x(), area.y() + top));
}

} // namespace orvanta

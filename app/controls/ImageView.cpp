#include "controls/ImageView.h"

#include "controls/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace orvanta {

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{
}

ImageView::~ImageView()
{
    ImageLoader::shared().cancel(this);
}

void ImageView::setImageUrl(const std::optional<QString> &url)
{
    const std::optional<QString> previous = m_imageUrl;
    m_imageUrl = url;
    // A view that no longer wants the address it was loading drops the
    // answer still coming (a reused cell would otherwise show it).
    const QUrl parsed = url ? QUrl(*url, QUrl::StrictMode) : QUrl();
    if (!url || url->isEmpty() || !parsed.isValid()) {
        ImageLoader::shared().cancel(this);
        return;
    }
    if (url == previous)
        return;
    ImageLoader::shared().load(this, parsed, m_placeholder);
}

void ImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
    if (!m_image.isNull())
        return;
    m_imageUrl.reset();
    if (!m_placeholder.isNull())
        setImage(m_placeholder);
}

void ImageView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void ImageView::setIsCircle(bool)
{
    setCornerRadius(width() / 2.0);
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    // Scaled and rounded once per picture, size and radius: rows repaint
    // their avatars at every step of a swipe or a scroll.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_scaled.isNull() || m_scaledFrom != m_image.cacheKey() || m_scaled.size() != pixels
        || m_scaledRadius != m_cornerRadius) {
        QPixmap made(pixels);
        made.fill(Qt::transparent);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF all(QPointF(0, 0), QSizeF(pixels));
        if (m_cornerRadius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(all, m_cornerRadius * ratio, m_cornerRadius * ratio);
            painter.setClipPath(clip);
        }
        painter.drawPixmap(all, m_image, QRectF(m_image.rect()));
        painter.end();
        made.setDevicePixelRatio(ratio);
        m_scaled = made;
        m_scaledFrom = m_image.cacheKey();
        m_scaledRadius = m_cornerRadius;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_scaled);
}

} // namespace orvanta

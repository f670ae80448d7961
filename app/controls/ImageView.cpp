#include "controls/ImageView.h"

#include "controls/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QUrl>

namespace orvanta {

namespace {

// The picture at that size with its corners, made once for every view that
// shows it: reused rows change pictures at every scroll step, and an address's
// views share one pixmap (ImageLoader).
QPixmap scaledPicture(const QPixmap &image, QSize pixels, qreal ratio, double radius)
{
    const QString key = QStringLiteral("orvanta-image-view/%1/%2x%3/%4/%5")
                            .arg(image.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio)
                            .arg(radius);
    QPixmap made;
    if (QPixmapCache::find(key, &made))
        return made;
    made = QPixmap(pixels);
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(QPointF(0, 0), QSizeF(pixels));
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(all, radius * ratio, radius * ratio);
        painter.setClipPath(clip);
    }
    painter.drawPixmap(all, image, QRectF(image.rect()));
    painter.end();
    made.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, made);
    return made;
}

} // namespace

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
        m_scaled = scaledPicture(m_image, pixels, ratio, m_cornerRadius);
        m_scaledFrom = m_image.cacheKey();
        m_scaledRadius = m_cornerRadius;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_scaled);
}

} // namespace orvanta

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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawPixmap(rect(), m_image);
}

} // namespace orvanta

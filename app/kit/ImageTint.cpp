#include "kit/ImageTint.h"

#include <QPainter>

namespace orvanta::kit {

QPixmap imageWithColor(const QPixmap &image, const QColor &color)
{
    if (image.isNull())
        return image;
    // A detached copy with an alpha channel, so the source-atop fill keeps
    // the transparent pixels transparent.
    QImage copy = image.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&copy);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(copy.rect(), color);
    }
    QPixmap tinted = QPixmap::fromImage(std::move(copy));
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    return tinted;
}

} // namespace orvanta::kit

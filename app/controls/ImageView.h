#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace orvanta {

// An image view for pictures from the network, above all avatars. Setting
// imageUrl loads that picture (ImageLoader), showing placeholderImage
// meanwhile; the same address again loads nothing, and a text that is not an
// address (or none) loads nothing and drops a load still coming. Clearing the image shows the placeholder and
// forgets the address, so setting it again reloads. Optionally round or with
// rounded corners; the picture is scaled to fill the view.
class ImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(bool isCircle READ isCircle WRITE setIsCircle)

public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    const QPixmap &placeholderImage() const { return m_placeholder; }
    void setPlaceholderImage(const QPixmap &placeholder) { m_placeholder = placeholder; }
    const std::optional<QString> &imageUrl() const { return m_imageUrl; }
    void setImageUrl(const std::optional<QString> &url);

    const QPixmap &image() const { return m_image; }
    // A null picture clears the view (see above).
    void setImage(const QPixmap &image);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    bool isCircle() const { return false; }
    // Half the current width, once.
    void setIsCircle(bool circle);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_placeholder;
    std::optional<QString> m_imageUrl;
    QPixmap m_image;
    // m_image at the view's size with its corners, and what it was made from.
    QPixmap m_scaled;
    qint64 m_scaledFrom = 0;
    double m_scaledRadius = 0;
    double m_cornerRadius = 0;
};

} // namespace orvanta

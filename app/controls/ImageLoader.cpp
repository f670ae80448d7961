#include "controls/ImageLoader.h"

#include "controls/ImageView.h"
#include "state/AppGlobals.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

namespace orvanta {

namespace {

constexpr qint64 diskCacheBytes = 50 * 1024 * 1024;
constexpr int memoryCacheKilobytes = 16 * 1024;

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Gives a load up, once, from the event loop: a reply aborted twice, or from
// inside its own signals while the cache writes it, complains.
void giveUp(QNetworkReply *reply)
{
    if (reply->property("orvanta-given-up").toBool() || reply->isFinished())
        return;
    reply->setProperty("orvanta-given-up", true);
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished())
                reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace

ImageLoader &ImageLoader::shared()
{
    static auto *loader = new ImageLoader; // lives as long as the process
    return *loader;
}

ImageLoader::ImageLoader()
    : m_network(new QNetworkAccessManager(this))
    , m_memory(memoryCacheKilobytes)
{
    auto *disk = new QNetworkDiskCache(m_network);
    disk->setCacheDirectory(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
    disk->setMaximumCacheSize(diskCacheBytes);
    m_network->setCache(disk);
}

QAbstractNetworkCache *ImageLoader::diskCache() const
{
    return m_network->cache();
}

void ImageLoader::cancel(ImageView *view)
{
    const auto found = m_loads.find(view);
    if (found == m_loads.end())
        return;
    // Out of the table first: aborting reports the reply finished at once.
    const QPointer<QNetworkReply> reply = found->reply;
    m_loads.erase(found);
    if (reply)
        giveUp(reply);
}

void ImageLoader::load(ImageView *view, const QUrl &url, const QPixmap &placeholder)
{
    cancel(view);
    if (!placeholder.isNull())
        view->setImage(placeholder);
    if (!isWebAddress(url))
        return;
    const quint64 token = m_nextToken++;
    if (const QImage *cached = m_memory.object(url)) {
        view->setImage(QPixmap::fromImage(*cached));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    m_loads.insert(view, Load { token, reply });
    QPointer<ImageView> guarded = view;
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isWebAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            giveUp(reply);
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maximumBody)
            giveUp(reply);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumBody || total > maximumBody)
            giveUp(reply);
    });
    // A view gone meanwhile leaves its load to be dropped when it answers.
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, guarded, token, url] { finished(reply, guarded, token, url); });
}

void ImageLoader::forget(const ImageView *view, quint64 token)
{
    const auto found = m_loads.find(view);
    if (found != m_loads.end() && found->token == token)
        m_loads.erase(found);
}

void ImageLoader::finished(QNetworkReply *reply, QPointer<ImageView> view, quint64 token, QUrl url)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QByteArray body = answered ? reply->readAll() : QByteArray();
    // A body cut short of its announced length is no picture either.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool whole = !declared.isValid() || declared.toLongLong() == body.size();
    if (!answered || !whole || body.size() > maximumBody) {
        forget(view.data(), token);
        return;
    }
    // Decoded off the main thread; shown only if the view still wants it.
    app::background([this, body, view, token, url] {
        const QImage image = decode(body);
        app::main([this, view, token, url, image] { deliver(view, token, url, image); });
    });
}

void ImageLoader::deliver(QPointer<ImageView> view, quint64 token, const QUrl &url, const QImage &image)
{
    const auto found = m_loads.find(view.data());
    const bool wanted = view && found != m_loads.end() && found->token == token;
    if (wanted)
        m_loads.erase(found);
    if (image.isNull())
        return;
    m_memory.insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    if (wanted)
        view->setImage(QPixmap::fromImage(image));
}

QImage ImageLoader::decode(const QByteArray &body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maximumPixels)
        return {};
    if (size.width() > maximumSide || size.height() > maximumSide)
        reader.setScaledSize(size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace orvanta

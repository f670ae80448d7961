#include "controls/ImageLoader.h"

#include "controls/ImageView.h"
#include "state/AppGlobals.h"

#include "SupportingFiles/OwnFolderFiles.h"
#include "SupportingFiles/SystemLog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

#include <cstring>
#include <memory>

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
// inside its own signals while the cache writes it, complains. So does one
// aborted after its error and before its end, which comes by itself.
void giveUp(QNetworkReply *reply)
{
    if (reply->property("orvanta-given-up").toBool() || reply->isFinished())
        return;
    reply->setProperty("orvanta-given-up", true);
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished() && reply->error() == QNetworkReply::NoError)
                reply->abort();
        },
        Qt::QueuedConnection);
}

// What the network manager answers from its cache for a request that prefers
// it, and finished() takes: a valid entry kept on disk, fresh by its
// expiration date, not marked no-cache, a 2xx status (none counts as 200),
// and a whole body within the limit. Anything else is left to the manager.
std::optional<QByteArray> freshBody(const QNetworkCacheMetaData &meta, QIODevice &data)
{
    if (!meta.isValid() || !meta.saveToDisk())
        return std::nullopt;
    const QDateTime expires = meta.expirationDate();
    if (!expires.isValid() || QDateTime::currentDateTimeUtc().secsTo(expires) < 0)
        return std::nullopt;
    int status = meta.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 100)
        status = 200;
    if (status < 200 || status >= 300)
        return std::nullopt;
    std::optional<qint64> declared;
    for (const QNetworkCacheMetaData::RawHeader &header : meta.rawHeaders()) {
        if (header.first.compare("Cache-Control", Qt::CaseInsensitive) == 0
            && header.second.toLower().contains("no-cache"))
            return std::nullopt;
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            declared = header.second.trimmed().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
    }
    if (data.size() > ImageLoader::maximumBody || (declared && *declared != data.size()))
        return std::nullopt;
    // The cache hands a buffer over its bytes: shared, not copied.
    if (const auto *buffer = qobject_cast<const QBuffer *>(&data))
        return buffer->data();
    return data.readAll();
}

// The picture as a pixmap takes it (opaque ARGB32 as RGB32, any other ARGB32
// premultiplied), so that the main thread's QPixmap::fromImage need neither
// copy nor convert it. The pixels stay the same.
QImage forDisplay(QImage image)
{
    if (image.format() != QImage::Format_ARGB32)
        return image;
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0xff) {
                opaque = false;
                break;
            }
        }
    }
    if (opaque)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    else
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The disk cache, refusing an entry reached through a symbolic link: a link
// planted at an entry's file, or at a folder of the cache, would have the
// cache read any file as a picture or write its entries elsewhere. Such an
// entry is logged and dropped (the link removed, never its target), and the
// picture loaded again.
class LinkFreeDiskCache final : public QNetworkDiskCache {
public:
    explicit LinkFreeDiskCache(const QString &folder, QObject *parent = nullptr)
        : QNetworkDiskCache(parent)
    {
        setCacheDirectory(folder);
    }

    QNetworkCacheMetaData metaData(const QUrl &url) override
    {
        if (!linkFree(url))
            return {};
        QNetworkCacheMetaData meta = QNetworkDiskCache::metaData(url);
        return linkFree(url) ? meta : QNetworkCacheMetaData();
    }

    QIODevice *data(const QUrl &url) override
    {
        if (!linkFree(url))
            return nullptr;
        std::unique_ptr<QIODevice> device(QNetworkDiskCache::data(url));
        return linkFree(url) ? device.release() : nullptr;
    }

    void updateMetaData(const QNetworkCacheMetaData &meta) override
    {
        if (linkFree(meta.url()))
            QNetworkDiskCache::updateMetaData(meta);
    }

    QIODevice *prepare(const QNetworkCacheMetaData &meta) override
    {
        if (!linkFree(meta.url()) || !folderFree(QStringLiteral("prepared")))
            return nullptr;
        return QNetworkDiskCache::prepare(meta);
    }

private:
    // Where the cache keeps the entry of url, by its own rule: a folder per
    // format version, one of sixteen folders under it by the name's last
    // character, and a name from the address's SHA-1 in base 36.
    QString entryPath(const QUrl &url) const
    {
        QUrl clean = url;
        clean.setPassword(QString());
        clean.setFragment(QString());
        const QByteArray hash = QCryptographicHash::hash(clean.toEncoded(), QCryptographicHash::Sha1);
        qlonglong head = 0;
        std::memcpy(&head, hash.constData(), sizeof head);
        const QByteArray id = QByteArray::number(head, 36).left(8);
        const uint folder = uint(id.at(id.size() - 1)) % 16;
        return cacheDirectory() + QStringLiteral("data8/") + QString::number(folder, 16) + QLatin1Char('/')
            + QLatin1String(id) + QStringLiteral(".d");
    }

    bool linkFree(const QUrl &url) { return !url.isValid() || linkFreeAt(entryPath(url)); }
    bool folderFree(const QString &name) { return linkFreeAt(cacheDirectory() + name); }

    bool linkFreeAt(const QString &path)
    {
        if (!linkBelow(cacheDirectory(), path))
            return true;
        removeLinkAt(cacheDirectory(), path); // logged
        return false;
    }
};

} // namespace

ImageLoader &ImageLoader::shared()
{
    static auto *loader = new ImageLoader; // lives as long as the process
    return *loader;
}

ImageLoader::ImageLoader()
    : m_network(new QNetworkAccessManager(this))
    , m_memory(memoryCacheKilobytes)
    , m_cacheFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"))
{
    auto *disk = new LinkFreeDiskCache(m_cacheFolder, m_network);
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
    if (const QPixmap *cached = m_memory.object(url)) {
        view->setImage(*cached);
        return;
    }
    m_loads.insert(view, Load { token, nullptr });
    QPointer<ImageView> guarded = view;
    app::background([this, guarded, token, url] {
        std::optional<QByteArray> body = freshCachedBody(url);
        if (!body) {
            app::main([this, guarded, token, url] { request(guarded, token, url); });
            return;
        }
        const QImage image = forDisplay(decode(*body));
        app::main([this, guarded, token, url, image] { deliver(guarded, token, url, image); });
    });
}

void ImageLoader::request(QPointer<ImageView> view, quint64 token, const QUrl &url)
{
    const auto found = m_loads.find(view.data());
    if (!view || found == m_loads.end() || found->token != token)
        return; // cancelled, or the view is gone
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    found->reply = reply;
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
    connect(
        reply, &QNetworkReply::finished, this, [this, reply, view, token, url] { finished(reply, view, token, url); });
}

std::optional<QByteArray> ImageLoader::freshCachedBody(const QUrl &url)
{
    std::unique_ptr<QNetworkDiskCache> reader;
    {
        std::lock_guard lock(m_readersMutex);
        if (!m_idleReaders.empty()) {
            reader = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
        }
    }
    if (!reader)
        reader = std::make_unique<LinkFreeDiskCache>(m_cacheFolder);
    std::optional<QByteArray> body;
    // The data first: the cache keeps the entry it read, so the metadata
    // after it needs no second read of the file.
    if (const std::unique_ptr<QIODevice> data(reader->data(url)); data)
        body = freshBody(reader->metaData(url), *data);
    std::lock_guard lock(m_readersMutex);
    m_idleReaders.push_back(std::move(reader));
    return body;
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
        const QImage image = forDisplay(decode(body));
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
    // Kept as the pixmap the views show: every view of one address shares it,
    // and with it its scaled copies.
    const QPixmap picture = QPixmap::fromImage(image);
    m_memory.insert(url, new QPixmap(picture), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    if (wanted)
        view->setImage(picture);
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

#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAbstractNetworkCache;
class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace orvanta {

class ImageView;

// Loads pictures from the network into image views, through one network
// manager on the main thread.
//
// GET with "Accept: image/*", http and https only (any other address loads
// nothing, as a failed load), redirects followed only to http and https,
// bodies over 10 MB or cut short of their announced length given up. Bodies
// are decoded on the high-priority pool under an allocation limit and scaled
// down to 1024 pixels a side; bodies go to a 50 MB disk cache under the cache
// folder, decoded pictures to a small memory cache (as the pixmaps the views
// show, so that every view of one address shares one). A fresh answer in the
// disk cache is read and decoded on the pool without a request (what the
// network manager would answer from it); anything else goes to the network
// manager, which asks the cache again. A picture is shown only by a view that
// still exists and still wants its address; a failed load leaves the view as
// it is and reports nothing.
class ImageLoader : public QObject {
public:
    static ImageLoader &shared();

    static constexpr qint64 maximumBody = 10 * 1024 * 1024;
    static constexpr int maximumSide = 1024;
    // Pictures larger than this many pixels are not decoded.
    static constexpr qint64 maximumPixels = 8192LL * 8192LL;

    // Cancels the view's earlier load, shows the placeholder (when not null)
    // and loads url into the view.
    void load(ImageView *view, const QUrl &url, const QPixmap &placeholder);
    void cancel(ImageView *view);

    // Decodes a picture as a load does; null when it is none or too large.
    static QImage decode(const QByteArray &body);

    void clearMemoryCache() { m_memory.clear(); }
    // The disk cache the loads go through.
    QAbstractNetworkCache *diskCache() const;
    // Loads asked for and not yet shown, given up or failed.
    int loadsInFlight() const { return int(m_loads.size()); }

private:
    ImageLoader();
    // Asks the network manager, when the view still wants this load.
    void request(QPointer<ImageView> view, quint64 token, const QUrl &url);
    // On the pool: the body of a fresh, whole 2xx answer in the disk cache.
    std::optional<QByteArray> freshCachedBody(const QUrl &url);
    void finished(QNetworkReply *reply, QPointer<ImageView> view, quint64 token, QUrl url);
    void forget(const ImageView *view, quint64 token);
    void deliver(QPointer<ImageView> view, quint64 token, const QUrl &url, const QImage &image);

    QNetworkAccessManager *m_network;
    QCache<QUrl, QPixmap> m_memory;
    struct Load {
        quint64 token = 0;
        QPointer<QNetworkReply> reply;
    };
    QHash<const ImageView *, Load> m_loads;
    quint64 m_nextToken = 1;
    // Readers of the disk cache's folder for the pool, one a thread at a
    // time: a disk cache object is no thread's to share, and its files are
    // written whole and renamed into place, so readers beside the network
    // manager's own cache see an entry whole or not at all.
    QString m_cacheFolder;
    std::mutex m_readersMutex;
    std::vector<std::unique_ptr<QNetworkDiskCache>> m_idleReaders;
};

} // namespace orvanta

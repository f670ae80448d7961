// Avatars from the image loader's disk cache: 500 pictures assigned to image
// views until every one is shown (cache read, decode off the main thread,
// hand-back), beside decoding the same 500 files with QImageReader, in the
// same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "controls/ImageLoader.h"
#include "controls/ImageView.h"

#include <benchmark/benchmark.h>

#include <QAbstractNetworkCache>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QNetworkCacheMetaData>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

const int avatarCount = int(orvanta::bench::benchSize(500, 20));

QByteArray avatar(int index)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QUrl addressOf(int index)
{
    return QUrl(QStringLiteral("http://avatars.invalid/%1.png").arg(index));
}

// The avatars written into the loader's disk cache, fresh for a day, so the
// loads never touch the network.
const std::vector<QByteArray> &cachedAvatars()
{
    static const std::vector<QByteArray> avatars = [] {
        std::vector<QByteArray> made;
        QAbstractNetworkCache *cache = orvanta::ImageLoader::shared().diskCache();
        for (int index = 0; index < avatarCount; ++index) {
            made.push_back(avatar(index));
            QNetworkCacheMetaData meta;
            meta.setUrl(addressOf(index));
            meta.setSaveToDisk(true);
            meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
            meta.setRawHeaders(
                { { "Content-Type", "image/png" }, { "Content-Length", QByteArray::number(made.back().size()) } });
            meta.setAttributes({ { QNetworkRequest::HttpStatusCodeAttribute, 200 },
                { QNetworkRequest::HttpReasonPhraseAttribute, QByteArrayLiteral("OK") } });
            QIODevice *device = cache->prepare(meta);
            device->write(made.back());
            cache->insert(device);
        }
        return made;
    }();
    return avatars;
}

void BM_ImageViewsFromDiskCache(benchmark::State &state)
{
    cachedAvatars();
    for (auto _ : state) {
        orvanta::ImageLoader::shared().clearMemoryCache();
        std::vector<std::unique_ptr<orvanta::ImageView>> views;
        for (int index = 0; index < avatarCount; ++index) {
            views.push_back(std::make_unique<orvanta::ImageView>());
            views.back()->setImageUrl(addressOf(index).toString());
        }
        const auto allShown = [&] {
            for (const auto &view : views) {
                if (view->image().isNull())
                    return false;
            }
            return true;
        };
        while (!allShown())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    state.counters["pictures_per_s"]
        = benchmark::Counter(double(state.iterations()) * avatarCount, benchmark::Counter::kIsRate);
}

void BM_QImageReaderReference(benchmark::State &state)
{
    const std::vector<QByteArray> &avatars = cachedAvatars();
    for (auto _ : state) {
        for (const QByteArray &bytes : avatars) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            benchmark::DoNotOptimize(reader.read());
        }
    }
    state.counters["pictures_per_s"]
        = benchmark::Counter(double(state.iterations()) * avatarCount, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ImageViewsFromDiskCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImageReaderReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir home; // the image cache goes here, not into the user's
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Showing a cached picture may cost half again its bare decode: the cache
    // read and the hand-offs to the pool and back.
    orvanta::bench::reportFigure(std::to_string(avatarCount) + " cached avatars shown by image views",
        { reporter.figures["BM_ImageViewsFromDiskCache"].realTime, "ms" },
        { reporter.figures["BM_QImageReaderReference"].realTime, "ms (QImageReader decoding the same files)" },
        orvanta::bench::Goal::atMost, 1.50);
    return 0;
}

/*
 * Serves registered folders to web pages under a scheme of their own and limits what the pages'
 * shared profile may fetch. Registering a folder with its document yields a token, which becomes
 * the host in the document's address; the scheme handler looks the token up again and answers with
 * the document or with a file below the folder. Registrations, the expected download, the session
 * and the retired views live in function-local statics, so all pages share them.
 * registerWebSchemes() has to run before the web engine starts.
 */
#include "kit/MessageBodyProfile.h"

#include "kit/BodyWebView.h"
#include "kit/WebProfileSession.h"

#include "Configuration/CoreManager.h"
#include "SupportingFiles/OwnFolderFiles.h"
#include "SupportingFiles/SafeFileNames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWidget>

#include <memory>
#include <utility>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(messageBodyLog, "orvanta.messagebody")

struct RegisteredFolder {
    // May be empty: the token then serves its document and no files.
    QString folder;
    // Kept in memory and served for an empty path or "/", so it need not exist in the folder.
    QByteArray document;
    // Whether a path may name a file in a folder below it.
    bool subFolders = true;
};

QHash<QString, RegisteredFolder> &registeredFolders()
{
    static QHash<QString, RegisteredFolder> folders;
    return folders;
}

// A download waited for, with one flag for each of the two request rules it has to pass. Each flag
// is spent once, so the exception covers one request and not every later one to the same address.
struct ExpectedDownload {
    QUrl url;
    MessageBodyProfile::DownloadDone done;
    bool passedProfile = false;
    bool passedPage = false;
};

std::optional<ExpectedDownload> &expectedDownload()
{
    // A single slot: at most one download is waited for at a time.
    static std::optional<ExpectedDownload> expected;
    return expected;
}

QString downloadFolder()
{
    // Made at the first download and removed with its contents when the program ends normally, so
    // a file that must last has to be copied out.
    static QTemporaryDir folder;
    return folder.path();
}

bool isWebAddress(const QUrl &address)
{
    return address.scheme() == u"http" || address.scheme() == u"https";
}

class MessageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        // The handler only reads, so any other method is denied before the token is looked up.
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QUrl address = job->requestUrl();
        const QString token = address.host();
        const auto found = registeredFolders().constFind(token);
        if (found == registeredFolders().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Decoded before it is split and checked, so the checks see the names as they would be on
        // disk: "/a%20b.png" becomes "/a b.png", and an encoded slash separates folders like a
        // plain one.
        const QString path = address.path(QUrl::FullyDecoded);
        if (path.isEmpty() || path == u"/") {
            // The job owns the buffer, as the reply is read after this method has returned.
            auto *buffer = new QBuffer(job);
            buffer->setData(found->document);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
            return;
        }
        // Null for a path that servedFile() rejects as well as for a file that can't be opened;
        // the page gets the same "not found" for both.
        std::unique_ptr<QFile> opened = MessageBodyProfile::openFile(token, path);
        if (!opened) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // Ownership passes from the unique_ptr to the job, which keeps the file open while the
        // engine reads it and deletes it afterwards.
        QFile *device = opened.release();
        device->setParent(job);
        // Judged from the name and from the content of the file already open, so the path isn't
        // opened a second time.
        const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, device);
        job->reply(type.name().toUtf8(), device);
    }
};

// Only the scheme's documents and files, and http and https images, leave a
// body's page; the page's own rules narrow it further.
class MessageProfileInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl address = info.requestUrl();
        if (address.scheme() == QLatin1String(MessageBodyProfile::scheme))
            return;
        // An https image goes on to the page's rule, while a script or style sheet from the same
        // host is blocked here.
        if (isWebAddress(address) && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage)
            return;
        // The false stands for the profile's pass; the page's rule asks with true and spends its
        // own flag.
        if (MessageBodyProfile::passesAsDownload(address, false))
            return;
        info.block(true);
    }
};

void takeDownload(QWebEngineDownloadRequest *download)
{
    std::optional<ExpectedDownload> &expected = expectedDownload();
    // The address must be exactly the expected one. Anything else, including a download a page
    // starts by itself, is cancelled and leaves the expectation in place.
    if (!expected || download->url() != expected->url) {
        qCInfo(messageBodyLog) << "download refused:" << download->url().scheme() << download->url().host();
        download->cancel();
        return;
    }
    MessageBodyProfile::DownloadDone done = std::move(expected->done);
    // Emptied once the callback is moved out, so a new download can be expected while this one
    // runs, without reporting this one as failed.
    expected.reset();
    download->setDownloadDirectory(downloadFolder());
    // A random hexadecimal name keeps downloads in the shared folder apart and takes nothing from
    // the name the server suggests.
    download->setDownloadFileName(QStringLiteral("image-%1").arg(QRandomGenerator::global()->generate64(), 0, 16));
    // Reports once the download has finished: the file's path when it completed, nothing when it
    // was cancelled or broke off.
    QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download, [download, done] {
        if (!download->isFinished())
            return;
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
            done(download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName());
        else
            done(std::nullopt);
    });
    download->accept();
}

} // namespace

// The editors spell-check in US English when the converted dictionary is
// found: where the engine is told to look, beside the program, where the
// install puts it (share/orvanta under the program's prefix), or in the
// build's folder; without one spelling stays off.
void enableSpelling(QWebEngineProfile *profile)
{
    const QString dictionary = QStringLiteral("en-US.bdic");
    QStringList folders;
    const QString configured = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
    // A folder set in the environment is the only one searched; the others are not tried, even
    // when it holds no dictionary.
    if (!configured.isEmpty()) {
        folders << configured;
    } else {
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/qtwebengine_dictionaries");
#ifdef ORVANTA_INSTALLED_DICTIONARIES_DIR
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
            + QStringLiteral(ORVANTA_INSTALLED_DICTIONARIES_DIR));
#endif
#ifdef ORVANTA_DICTIONARIES_DIR
        folders << QStringLiteral(ORVANTA_DICTIONARIES_DIR);
#endif
    }
    for (const QString &folder : folders) {
        if (!QFileInfo(folder + QLatin1Char('/') + dictionary).isFile())
            continue;
        // The engine reads its folder once, when spelling first starts.
        if (configured.isEmpty())
            qputenv("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(folder));
        // The first folder with the dictionary wins. This comes after the variable is set, since
        // turning spelling on may make the engine read it.
        profile->setSpellCheckLanguages({ QStringLiteral("en-US") });
        profile->setSpellCheckEnabled(true);
        return;
    }
    qCInfo(messageBodyLog).noquote() << "Spelling is off: no" << dictionary << "in"
                                     << folders.join(QStringLiteral(", "));
}

void registerWebSchemes()
{
    BodyWebView::registerScheme();
    QWebEngineUrlScheme scheme(MessageBodyProfile::scheme);
    // Host syntax makes the token the URL's host, which the handler and the page's rule both
    // compare.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {

WebProfileSession &session()
{
    // Allocated and never deleted, so no static destructor tears it down after the application
    // object is gone.
    static auto *made = new WebProfileSession([] {
        auto *profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // Refuses every cookie, so none is kept even in memory.
        profile->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest &) { return false; });
        profile->setUrlRequestInterceptor(new MessageProfileInterceptor(profile));
        profile->installUrlSchemeHandler(MessageBodyProfile::scheme, new MessageSchemeHandler(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, &takeDownload);
        enableSpelling(profile);
        return profile;
    });
    return *made;
}

} // namespace

QWebEngineProfile *MessageBodyProfile::instance()
{
    return session().profile();
}

void MessageBodyProfile::follow(QWebEnginePage *page)
{
    session().follow(page);
}

void MessageBodyProfile::forgetSession()
{
    session().retire();
}

QString MessageBodyProfile::registerFolder(const QString &folder, const QByteArray &document, bool subFolders)
{
    QString token;
    do {
        // Two 64-bit random numbers in hexadecimal, without leading zeros, so the length varies up
        // to 32 digits. The digits have to be lower case: a URL lower-cases its host, and the
        // lookup by host is case-sensitive.
        token = QString::number(QRandomGenerator::system()->generate64(), 16)
            + QString::number(QRandomGenerator::system()->generate64(), 16);
    } while (registeredFolders().contains(token));
    registeredFolders().insert(token, { folder, document, subFolders });
    return token;
}

void MessageBodyProfile::unregisterToken(const QString &token)
{
    // Later requests for the token fail as not found; an unknown token changes nothing. A file
    // already handed to a request stays open until that request is done.
    registeredFolders().remove(token);
}

bool MessageBodyProfile::isRegistered(const QString &token)
{
    return registeredFolders().contains(token);
}

QUrl MessageBodyProfile::documentUrl(const QString &token)
{
    QUrl address;
    address.setScheme(QString::fromLatin1(scheme));
    address.setHost(token);
    // The slash is part of the comparison: the page accepts its first load only when the URL
    // equals this one.
    address.setPath(QStringLiteral("/"));
    return address;
}

namespace {

struct ServedFile {
    // The program's folder no link may lie below on the way to path.
    QString root;
    QString path;
};

// Where path names a file inside the token's folder; no file is looked at.
std::optional<ServedFile> servedFile(const QString &token, const QString &path)
{
    const auto found = registeredFolders().constFind(token);
    // An empty folder stops here, before a path could be built from it.
    if (found == registeredFolders().constEnd() || found->folder.isEmpty())
        return std::nullopt;
    QString folder = found->folder;
    // "/mail/a//" becomes "/mail/a", while the root folder "/" keeps its only slash.
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    std::optional<QString> current = folder;
    // Empty parts are skipped, so "/img//a.png" gives "img" and "a.png". A path of slashes alone
    // names no file, and without subfolders just one part is allowed.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty() || (!found->subFolders && segments.size() > 1))
        return std::nullopt;
    for (const QString &segment : segments) {
        // Each part is checked against the folder reached so far, so a single refused part refuses
        // the whole path.
        current = pathInside(*current, safeFileName(segment));
        if (!current)
            return std::nullopt;
    }
    // A message's folder is one below the messages folder: a link in place
    // of it leads out as much as one inside it.
    QString root = folder;
    if (CoreManager::configured()) {
        const QString messages = QDir::cleanPath(CoreManager::sharedConfiguration()->messagesDirectory());
        const QString clean = QDir::cleanPath(folder);
        // The added slash keeps the match to whole folder names: with messages in "/m", the folder
        // "/m/12" gets "/m" as its root, but "/m2/12" keeps itself.
        if (clean == messages || clean.startsWith(messages + QLatin1Char('/')))
            root = messages;
    }
    return ServedFile { root, *current };
}

} // namespace

std::optional<QString> MessageBodyProfile::filePath(const QString &token, const QString &path)
{
    const std::optional<ServedFile> served = servedFile(token, path);
    // Unlike servedFile(), this looks at the disk: a well-formed path to a file that isn't there
    // gives nothing.
    if (!served || !ownFileExists(served->root, served->path))
        return std::nullopt;
    return served->path;
}

std::unique_ptr<QFile> MessageBodyProfile::openFile(const QString &token, const QString &path)
{
    const std::optional<ServedFile> served = servedFile(token, path);
    // Null covers an unknown token, a refused path and a failed open alike, so callers can't tell
    // them apart.
    return served ? openOwnFile(served->root, served->path) : nullptr;
}

std::optional<QByteArray> MessageBodyProfile::readFile(const QString &token, const QString &path)
{
    const std::optional<ServedFile> served = servedFile(token, path);
    return served ? readOwnFile(served->root, served->path) : std::nullopt;
}

namespace {

QList<QPointer<QObject>> &retiredViews()
{
    // Guarded pointers: an entry turns null by itself when the event loop deletes its view first.
    static QList<QPointer<QObject>> views;
    return views;
}

} // namespace

void MessageBodyProfile::retire(QObject *view)
{
    if (!view)
        return;
    if (view->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(view);
        widget->hide();
        // The focus taken out first: a web view leaving its window with the
        // window's focus inside it (on its render widget, the focus proxy)
        // leaves the window pointing at that widget, and the window's next
        // activation walks into it once it is gone.
        QWidget *focused = widget->window()->focusWidget();
        if (focused && (focused == widget || widget->isAncestorOf(focused)))
            focused->clearFocus();
        // A widget's own reparenting, which also takes the view out of the
        // focus chain of the window it leaves.
        widget->setParent(nullptr);
    } else {
        view->setParent(nullptr);
    }
    // Deletion waits for the event loop, so a view can be retired from within one of its own
    // signals. The list below lets deleteRetired() delete those still waiting, for instance when
    // no loop will run again.
    view->deleteLater();
    QList<QPointer<QObject>> &views = retiredViews();
    // Drops the entries of views already deleted, so the list doesn't grow with each retired view.
    views.removeAll(QPointer<QObject>());
    views.append(view);
}

void MessageBodyProfile::deleteRetired()
{
    // The list is emptied before the deletions, so a destructor that retires another view adds to
    // a fresh list and not to the one being walked.
    const QList<QPointer<QObject>> views = std::exchange(retiredViews(), {});
    for (const QPointer<QObject> &view : views)
        delete view.data();
}

void MessageBodyProfile::expectDownload(const QUrl &url, DownloadDone done)
{
    // A download still in the slot is told it failed before it is replaced, so its caller isn't
    // left waiting. One that takeDownload() has accepted is no longer here and carries on.
    if (std::optional<ExpectedDownload> &earlier = expectedDownload(); earlier && earlier->done)
        earlier->done(std::nullopt);
    expectedDownload() = ExpectedDownload { url, std::move(done) };
}

bool MessageBodyProfile::passesAsDownload(const QUrl &url, bool pageRule)
{
    std::optional<ExpectedDownload> &expected = expectedDownload();
    if (!expected || expected->url != url)
        return false;
    // The reference picks the flag of the rule that asks. For one download the profile's rule and
    // the page's rule each get true once; a repeated request gets false from both and meets their
    // ordinary tests.
    bool &passed = pageRule ? expected->passedPage : expected->passedProfile;
    if (passed)
        return false;
    passed = true;
    return true;
}

} // namespace orvanta

#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QWebEnginePage;
class QWebEngineProfile;

namespace orvanta {

// Registers the web schemes of the program's views, before the application
// object is made (main() and the tests' main()).
void registerWebSchemes();

// Spelling in US English for the profile's pages when the converted
// dictionary is found (where the engine is told to look, beside the program,
// where the install puts it, or in the build's folder); else it stays off.
void enableSpelling(QWebEngineProfile *profile);

// The one off-the-record web profile of every message body (and of the
// composer's documents): memory cache, every cookie refused, no download but
// an image the user saves, and the "ov-message" scheme as the only way a
// document and its local files reach a page.
//
// A view registers a fresh random token with its folder and document; the
// scheme then serves "ov-message://<token>/" as that document and
// "ov-message://<token>/<path>" as the regular file the path names inside
// the folder, each segment made safe; anything else is not found. A file is
// reached without passing a symbolic link, at it or at a folder below the
// messages folder (below the registered folder when outside it): one in the
// way is not found, and logged with the path. Owned by the application, so it outlives every page made with it.
// Main thread.
class MessageBodyProfile {
public:
    static constexpr const char *scheme = "ov-message";

    static QWebEngineProfile *instance();
    // Counts a page made with instance() until it goes.
    static void follow(QWebEnginePage *page);
    // The signed-in session ended: its cookies, cache and page storage go
    // with the profile, and pages made from now on get a fresh one
    // (WebProfileSession).
    static void forgetSession();

    // A new token for folder (may be empty: no files) and document;
    // without subFolders only files directly in the folder are served.
    static QString registerFolder(const QString &folder, const QByteArray &document, bool subFolders = true);
    static void unregisterToken(const QString &token);
    static bool isRegistered(const QString &token);
    // "ov-message://<token>/".
    static QUrl documentUrl(const QString &token);
    // The regular file that path (as in a URL, "/" separated) names inside
    // the token's folder; none for an unknown token, a missing file, a
    // folder or a symbolic link in the way (logged).
    static std::optional<QString> filePath(const QString &token, const QString &path);
    // That file opened for reading, each step without following a link, so
    // that one planted after a check is not followed either; none as above.
    static std::unique_ptr<QFile> openFile(const QString &token, const QString &path);
    // Its bytes, read so.
    static std::optional<QByteArray> readFile(const QString &token, const QString &path);

    // Takes a body view out of use: hidden, out of its parent, deleted on
    // the next turn of the event loop (a view may be let go from inside one
    // of its own callbacks). deleteRetired() deletes those still waiting, so
    // that no page outlives the profile at exit.
    static void retire(QObject *view);
    static void deleteRetired();

    // Lets one download of url through the profile's and the page's request
    // rules and into a private folder; done gets the downloaded file, or none
    // when it failed. A later download of the same address is refused again.
    using DownloadDone = std::function<void(std::optional<QString> path)>;
    static void expectDownload(const QUrl &url, DownloadDone done);
    // Whether the request for url is the expected download: each of the two
    // request rules (the profile's, pageRule false, and the page's) passes it
    // once.
    static bool passesAsDownload(const QUrl &url, bool pageRule);
};

} // namespace orvanta

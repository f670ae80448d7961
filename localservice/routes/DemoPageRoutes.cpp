// Answers GET demo/pages/<name> and demo/pages/<name>.png, without a session:
// the demo's web pages (demo/pages.json) and their pictures, so that an
// address pasted into a draft gets a filled link preview without leaving the
// machine ("http://127.0.0.1:<port>/service/demo/pages/harbour-walk").
#include "localservice/routes/PngImage.h"
#include "localservice/routes/RouteSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>

namespace orvanta::localservice::routes {

namespace {

const QJsonArray &demoPages()
{
    static const QJsonArray pages = [] {
        QFile file(QStringLiteral(":/localservice/demo/pages.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).array();
    }();
    return pages;
}

std::optional<QJsonObject> demoPage(const QString &name)
{
    for (const QJsonValue &page : demoPages()) {
        if (page.toObject().value(QLatin1String("name")).toString() == name)
            return page.toObject();
    }
    return std::nullopt;
}

// A page as a stranger's site serves it: the title, the description and the
// picture in the head, both as plain meta tags and as Open Graph ones.
Outcome demoPageHtml(const QJsonObject &page, const Call &call)
{
    const auto text = [&](const char *key) { return page.value(QLatin1String(key)).toString().toHtmlEscaped(); };
    const QString picture
        = QStringLiteral("http://%1%2demo/pages/%3.png")
              .arg(QString::fromLatin1(call.host), servicePrefix, page.value(QLatin1String("name")).toString())
              .toHtmlEscaped();
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>%1</title>\n").arg(text("title"));
    html += QStringLiteral("<meta name=\"description\" content=\"%1\">\n").arg(text("description"));
    html += QStringLiteral("<meta property=\"og:type\" content=\"article\">\n");
    html += QStringLiteral("<meta property=\"og:title\" content=\"%1\">\n").arg(text("title"));
    html += QStringLiteral("<meta property=\"og:description\" content=\"%1\">\n").arg(text("description"));
    html += QStringLiteral("<meta property=\"og:image\" content=\"%1\">\n").arg(picture);
    html += QStringLiteral("</head>\n<body>\n<h1>%1</h1>\n<img src=\"%2\" alt=\"\" width=\"240\">\n")
                .arg(text("title"), picture);
    for (const QJsonValue &paragraph : page.value(QLatin1String("paragraphs")).toArray())
        html += QStringLiteral("<p>%1</p>\n").arg(paragraph.toString().toHtmlEscaped());
    html += QStringLiteral("</body>\n</html>\n");
    return { 200, {}, html.toUtf8(), "text/html; charset=utf-8" };
}

// Drawn here, not stored: a sun over hills of the page's colour under a pale
// sky.
Outcome demoPagePicture(const QJsonObject &page)
{
    Rgba hills { 0x3b, 0x6e, 0xa8 };
    colourFromHex(page.value(QLatin1String("colour")).toString(), &hills);
    const int size = 240;
    const QByteArray picture = pngImage(size, [&](int x, int y) {
        const double sunX = x - size * 0.72;
        const double sunY = y - size * 0.3;
        const double ridge = size * (0.62 + 0.08 * std::sin(x * 0.045) + 0.04 * std::sin(x * 0.11 + 1.0));
        if (y >= ridge) {
            const double shade = 1.0 - 0.25 * (y - ridge) / size;
            return Rgba { quint8(hills.red * shade), quint8(hills.green * shade), quint8(hills.blue * shade), 255 };
        }
        if (sunX * sunX + sunY * sunY <= size * size / 64.0)
            return Rgba { 0xf6, 0xc3, 0x4a, 255 };
        const double light = double(y) / size;
        return Rgba { quint8(200 + 40 * light), quint8(224 + 24 * light), 250, 255 };
    });
    return { 200, {}, picture, "image/png" };
}

Outcome demoPageOrPicture(const QString &segment, const Call &call)
{
    const bool picture = segment.endsWith(QLatin1String(".png"));
    const std::optional<QJsonObject> page = demoPage(picture ? segment.chopped(4) : segment);
    if (!page)
        return failure(404, QStringLiteral("no such demo page"));
    return picture ? demoPagePicture(*page) : demoPageHtml(*page, call);
}

} // namespace

void registerDemoPageRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // A link preview reads the page with no session, as any browser would.
    table.add(
        "GET", "demo/pages/:", [](Context &, const Call &call, P p) { return demoPageOrPicture(p[0], call); }, false);
}

} // namespace orvanta::localservice::routes

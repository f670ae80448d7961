#include "Templates/CardTemplates.h"

#include <ctemplate/template.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <map>
#include <mutex>
#include <string>

namespace orvanta::cardtemplates {

bool registered(const char *name)
{
    static std::mutex lock;
    static std::map<std::string, bool> known;
    const std::lock_guard guard(lock);
    const auto found = known.find(name);
    if (found != known.end())
        return found->second;
    bool ok = false;
    QFile file(QStringLiteral(":/") + QString::fromUtf8(name));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        ok = ctemplate::StringToTemplateCache(
            name, ctemplate::TemplateString(text.constData(), size_t(text.size())), ctemplate::DO_NOT_STRIP);
    }
    known.emplace(name, ok);
    return ok;
}

void setValue(ctemplate::TemplateDictionary &dictionary, const char *name, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    dictionary.SetValue(name, ctemplate::TemplateString(bytes.constData(), size_t(bytes.size())));
}

void setSection(ctemplate::TemplateDictionary &dictionary, const char *section, const char *name,
    const std::optional<QString> &value)
{
    if (!value)
        return;
    setValue(dictionary, name, *value);
    dictionary.ShowSection(section);
}

QString closeBarsScript(const QString &blockClass, const QString &barStyle, const QString &iconUrl)
{
    // The three texts as JavaScript string literals.
    const QString texts
        = QString::fromUtf8(QJsonDocument(QJsonArray { blockClass, barStyle, iconUrl }).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"js((function () {
    var texts = %1;
    var blocks = document.body.getElementsByClassName(texts[0]);
    for (var i = 0; i < blocks.length; i++) {
        var block = blocks[i];
        if (block.getElementsByClassName('ov-lp-close-buttons').length !== 0)
            continue;
        var bar = document.createElement('div');
        bar.setAttribute('class', 'ov-lp-close-buttons');
        bar.setAttribute('style', texts[1]);
        var link = document.createElement('a');
        link.setAttribute('href', 'close-' + block.id);
        var image = document.createElement('img');
        image.setAttribute('src', texts[2]);
        image.setAttribute('style', 'width:11px;position:absolute;right:15px;top:15px;');
        link.appendChild(image);
        bar.appendChild(link);
        block.insertBefore(bar, block.firstChild);
    }
})();
)js")
        .arg(texts);
}

} // namespace orvanta::cardtemplates

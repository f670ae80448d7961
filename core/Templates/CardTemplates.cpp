#include "Templates/CardTemplates.h"

#include <ctemplate/template.h>

#include <QFile>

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

} // namespace orvanta::cardtemplates

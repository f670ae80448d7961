/*
 * Registers the embedded template files with ctemplate's cache on the first expansion, then fills
 * the named one from the caller's dictionary and returns the text.
 */
#include "imapkit/internal/Templates.h"

#include <ctemplate/template.h>

#include <mutex>
#include <string_view>

namespace imapkit {

namespace {

void registerTemplates()
{
    for (std::size_t i = 0; i < embeddedFileCount; ++i) {
        const EmbeddedFile &file = embeddedFiles[i];
        // The provider database's files are data, not templates.
        if (std::string_view(file.name).ends_with(".json"))
            continue;
        ctemplate::StringToTemplateCache(
            file.name, ctemplate::TemplateString(file.data, file.size), ctemplate::DO_NOT_STRIP);
    }
}

} // namespace

std::string Templates::expand(const char *name, const ctemplate::TemplateDictionary &dictionary)
{
    static std::once_flag registered;
    // Concurrent first callers wait here until the cache is filled, so no expansion looks up a
    // name before it is registered.
    std::call_once(registered, registerTemplates);
    std::string output;
    ctemplate::ExpandTemplate(name, ctemplate::DO_NOT_STRIP, &dictionary, &output);
    return output;
}

} // namespace imapkit

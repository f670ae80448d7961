#pragma once

#include <cstddef>
#include <string>

namespace ctemplate {
class TemplateDictionary;
}

namespace imapkit {

// The kit's own HTML and text templates (resources/imapkit), compiled into the
// library and handed to ctemplate under "imapkit/<file name>", apart from any
// other templates of the process.
struct EmbeddedFile {
    const char *name;
    const char *data;
    std::size_t size;
};
extern const EmbeddedFile embeddedFiles[];
extern const std::size_t embeddedFileCount;

class Templates {
public:
    // Expands a template ("imapkit/text.html"); the values are escaped by the
    // template's own modifiers. Thread-safe.
    static std::string expand(const char *name, const ctemplate::TemplateDictionary &dictionary);
};

} // namespace imapkit

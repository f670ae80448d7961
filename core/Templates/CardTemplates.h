#pragma once

#include <QString>

#include <optional>

namespace ctemplate {
class TemplateDictionary;
}

namespace orvanta::cardtemplates {

// Our own card templates are compiled in as the Qt resource folder
// ":/orvanta-core-html" and rendered by ctemplate, whose escaping comes from
// each file's opening AUTOESCAPE line.

// Hands the resource ":/<name>" to ctemplate under name, once per name;
// false when the library lacks it or ctemplate refuses it.
bool registered(const char *name);

// Sets a value as UTF-8.
void setValue(ctemplate::TemplateDictionary &dictionary, const char *name, const QString &value);

// Sets the value and shows its section when there is one.
void setSection(ctemplate::TemplateDictionary &dictionary, const char *section, const char *name,
    const std::optional<QString> &value);

// The editor script that gives every element of blockClass in the page's
// body without one a close bar (class "ov-lp-close-buttons", barStyle)
// linking to "close-" + the element's id, with the icon at iconUrl. Built
// with DOM calls, so no id ever becomes markup.
QString closeBarsScript(const QString &blockClass, const QString &barStyle, const QString &iconUrl);

} // namespace orvanta::cardtemplates

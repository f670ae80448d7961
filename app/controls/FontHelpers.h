#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace orvanta {

bool isBold(const QFont &font);
bool isItalic(const QFont &font);

enum class FontTrait { bold, italic };

// An editor whose selection can be made bold or italic: a QTextEdit, or a
// widget of ours that implements this.
class FontTraitEditor {
public:
    virtual ~FontTraitEditor() = default;
    // The font of the selection (or of the insertion point); none when there
    // is no text to format.
    virtual std::optional<QFont> selectedFont() const = 0;
    virtual void addFontTrait(FontTrait trait) = 0;
    virtual void removeFontTrait(FontTrait trait) = 0;
};

// Switches bold (italic) for the selection of the focused editor: adds it when
// the selection's font lacks it, else removes it. True when it was added;
// false when it was removed or no editor has the focus.
bool toggleBold();
bool toggleItalicize();

} // namespace orvanta

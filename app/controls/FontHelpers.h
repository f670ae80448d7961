#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace orvanta {

bool isBold(const QFont &font);
bool isItalic(const QFont &font);

enum class FontTrait { bold, italic };

// An editor whose selection can be made bold, italic or underlined: a
// QTextEdit, or a widget of ours that implements this.
class FontTraitEditor {
public:
    virtual ~FontTraitEditor() = default;
    // The font of the selection (or of the insertion point); none when there
    // is no text to format.
    virtual std::optional<QFont> selectedFont() const = 0;
    virtual void addFontTrait(FontTrait trait) = 0;
    virtual void removeFontTrait(FontTrait trait) = 0;
    // Underlines the selection, or takes the underline off where it has one.
    virtual void underline() = 0;
    // False while it takes no formatting (a read-only view); it is then no
    // editor to the helpers below.
    virtual bool acceptsFormatting() const { return true; }
};

// Switches bold (italic) for the selection of the focused editor: adds it when
// the selection's font lacks it, else removes it. True when it was added;
// false when it was removed or no editor has the focus.
bool toggleBold();
bool toggleItalicize();

// The selected font of the focused editor; none without one.
std::optional<QFont> selectedFont();

// Sends underline to the editor the widget is, or is inside (a focus widget
// may be an editor's inner widget); false, and nothing changes, when there
// is none. A read-only QTextEdit is none.
bool underline(QWidget *widget);

} // namespace orvanta

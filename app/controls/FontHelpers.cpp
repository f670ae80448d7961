#include "controls/FontHelpers.h"

#include <QApplication>
#include <QTextEdit>

#include <memory>

namespace orvanta {

namespace {

class TextEditTraits final : public FontTraitEditor {
public:
    explicit TextEditTraits(QTextEdit *edit)
        : m_edit(edit)
    {
    }

    std::optional<QFont> selectedFont() const override { return m_edit->currentCharFormat().font(); }
    void addFontTrait(FontTrait trait) override { apply(trait, true); }
    void removeFontTrait(FontTrait trait) override { apply(trait, false); }

private:
    void apply(FontTrait trait, bool on)
    {
        QTextCharFormat format;
        if (trait == FontTrait::bold)
            format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else
            format.setFontItalic(on);
        m_edit->mergeCurrentCharFormat(format);
    }

    QTextEdit *m_edit;
};

// The focused editor, or its nearest ancestor that is one (the focus may sit
// on an editor's inner widget).
std::unique_ptr<FontTraitEditor, void (*)(FontTraitEditor *)> focusedEditor()
{
    const auto keep = [](FontTraitEditor *) {};
    const auto free = [](FontTraitEditor *editor) { delete editor; };
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto *editor = dynamic_cast<FontTraitEditor *>(widget))
            return { editor, keep };
        if (auto *edit = qobject_cast<QTextEdit *>(widget))
            return { new TextEditTraits(edit), free };
    }
    return { nullptr, keep };
}

bool toggle(FontTrait trait, bool (*has)(const QFont &))
{
    const auto editor = focusedEditor();
    if (!editor)
        return false;
    const std::optional<QFont> font = editor->selectedFont();
    if (font && !has(*font)) {
        editor->addFontTrait(trait);
        return true;
    }
    editor->removeFontTrait(trait);
    return false;
}

} // namespace

bool isBold(const QFont &font)
{
    return font.bold();
}

bool isItalic(const QFont &font)
{
    return font.italic();
}

bool toggleBold()
{
    return toggle(FontTrait::bold, &isBold);
}

bool toggleItalicize()
{
    return toggle(FontTrait::italic, &isItalic);
}

} // namespace orvanta

/*
 * Applies bold, italic and underline to the editor that encloses a widget. Each public action
 * looks its editor up afresh through editorAt, works on it through the FontTraitEditor interface
 * and drops the handle on return, so no state outlives a call. Bold and italic share toggle and
 * start from the focus widget, while underline starts from the widget it is given.
 */
#include "controls/FontHelpers.h"

#include <QApplication>
#include <QTextEdit>

#include <memory>

namespace orvanta {

namespace {

// Adapter that lets a QTextEdit be used as a FontTraitEditor; it borrows the edit and lives only
// as long as the handle from editorAt.
class TextEditTraits final : public FontTraitEditor {
public:
    explicit TextEditTraits(QTextEdit *edit)
        : m_edit(edit)
    {
    }

    std::optional<QFont> selectedFont() const override { return m_edit->currentCharFormat().font(); }
    void addFontTrait(FontTrait trait) override { apply(trait, true); }
    void removeFontTrait(FontTrait trait) override { apply(trait, false); }
    void underline() override
    {
        // The format carries the underline property alone, so the merge leaves family, size,
        // weight and colour of the selection as they are.
        QTextCharFormat format;
        format.setFontUnderline(!m_edit->currentCharFormat().fontUnderline());
        m_edit->mergeCurrentCharFormat(format);
    }
    bool acceptsFormatting() const override { return !m_edit->isReadOnly(); }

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

using EditorHandle = std::unique_ptr<FontTraitEditor, void (*)(FontTraitEditor *)>;

// The editor the widget is, or its nearest ancestor that is one; the
// nearest that is an editor of either kind decides, so a read-only one
// hides those around it.
EditorHandle editorAt(QWidget *start)
{
    // The handle's deleter records ownership: a widget that implements the interface itself must
    // survive the handle, while an adapter made here is deleted with it.
    const auto keep = [](FontTraitEditor *) {};
    const auto free = [](FontTraitEditor *editor) { delete editor; };
    for (QWidget *widget = start; widget; widget = widget->parentWidget()) {
        EditorHandle found { nullptr, keep };
        if (auto *editor = dynamic_cast<FontTraitEditor *>(widget))
            found = { editor, keep };
        else if (auto *edit = qobject_cast<QTextEdit *>(widget))
            found = { new TextEditTraits(edit), free };
        else
            continue;
        // An empty handle is returned at once instead of continuing to the parent, which is what
        // ends the search at this editor.
        if (!found->acceptsFormatting())
            found.reset();
        return found;
    }
    return { nullptr, keep };
}

bool toggle(FontTrait trait, bool (*has)(const QFont &))
{
    const auto editor = editorAt(QApplication::focusWidget());
    if (!editor)
        return false;
    const std::optional<QFont> font = editor->selectedFont();
    // An editor that reports no font takes the removal path below, so the result is then false.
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

std::optional<QFont> selectedFont()
{
    const auto editor = editorAt(QApplication::focusWidget());
    return editor ? editor->selectedFont() : std::nullopt;
}

bool underline(QWidget *widget)
{
    const auto editor = editorAt(widget);
    if (!editor)
        return false;
    editor->underline();
    return true;
}

} // namespace orvanta

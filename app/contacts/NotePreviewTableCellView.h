#pragma once

#include "Contacts/ContactNote.h"
#include "kit/KitTableView.h"

#include <optional>

namespace orvanta {

class ElidedLabel;

// The row of one collapsed note ("collapsedNoteCell"): its body as plain text
// on one line, cut to the width. Main thread only.
class NotePreviewTableCellView : public KitCellView {
public:
    explicit NotePreviewTableCellView(QWidget *parent = nullptr);

    void configure(const ContactNote &note);
    void prepareForReuse() override;

    const std::optional<ContactNote> &note() const { return m_note; }
    ElidedLabel *previewLabel() const { return m_previewLabel; }

private:
    std::optional<ContactNote> m_note;
    ElidedLabel *m_previewLabel = nullptr;
};

} // namespace orvanta

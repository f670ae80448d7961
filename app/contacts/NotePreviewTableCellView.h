#pragma once

#include "Contacts/ContactNote.h"
#include "kit/KitTableView.h"

#include <optional>

namespace orvanta {

class DesignableView;
class ElidedLabel;
struct LibraryStores;

// The row of one collapsed note ("collapsedNoteCell"): who wrote it (see
// NoteAuthor; another member's note reads "<name> added a note"), its short
// date and its body as plain text on one line, breaks as spaces, cut to the
// width. Nothing of the body is read as markup. No buttons: the list opens
// the note. The author is read from the team and user stores handed in at
// each configure. Main thread only.
class NotePreviewTableCellView : public KitCellView {
public:
    static constexpr const char *highlightColor = "#4EB6D2";

    explicit NotePreviewTableCellView(const LibraryStores &stores, QWidget *parent = nullptr);

    void configure(const ContactNote &note);
    void prepareForReuse() override;

    const std::optional<ContactNote> &note() const { return m_note; }
    ElidedLabel *nameLabel() const { return m_nameLabel; }
    ElidedLabel *timestampLabel() const { return m_timestampLabel; }
    ElidedLabel *previewLabel() const { return m_previewLabel; }
    DesignableView *highlightView() const { return m_highlightView; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int highlightWidth = 4;
    static constexpr int textsTop = 10;

    void placeChildren();
    void measureTimestamp();

    const LibraryStores &m_stores;
    std::optional<ContactNote> m_note;
    ElidedLabel *m_nameLabel = nullptr;
    ElidedLabel *m_timestampLabel = nullptr;
    ElidedLabel *m_previewLabel = nullptr;
    DesignableView *m_highlightView = nullptr;
    int m_timestampWidth = 2;
};

} // namespace orvanta

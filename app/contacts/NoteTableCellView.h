#pragma once

#include "Contacts/ContactNote.h"
#include "kit/KitTableView.h"

#include <optional>

class QLabel;

namespace orvanta {

class Button;
class NoteTableCellView;

// What an expanded note's row asks of its list.
class NoteTableCellViewDelegate {
public:
    virtual ~NoteTableCellViewDelegate() = default;
    // The row's collapse button was pressed.
    virtual void noteTableCellViewShouldCollapse(NoteTableCellView *cell) = 0;
};

// The row of one note shown in full ("expandedNoteCell"): the note's body as
// plain text, wrapped, and a button that asks the delegate to collapse it.
// The delegate is not owned. Main thread only.
class NoteTableCellView : public KitCellView {
public:
    explicit NoteTableCellView(QWidget *parent = nullptr);

    void configure(const ContactNote &note, NoteTableCellViewDelegate *delegate);
    void prepareForReuse() override;

    const std::optional<ContactNote> &note() const { return m_note; }
    NoteTableCellViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(NoteTableCellViewDelegate *delegate) { m_delegate = delegate; }

    QLabel *bodyLabel() const { return m_bodyLabel; }
    Button *collapseButton() const { return m_collapseButton; }

private:
    std::optional<ContactNote> m_note;
    NoteTableCellViewDelegate *m_delegate = nullptr;
    QLabel *m_bodyLabel = nullptr;
    Button *m_collapseButton = nullptr;
};

} // namespace orvanta

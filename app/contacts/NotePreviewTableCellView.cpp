#include "contacts/NotePreviewTableCellView.h"

#include "SupportingFiles/HtmlTextHelpers.h"
#include "controls/ElidedLabel.h"

#include <QHBoxLayout>

namespace orvanta {

NotePreviewTableCellView::NotePreviewTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    m_previewLabel = new ElidedLabel;
    layout->addWidget(m_previewLabel);
}

void NotePreviewTableCellView::configure(const ContactNote &note)
{
    m_note = note;
    // One line: the body's breaks become spaces.
    m_previewLabel->setFullText(stripNewLineCharacters(plainText(note.body).trimmed()));
}

void NotePreviewTableCellView::prepareForReuse()
{
    m_note.reset();
    m_previewLabel->setFullText(QString());
}

} // namespace orvanta

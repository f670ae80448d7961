#include "contacts/NoteTableCellView.h"

#include "SupportingFiles/HtmlTextHelpers.h"
#include "controls/Button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

NoteTableCellView::NoteTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    m_bodyLabel = new QLabel;
    // A note's body is written elsewhere and may hold anything: never read as markup.
    m_bodyLabel->setTextFormat(Qt::PlainText);
    m_bodyLabel->setWordWrap(true);
    m_bodyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The row's height is the list's; the text never asks for more.
    m_bodyLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    layout->addWidget(m_bodyLabel, 1);
    m_collapseButton = new Button(QStringLiteral("Collapse"));
    layout->addWidget(m_collapseButton, 0, Qt::AlignRight);
    QObject::connect(m_collapseButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->noteTableCellViewShouldCollapse(this);
    });
}

void NoteTableCellView::configure(const ContactNote &note, NoteTableCellViewDelegate *delegate)
{
    m_note = note;
    m_delegate = delegate;
    m_bodyLabel->setText(plainText(note.body).trimmed());
}

void NoteTableCellView::prepareForReuse()
{
    m_note.reset();
    m_delegate = nullptr;
    m_bodyLabel->clear();
}

} // namespace orvanta

#include "contacts/NotePreviewTableCellView.h"

#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "contacts/NoteAuthor.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "state/LibraryStores.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

NotePreviewTableCellView::NotePreviewTableCellView(const LibraryStores &stores, QWidget *parent)
    : KitCellView(parent)
    , m_stores(stores)
{
    // The colours are the row's own, set once.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorPalette::paleCyan());
    setPalette(colors);
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(12);
    m_highlightView = new DesignableView;
    m_highlightView->setObjectName(QStringLiteral("highlightView"));
    m_highlightView->setFixedWidth(4);
    m_highlightView->setBackgroundColor(QColor(QLatin1String(highlightColor)));
    layout->addWidget(m_highlightView);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 10, 0, 10);
    texts->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_nameLabel = new ElidedLabel;
    QFont bold = m_nameLabel->font();
    bold.setWeight(QFont::DemiBold);
    m_nameLabel->setFont(bold);
    top->addWidget(m_nameLabel, 1);
    m_timestampLabel = new ElidedLabel;
    QPalette muted = m_timestampLabel->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestampLabel->setPalette(muted);
    top->addWidget(m_timestampLabel);
    texts->addLayout(top);
    m_previewLabel = new ElidedLabel;
    texts->addWidget(m_previewLabel);
    texts->addStretch(1);
    layout->addLayout(texts, 1);
}

void NotePreviewTableCellView::configure(const ContactNote &note)
{
    m_note = note;
    const NoteAuthor author = NoteAuthor::of(note, m_stores.teamStore(), m_stores.userStore());
    m_nameLabel->setFullText(author.line(note, true));
    // One line: the body's breaks become spaces.
    m_previewLabel->setFullText(stripNewLineCharacters(plainText(note.body).trimmed()));
    m_timestampLabel->setFullText(toTimeStampString(note.created));
    // The short date whole; the author's line takes what is left.
    m_timestampLabel->setFixedWidth(
        m_timestampLabel->fontMetrics().horizontalAdvance(m_timestampLabel->fullText()) + 2);
}

void NotePreviewTableCellView::prepareForReuse()
{
    m_note.reset();
    m_nameLabel->setFullText(QString());
    m_timestampLabel->setFullText(QString());
    m_previewLabel->setFullText(QString());
}

} // namespace orvanta

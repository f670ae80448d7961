#include "contacts/NotePreviewTableCellView.h"

#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "contacts/NoteAuthor.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "state/LibraryStores.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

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

    m_highlightView = new DesignableView(this);
    m_highlightView->setObjectName(QStringLiteral("highlightView"));
    m_highlightView->setFixedWidth(highlightWidth);
    m_highlightView->setBackgroundColor(QColor(QLatin1String(highlightColor)));

    m_nameLabel = new ElidedLabel(this);
    QFont bold = m_nameLabel->font();
    bold.setWeight(QFont::DemiBold);
    m_nameLabel->setFont(bold);
    m_timestampLabel = new ElidedLabel(this);
    QPalette muted = m_timestampLabel->palette();
    muted.setColor(QPalette::WindowText, ColorPalette::gray());
    m_timestampLabel->setPalette(muted);
    m_previewLabel = new ElidedLabel(this);
}

void NotePreviewTableCellView::placeChildren()
{
    // Placed by hand from the row's size: nested box layouts ran again at
    // every configure. The stripe, then the texts 12 in from either side;
    // the author and the whole date on the first line, the body below.
    const int left = highlightWidth + 12;
    const int textsWidth = std::max(0, width() - left - 12);
    m_highlightView->setGeometry(0, 0, highlightWidth, height());
    const int topHeight = std::max(m_nameLabel->sizeHint().height(), m_timestampLabel->sizeHint().height());
    const int dateWidth = std::min(m_timestampWidth, textsWidth);
    m_timestampLabel->setGeometry(left + textsWidth - dateWidth, textsTop, dateWidth, topHeight);
    m_nameLabel->setGeometry(left, textsTop, std::max(0, textsWidth - dateWidth - 8), topHeight);
    m_previewLabel->setGeometry(left, textsTop + topHeight + 4, textsWidth,
        std::min(m_previewLabel->sizeHint().height(), std::max(0, height() - textsTop - topHeight - 4 - textsTop)));
}

void NotePreviewTableCellView::measureTimestamp()
{
    // The short date whole; the author's line takes what is left.
    m_timestampWidth = m_timestampLabel->fontMetrics().horizontalAdvance(m_timestampLabel->fullText()) + 2;
}

void NotePreviewTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    placeChildren();
}

void NotePreviewTableCellView::changeEvent(QEvent *event)
{
    KitCellView::changeEvent(event);
    // The labels have the new font by now; their heights and the date's width follow it.
    if (event->type() == QEvent::FontChange) {
        measureTimestamp();
        placeChildren();
    }
}

void NotePreviewTableCellView::configure(const ContactNote &note)
{
    m_note = note;
    const NoteAuthor author = NoteAuthor::of(note, m_stores.teamStore(), m_stores.userStore());
    m_nameLabel->setFullText(author.line(note, true));
    // One line: the body's breaks become spaces.
    m_previewLabel->setFullText(stripNewLineCharacters(plainText(note.body).trimmed()));
    const QString date = toTimeStampString(note.created);
    if (date != m_timestampLabel->fullText()) {
        m_timestampLabel->setFullText(date);
        measureTimestamp();
    }
    placeChildren();
}

void NotePreviewTableCellView::prepareForReuse()
{
    m_note.reset();
    m_nameLabel->setFullText(QString());
    m_timestampLabel->setFullText(QString());
    m_previewLabel->setFullText(QString());
    measureTimestamp();
    placeChildren();
}

} // namespace orvanta

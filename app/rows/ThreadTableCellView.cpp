/*
 * Builds a list row's widgets, places them by hand, hands hover on and resets the row for reuse.
 * The constructor creates everything through build(); awakeFromNib() then connects the scroll hook
 * and the hover subscription, and runs once. No Qt layout is involved: layoutContent() computes
 * the places from the content's size, the texts' fonts and which marks are hidden, so a change to
 * one of these needs another call to it. Enter and Leave events go from eventFilter() through
 * hovered() into a debounced stream, which opens or closes the pop-over. prepareForReuse() undoes
 * what an item left behind but keeps the widgets and the hover subscription.
 */
#include "rows/ThreadTableCellView.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "kit/Popover.h"
#include "rows/RowTextField.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace orvanta {

namespace {

// Where the row's parts sit, in points from the content's edges.
constexpr int dotSize = 8;
constexpr int dotLeft = 9;
constexpr int avatarSize = 34;
constexpr int avatarLeft = 22;
constexpr int sideMargin = 14;
constexpr int iconSize = 14;
constexpr int lineTop = 10;
constexpr int rowParticipantsHeight = 18;
constexpr int subjectTop = 30;
constexpr int rowSubjectHeight = 20;
// Three points below the subject line, which ends at 30 + 20 = 50.
constexpr int previewTop = 53;
constexpr int timestampWidth = 96;
constexpr int gap = 6;
constexpr int swipeIconSize = 16;
constexpr int swipeIconInset = 30;

// Takes the family from the application's font but replaces its size and weight, so a larger
// application font does not enlarge the row's texts.
QFont rowFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// palette() gives a copy, so the changed palette has to be set back on the label.
void setTextColor(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Without a name the label stays empty; the swipe icons and the tracking icon get their pictures
// later.
QLabel *imageLabel(QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    if (!name.isEmpty())
        label->setPixmap(kit::namedImage(name));
    return label;
}

} // namespace

// The row comes back without a parent, so the caller has to give it one or delete it. An unknown
// identifier gives the normal layout, yet the row still carries that identifier.
ThreadTableCellView *ThreadTableCellView::make(const LibraryStores &stores, const QString &identifier)
{
    auto *row = new ThreadTableCellView(
        stores, identifier == compactIdentifier() ? Layout::compact : Layout::normal, nullptr);
    row->awakeFromNib();
    KitTableView::setIdentifier(row, identifier);
    return row;
}

ThreadTableCellView::ThreadTableCellView(const LibraryStores &stores, QWidget *parent)
    : ThreadTableCellView(stores, Layout::normal, parent)
{
}

// The stores are kept by reference and must outlive the row.
ThreadTableCellView::ThreadTableCellView(const LibraryStores &stores, Layout layout, QWidget *parent)
    : KitCellView(parent)
    , m_stores(stores)
    , m_layout(layout)
{
    build();
}

ThreadTableCellView::~ThreadTableCellView()
{
    m_cancelable.dispose();
    m_forever.dispose();
    // A slide still running goes with the row, its end unrun.
    if (m_slide) {
        // Cut before stopping, because stop() can emit signals and their handlers would run on a
        // row that is being destroyed.
        QObject::disconnect(m_slide, nullptr, this, nullptr);
        m_slide->stop();
    }
    // The pop-over's view is watched by this row.
    if (m_tracksView)
        m_tracksView->removeEventFilter(this);
}

// Siblings made later are stacked on top, so the strips must be created before the scroll view
// that covers them. The texts and marks are children of the background view and therefore move
// with the content.
void ThreadTableCellView::build()
{
    // Behind the content: the strips a swipe uncovers.
    m_leftSwipeBackgroundView = new DesignableView(this);
    m_leftSwipeBackgroundView->setBackgroundColor(Qt::white);
    m_leftThreadActionIcon = imageLabel(m_leftSwipeBackgroundView);
    m_rightSwipeBackgroundView = new DesignableView(this);
    m_rightSwipeBackgroundView->setBackgroundColor(Qt::white);
    m_rightThreadActionIcon = imageLabel(m_rightSwipeBackgroundView);
    m_leftSwipeBackgroundView->hide();
    m_rightSwipeBackgroundView->hide();

    m_scrollView = new SwipeScrollView(this);
    m_scrollView->setStyleSheet(QString());
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row shows no knobs: the list has its own, and a swipe needs none.
    m_scrollView->scroller()->hide();
    m_scrollView->horizontalScroller()->hide();
    auto *background = new DesignableView;
    m_backgroundView = background;
    m_scrollView->setWidget(background);
    background->setAutoFillBackground(false);
    m_scrollView->setDelegate(this);

    // A compact row has no avatar view, so every use of m_avatarImageView needs a null check.
    if (m_layout == Layout::normal) {
        m_avatarImageView = new ImageView(background);
        m_avatarImageView->setCornerRadius(avatarSize / 2.0);
    }
    m_unreadIcon = imageLabel(background, QStringLiteral("UnreadDot"));
    m_unreadIcon->hide();
    m_readLaterIcon = imageLabel(background, QStringLiteral("LaterIcon"));
    m_participantsLabel = new RowTextField(background);
    m_timestampLabel = new RowTextField(background);
    m_timestampLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setTextColor(m_timestampLabel, QColor(0x8A, 0x94, 0xA6));
    m_messageCountLabel = new QLabel(background);
    m_messageCountLabel->setTextFormat(Qt::PlainText);
    m_messageCountLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColor(m_messageCountLabel, QColor(0x8A, 0x94, 0xA6));
    m_subjectLabel = new RowTextField(background);
    m_attachmentIcon = imageLabel(background, QStringLiteral("AttachmentIcon"));
    m_attachmentIcon->hide();
    m_starView = imageLabel(background, QStringLiteral("StarIconYellow"));
    m_starView->hide();
    m_trackView = new DesignableView(background);
    m_trackIcon = imageLabel(m_trackView);
    m_trackLabel = new QLabel(m_trackView);
    m_trackLabel->setTextFormat(Qt::PlainText);
    setTextColor(m_trackLabel, QColor(0x3A, 0x8D, 0xDE));
    m_trackView->hide();
    m_previewLabel = new RowTextField(background);
    m_previewLabel->setLineBreakMode(RowTextField::LineBreak::wordWrapping);
    setTextColor(m_previewLabel, QColor(0x6B, 0x74, 0x84));
    m_readLaterLabel = new RowTextField(background);
    // Only once all the texts exist: setFonts() sets a font on each of them without a null check.
    setFonts();
    // Connecting the outlet gives it the current text.
    m_readLaterLabel->setFullText(m_readLaterString);

    // Installed last, since a Resize or Show of the content runs layoutContent(), which uses the
    // labels built above without checking them.
    background->installEventFilter(this);
}

void ThreadTableCellView::setFonts()
{
    // The read state is kept nowhere else here than in the subject's weight, so it is read before
    // the fonts below reset that weight to Normal. For an unread row the subject is DemiBold, read
    // is false, and displayWeights(false) at the end brings DemiBold back.
    const bool read = m_subjectLabel->font().weight() == QFont::Normal;
    m_fontsFrom = QApplication::font();
    m_participantsLabel->setFont(rowFont(12));
    m_timestampLabel->setFont(rowFont(11));
    // On the subject's line and baseline.
    m_messageCountLabel->setFont(rowFont(14));
    m_subjectLabel->setFont(rowFont(14));
    m_trackLabel->setFont(rowFont(11));
    m_previewLabel->setFont(rowFont(12));
    m_readLaterLabel->setFont(rowFont(11));
    displayWeights(read);
}

bool ThreadTableCellView::event(QEvent *event)
{
    const bool handled = KitCellView::event(event);
    // The row's own font follows the application's; its texts' are set.
    const QEvent::Type type = event->type();
    // One change can arrive as both event types. setFonts() renews m_fontsFrom, so the second
    // event finds the fonts equal and does nothing; so does a change of the row's own font alone.
    // A new layout is needed because several widths and heights are measured from the fonts.
    if ((type == QEvent::ApplicationFontChange || type == QEvent::FontChange) && QApplication::font() != m_fontsFrom) {
        setFonts();
        layoutContent();
    }
    return handled;
}

void ThreadTableCellView::awakeFromNib()
{
    // A second run would connect the scroll hook twice and add a second hover subscription.
    if (m_awake)
        return;
    m_awake = true;
    // Every move of the content, by a gesture or an animation.
    QObject::connect(
        m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
    if (m_avatarImageView) {
        m_avatarImageView->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
        // No picture yet: the placeholder shows.
        m_avatarImageView->setImage(QPixmap());
    }
    m_trackView->installEventFilter(this);
    QPointer<ThreadTableCellView> self(this);
    // Debouncing lets the pointer cross from the indicator to the pop-over. Leaving at 0 s sends
    // false and entering the pop-over at 0.1 s sends true; only the true is delivered, at about
    // 0.35 s, so the pop-over is not closed on the way.
    m_forever.add(m_popoverStream.asObservable()
                      .debounce(durationFromSeconds(hoverDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([self](bool open) {
                          if (!self)
                              return;
                          if (open)
                              self->showTracksPopover();
                          else if (self->m_popover)
                              self->m_popover->close();
                      }));
    m_readLaterIcon->hide();
    m_messageCountLabel->setText(QString());
    m_messageCountLabel->hide();
    // resizeEvent() skips the breakpoints until the row is awake, so a size set earlier is caught
    // up with here.
    updateBreakpoints();
}

void ThreadTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    // Without a thread hovered() sends nothing, so an empty row makes no new hover requests.
    m_thread.reset();
    m_previewLabel->setFullText(QString());
    if (m_avatarImageView)
        m_avatarImageView->setImage(QPixmap());
    m_messageCountLabel->setText(QString());
    // Shown although empty: layoutContent() gives a count without text no width, so the subject
    // still starts at the left edge of the text column.
    m_messageCountLabel->show();
    m_unreadIcon->hide();
    m_trackView->hide();
    m_trackIcon->setPixmap(QPixmap());
    m_trackLabel->setText(QString());
    m_participantsLabel->setFullText(QString());
    m_subjectLabel->setFullText(QString());
    m_previewLabel->setFullText(QString());
    m_timestampLabel->setFullText(QString());
    m_previewLabel->setLineBreakMode(RowTextField::LineBreak::wordWrapping);
    m_readLaterIcon->setPixmap(kit::namedImage(QStringLiteral("LaterIcon")));
    m_readLaterIcon->hide();
    // The label only: readLaterString stays.
    m_readLaterLabel->setFullText(QString());
    if (m_starView)
        m_starView->hide();
    if (m_backgroundView) {
        m_backgroundView->setBackgroundColor(Qt::transparent);
        m_backgroundView->setCornerRadius(0);
    }
    // A slide still running gives up; what it was finishing is still done.
    detachSlide();
    m_scrollView->prepareForReuse();
    // Whitened after the content has been put back, because moving the content runs
    // scrollViewDidScroll(), which colours the strips.
    m_leftSwipeBackgroundView->setBackgroundColor(Qt::white);
    m_rightSwipeBackgroundView->setBackgroundColor(Qt::white);
    m_leftThreadActionIcon->setPixmap(QPixmap());
    m_rightThreadActionIcon->setPixmap(QPixmap());
    m_swipeCompleted = false;
    // m_forever is not disposed here: it holds the hover subscription, which awakeFromNib() would
    // not make again.
    m_cancelable.dispose();
    // An avatar still coming is for the previous item.
    ++m_avatarToken;
    // Hiding marks and clearing texts sends the content no Resize, so the layout has to be asked
    // for.
    layoutContent();
}

bool ThreadTableCellView::isCompact() const
{
    // Reads the identifier and not m_layout. A row made by the public constructor has no
    // identifier and so counts as normal, which matches its layout.
    return KitTableView::identifier(this) == compactIdentifier();
}

void ThreadTableCellView::setReadLaterString(const QString &text)
{
    m_readLaterString = text;
    if (m_readLaterLabel)
        m_readLaterLabel->setFullText(text);
}

Popover *ThreadTableCellView::popover() const
{
    return m_popover;
}

void ThreadTableCellView::setPopover(Popover *popover)
{
    // Setting the same pop-over again must not reach deleteLater() below, which would delete the
    // one being kept.
    if (m_popover == popover)
        return;
    if (m_popover)
        m_popover->deleteLater();
    // m_popover is a QPointer and turns null by itself if the pop-over is deleted elsewhere. As a
    // child of the row the pop-over is deleted with it.
    m_popover = popover;
    if (popover)
        popover->setParent(this);
}

bool ThreadTableCellView::allowsSwipeActions() const
{
    return m_scrollView->swipingEnabled();
}

QString ThreadTableCellView::subjectText() const
{
    return m_subjectLabel->fullText();
}

bool ThreadTableCellView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_backgroundView && (type == QEvent::Resize || type == QEvent::Show)) {
        layoutContent();
    } else if (watched == m_trackView && (type == QEvent::Enter || type == QEvent::Leave)) {
        // As a tracking area active only in the key window.
        if (window() && window()->isActiveWindow())
            hovered(type == QEvent::Enter);
    } else if (watched && watched == m_tracksView && (type == QEvent::Enter || type == QEvent::Leave)) {
        // Unlike the indicator, the pop-over's view reports even while the row's window is not the
        // active one.
        hovered(type == QEvent::Enter);
    }
    // The filter only observes: the event goes on to the watched view unless the base class stops
    // it.
    return KitCellView::eventFilter(watched, event);
}

void ThreadTableCellView::hovered(bool entered)
{
    if (m_thread && m_thread->tracked())
        m_popoverStream.onNext(entered);
}

void ThreadTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    const QRect all = rect();
    m_leftSwipeBackgroundView->setGeometry(0, 0, all.width() / 2, all.height());
    // Takes what the left half leaves, so an odd width has no gap: at 301 the left strip is 150
    // wide and the right one 151.
    m_rightSwipeBackgroundView->setGeometry(all.width() / 2, 0, all.width() - all.width() / 2, all.height());
    // Each icon a fixed distance in from the row's outer edge.
    const int iconTop = (all.height() - swipeIconSize) / 2;
    m_leftThreadActionIcon->setGeometry(swipeIconInset, iconTop, swipeIconSize, swipeIconSize);
    // Measured inside the right strip, not the row: in a strip 150 wide the icon starts at 150 -
    // 30 - 16 = 104 and ends 30 short of the edge.
    m_rightThreadActionIcon->setGeometry(
        m_rightSwipeBackgroundView->width() - swipeIconInset - swipeIconSize, iconTop, swipeIconSize, swipeIconSize);
    // The content is not laid out here; that happens when its own Resize reaches eventFilter().
    m_scrollView->setGeometry(all);
    // The content's bounds change with the row's size.
    if (m_awake)
        updateBreakpoints();
}

void ThreadTableCellView::layoutContent()
{
    if (!m_backgroundView)
        return;
    const int width = m_backgroundView->width();
    const int height = m_backgroundView->height();
    const bool normal = m_layout == Layout::normal;
    // The text column starts at 22 + 34 + 10 = 66 beside the avatar, and at 22 in a compact row.
    const int left = normal ? avatarLeft + avatarSize + 10 : avatarLeft;
    const int right = width - sideMargin;

    m_unreadIcon->setGeometry(dotLeft, lineTop + (rowParticipantsHeight - dotSize) / 2, dotSize, dotSize);
    // Both dots share one place, so at most one of them should be shown at a time.
    m_readLaterIcon->setGeometry(m_unreadIcon->geometry());
    if (m_avatarImageView)
        m_avatarImageView->setGeometry(avatarLeft, lineTop + 2, avatarSize, avatarSize);

    m_timestampLabel->setGeometry(right - timestampWidth, lineTop + 1, timestampWidth, rowParticipantsHeight);
    // The participants get what the fixed time column leaves. In a normal row 300 wide, right is
    // 286, the time starts at 190 and the participants run from 66 to 184. In a very narrow row
    // the width stops at 0 instead of going negative.
    m_participantsLabel->setGeometry(
        left, lineTop, std::max(0, right - timestampWidth - gap - left), rowParticipantsHeight);

    // The marks at the end of the subject line, right to left.
    int marks = right;
    const int iconTop = subjectTop + (rowSubjectHeight - iconSize) / 2;
    // isHidden() tells whether the mark itself was hidden, whereas isVisible() would also be false
    // while the row is not on screen yet.
    if (m_starView && !m_starView->isHidden()) {
        m_starView->setGeometry(marks - iconSize, iconTop, iconSize, iconSize);
        // Each shown mark moves the limit for the next one left: from 286 a star takes 272 to 286
        // and leaves marks at 266.
        marks -= iconSize + gap;
    } else if (m_starView) {
        m_starView->setGeometry(marks - iconSize, iconTop, iconSize, iconSize);
    }
    if (!m_trackView->isHidden()) {
        const int labelWidth
            = m_trackLabel->text().isEmpty() ? 0 : m_trackLabel->fontMetrics().horizontalAdvance(m_trackLabel->text());
        // An indicator without text is only as wide as its icon, 14; with a text 10 wide it is 14
        // + 3 + 10 = 27.
        const int trackWidth = iconSize + (labelWidth > 0 ? 3 + labelWidth : 0);
        m_trackView->setGeometry(marks - trackWidth, subjectTop, trackWidth, rowSubjectHeight);
        m_trackIcon->setGeometry(0, (rowSubjectHeight - iconSize) / 2, iconSize, iconSize);
        m_trackLabel->setGeometry(iconSize + 3, 0, labelWidth, rowSubjectHeight);
        marks -= trackWidth + gap;
    }
    // Hidden parts are placed too: a child never placed is sized to its
    // hint (its text shaped) each time it is shown.
    m_attachmentIcon->setGeometry(marks - iconSize, iconTop, iconSize, iconSize);
    // A hidden attachment icon has a place but takes no room, so the subject may run over it.
    if (!m_attachmentIcon->isHidden())
        marks -= iconSize + gap;
    int subjectLeft = left;
    if (!m_messageCountLabel->isHidden() && !m_messageCountLabel->text().isEmpty()) {
        const int countWidth = m_messageCountLabel->fontMetrics().horizontalAdvance(m_messageCountLabel->text()) + 2;
        m_messageCountLabel->setGeometry(left, subjectTop, countWidth, rowSubjectHeight);
        subjectLeft += countWidth;
    } else {
        m_messageCountLabel->setGeometry(left, subjectTop, 0, rowSubjectHeight);
    }
    // The subject comes last because it fills what the count on its left and the marks on its
    // right leave over.
    m_subjectLabel->setGeometry(subjectLeft, subjectTop, std::max(0, marks - subjectLeft), rowSubjectHeight);

    const int lineHeight = m_previewLabel->fontMetrics().lineSpacing();
    const int statusHeight = m_readLaterLabel->fontMetrics().height() + 2;
    if (normal) {
        const int previewHeight = 2 * lineHeight;
        m_previewLabel->setGeometry(left, previewTop, std::max(0, right - left), previewHeight);
        // Below two preview lines, but never so low that less than 4 points stay free under it. In
        // a row 110 high with lines of 15 and a status of 17 it stands at min(85, 89) = 85; with
        // lines of 20 and a status of 22 the limit of 84 wins over 95.
        const int statusTop = std::min(previewTop + previewHeight + 2, height - statusHeight - 4);
        m_readLaterLabel->setGeometry(left, statusTop, std::max(0, right - left), statusHeight);
    } else {
        // The status text stands where the preview is.
        m_previewLabel->setGeometry(left, previewTop, std::max(0, right - left), lineHeight);
        m_readLaterLabel->setGeometry(left, previewTop, std::max(0, right - left), statusHeight);
    }
}

} // namespace orvanta

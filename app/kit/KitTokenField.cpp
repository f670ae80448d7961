/*
 * Shows a list of strings as rounded chips wrapped over lines, with the text being typed after the
 * last one. Key presses and pastes change the tokens or the typed text, then drop the cached
 * layout and tell the optional delegate, which may also replace finished tokens before they are
 * appended. One layout routine supplies both the height asked of the parent layout and the chip
 * rectangles, which painting and mouse hits share. Selection is a range of token indexes, and an
 * empty range at the token count means that nothing is selected.
 */
#include "kit/KitTokenField.h"

#include "SupportingFiles/ShownNames.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace orvanta {

namespace {

constexpr int margin = 2;
// Added on both sides in measure() and taken off again in placed() and paintEvent(), so the three
// must agree or text is elided too early or spills over.
constexpr int chipPadding = 8;
constexpr int chipVerticalPadding = 2;
constexpr int gap = 4;
constexpr int lineGap = 4;
// Room for the caret, and the least the typed text takes beside a chip.
constexpr int typedMinimum = 24;

const QColor chipColor(0xE9, 0xEC, 0xEF);
const QColor chipTextColor(0x24, 0x2F, 0x44);
const QColor selectedChipColor(0x46, 0xB8, 0xF1);

// What a chip shows of a token: one line, at most displayLimit characters.
// Line breaks and control characters of received mail become blanks, so a
// token can neither break its chip's line nor hide its text, and direction
// controls go, so none turns a name or its address around.
QString displayText(const QString &token)
{
    QString text = withoutDirectionControls(token);
    // Remembered before truncating, because the length no longer tells afterwards. The ellipsis is
    // added on top of the kept text.
    const bool cut = text.size() > KitTokenField::displayLimit;
    if (cut) {
        qsizetype length = KitTokenField::displayLimit;
        // A cut between the halves of a surrogate pair would leave a lone half, so the whole
        // character goes and the text is one unit shorter.
        if (text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
    }
    const auto hidden = [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    // Read first, so the usual token stays shared with the value.
    if (std::any_of(std::as_const(text).begin(), std::as_const(text).end(), hidden)) {
        for (QChar &c : text) {
            if (hidden(c))
                c = u' ';
        }
    }
    if (cut)
        text += QChar(0x2026);
    return text;
}

} // namespace

// Default answer: the finished texts become tokens unchanged. An override may return other
// strings, or none to refuse them.
QStringList KitTokenFieldDelegate::shouldAddObjects(KitTokenField &, const QStringList &objects, int)
{
    return objects;
}

QStringList KitTokenFieldDelegate::completionsForSubstring(KitTokenField &, const QString &, int)
{
    return {};
}

void KitTokenFieldDelegate::textDidChange(KitTokenField &) { }

// False means the key was not taken, so the field goes on with its own handling; true ends the
// handling there.
bool KitTokenFieldDelegate::doCommand(KitTokenField &, int)
{
    return false;
}

KitTokenField::KitTokenField(QWidget *parent)
    : QWidget(parent)
{
    // Height depends on how the chips wrap, so layouts must ask heightForWidth() instead of
    // relying on the size hint alone.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

KitTokenField::~KitTokenField() = default;

// Replaces the tokens and clears the selection, whose indexes belonged to the old list. The
// delegate is not told, unlike after a key press.
void KitTokenField::setTokens(const QStringList &tokens)
{
    m_tokens = tokens;
    m_selection = { m_tokens.size(), 0 };
    invalidate();
}

void KitTokenField::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, editable);
    invalidate();
}

// Sets the text without calling the delegate or refreshing the completions; only edits made
// through the field do that.
void KitTokenField::setTypedText(const QString &text)
{
    m_typed = text;
    invalidate();
}

// Forces the range into the token list. With 3 tokens, { 1, 5 } becomes { 1, 2 }, while a start of
// -1 or 3 becomes { 3, 0 }, no selection.
void KitTokenField::setSelectedTokenRange(TextRange range)
{
    const qsizetype count = m_tokens.size();
    if (range.location < 0 || range.location >= count)
        range = { count, 0 };
    else
        range.length = std::clamp<qsizetype>(range.length, 0, count - range.location);
    m_selection = range;
    update();
}

int KitTokenField::chipHeight() const
{
    return fontMetrics().height() + 2 * chipVerticalPadding;
}

int KitTokenField::lineStep() const
{
    return chipHeight() + lineGap;
}

// Caches each chip's natural width, in token order and before any limit by the field's width. It
// stays valid across resizes; a change of tokens or font must go through invalidate().
void KitTokenField::measure() const
{
    if (m_measured)
        return;
    const QFontMetrics metrics = fontMetrics();
    m_widths.clear();
    m_widths.reserve(std::size_t(m_tokens.size()));
    for (const QString &token : m_tokens)
        m_widths.push_back(metrics.horizontalAdvance(displayText(token)) + 2 * chipPadding);
    m_measured = true;
}

// Wraps the chips into width w and returns the number of lines, at least 1. With a null placed it
// only counts. For w = 104 there are 100 pixels available: chips of 60 and 30 share a line (64 +
// 30 = 94), then x is 98 and a chip of 50 opens the second line.
int KitTokenField::layoutAt(int w, std::vector<Placed> *placed) const
{
    measure();
    const int available = std::max(1, w - 2 * margin);
    const int step = lineStep();
    const int height = chipHeight();
    int x = 0;
    int lines = 1;
    if (placed) {
        placed->clear();
        placed->reserve(m_widths.size());
    }
    for (const int natural : m_widths) {
        const int chip = std::min(natural, available);
        // The test on x keeps a chip that starts a line from wrapping again; it is never wider
        // than the line, so no line stays empty.
        if (x > 0 && x + chip > available) {
            ++lines;
            x = 0;
        }
        if (placed)
            placed->push_back({ QRect(margin + x, margin + (lines - 1) * step, chip, height), {} });
        x += chip + gap;
    }
    // Reserves a line for the typed text or the caret if they do not fit after the last chip.
    // paintEvent() decides by the same sum; if the two differed, the text could be drawn below the
    // height asked for.
    if (m_editable && !m_typed.isEmpty()) {
        const int typed
            = std::min(available, std::max(typedMinimum, fontMetrics().horizontalAdvance(displayText(m_typed)) + gap));
        if (x > 0 && x + typed > available)
            ++lines;
    } else if (m_editable && x > 0 && x + typedMinimum > available) {
        ++lines;
    }
    return lines;
}

int KitTokenField::heightForWidth(int w) const
{
    const int lines = layoutAt(w, nullptr);
    // Gaps lie only between lines: 3 lines of 20 pixels give 4 + 60 + 8 = 72.
    return 2 * margin + lines * chipHeight() + (lines - 1) * lineGap;
}

QSize KitTokenField::sizeHint() const
{
    const int w = std::max(width(), 200);
    return { w, heightForWidth(w) };
}

QSize KitTokenField::minimumSizeHint() const
{
    return { 2 * margin + typedMinimum, 2 * margin + chipHeight() };
}

// Returns the chips laid out for the current width, redoing the work only if the width changed or
// the cache was dropped. The reference is to the cache itself, so the next relayout changes its
// contents.
const std::vector<KitTokenField::Placed> &KitTokenField::placed() const
{
    if (m_placedWidth == width())
        return m_placed;
    layoutAt(width(), &m_placed);
    const QFontMetrics metrics = fontMetrics();
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        Placed &chip = m_placed[i];
        const QString shown = displayText(m_tokens.at(qsizetype(i)));
        // A rectangle narrower than the natural width was limited to the line, so only then is the
        // text elided.
        chip.text = chip.rect.width() < m_widths[i]
            ? metrics.elidedText(shown, Qt::ElideRight, std::max(0, chip.rect.width() - 2 * chipPadding))
            : shown;
    }
    m_placedWidth = width();
    return m_placed;
}

QRect KitTokenField::tokenRect(int index) const
{
    const std::vector<Placed> &chips = placed();
    return index >= 0 && std::size_t(index) < chips.size() ? chips[std::size_t(index)].rect : QRect();
}

// Gives the text as drawn, possibly shortened or elided, not the token's value. An index out of
// range gives a null string.
QString KitTokenField::shownText(int index) const
{
    const std::vector<Placed> &chips = placed();
    return index >= 0 && std::size_t(index) < chips.size() ? chips[std::size_t(index)].text : QString();
}

// Must follow every change to tokens, typed text, font or editability. The width -1 matches no
// real width, so placed() lays out again, and updateGeometry() makes the parent layout ask for the
// height anew.
void KitTokenField::invalidate()
{
    m_measured = false;
    m_placedWidth = -1;
    updateGeometry();
    update();
}

void KitTokenField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const std::vector<Placed> &chips = placed();
    // Chips are in reading order, line by line.
    const auto hit
        = std::find_if(chips.begin(), chips.end(), [&](const Placed &chip) { return chip.rect.contains(at); });
    // Chips and tokens share their indexes, so the position found is the token's. A click between
    // chips or beside them clears the selection.
    if (hit != chips.end())
        m_selection = { qsizetype(hit - chips.begin()), 1 };
    else
        m_selection = { m_tokens.size(), 0 };
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    update();
    event->accept();
}

// The order of the tests matters: the delegate is offered its keys first, then come paste,
// deletion and the arrows, and only what is left can count as typed text.
void KitTokenField::keyPressEvent(QKeyEvent *event)
{
    if (!m_editable) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    static const int commands[]
        = { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Up, Qt::Key_Down };
    // Keys the delegate may take first; untaken, they edit as usual.
    static const int editingCommands[] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace };
    if (std::find(std::begin(editingCommands), std::end(editingCommands), key) != std::end(editingCommands)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && m_delegate
        && m_delegate->doCommand(*this, key)) {
        event->accept();
        return;
    }
    if (std::find(std::begin(commands), std::end(commands), key) != std::end(commands)) {
        if (m_delegate && m_delegate->doCommand(*this, key)) {
            event->accept();
            return;
        }
        // Return and Enter finish the typed text when the delegate declines them; the other
        // command keys go on to QWidget.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitTyped();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (m_selection.length > 0) {
            // Removes from the back so that the remaining indexes stay right: { 1, 2 } removes 2,
            // then 1.
            for (qsizetype i = m_selection.end() - 1; i >= m_selection.location; --i)
                m_tokens.removeAt(i);
        } else if (key == Qt::Key_Backspace && !m_typed.isEmpty()) {
            // Deletes a whole visible character, such as a letter with its combining accent, where
            // removing one QChar could leave half of it.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_typed);
            graphemes.toEnd();
            const qsizetype previous = graphemes.toPreviousBoundary();
            m_typed.truncate(std::max<qsizetype>(0, previous));
        } else if (key == Qt::Key_Backspace && !m_tokens.isEmpty()) {
            m_tokens.removeLast();
        } else {
            // Nothing to delete, but the key is still accepted so that it does not travel on to
            // the parent widget.
            event->accept();
            return;
        }
        invalidate();
        typedTextChanged();
        event->accept();
        return;
    }
    // Steps back through the chips once no text is typed. With 3 tokens and no selection it
    // selects 2, then 1, then 0, and stays there.
    if (key == Qt::Key_Left && m_typed.isEmpty() && !m_tokens.isEmpty()) {
        const qsizetype from = m_selection.length > 0 ? m_selection.location : m_tokens.size();
        setSelectedTokenRange({ std::max<qsizetype>(0, from - 1), 1 });
        event->accept();
        return;
    }
    if (key == Qt::Key_Right && m_selection.length > 0) {
        const qsizetype next = m_selection.end();
        // Stepping right from the last chip gives the empty range at the end, which brings the
        // caret back.
        setSelectedTokenRange({ next, next < m_tokens.size() ? 1 : 0 });
        event->accept();
        return;
    }
    const QString text = event->text();
    // Characters outside the basic plane arrive as two surrogates, which isPrint() rejects one by
    // one, so they are let through explicitly.
    const bool printable = !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
    if (!printable || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    takeText(text, false);
    event->accept();
}

bool KitTokenField::event(QEvent *event)
{
    // Tab and Backtab move the focus before any key handler sees them: the
    // delegate is asked first, and what it leaves moves the focus on.
    if (event->type() == QEvent::KeyPress && m_editable && m_delegate) {
        auto *press = static_cast<QKeyEvent *>(event);
        if ((press->key() == Qt::Key_Tab || press->key() == Qt::Key_Backtab)
            && !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && m_delegate->doCommand(*this, press->key())) {
            press->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void KitTokenField::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

// Call after the tokens and the typed text are both final, since the delegate is given the token
// count. The completions are stored before textDidChange(), so they are already current when it
// runs.
void KitTokenField::typedTextChanged()
{
    m_selection = { m_tokens.size(), 0 };
    m_completions
        = m_delegate ? m_delegate->completionsForSubstring(*this, m_typed, int(m_tokens.size())) : QStringList();
    if (m_delegate)
        m_delegate->textDidChange(*this);
    update();
}

void KitTokenField::commitTyped()
{
    const QString text = m_typed.trimmed();
    // Cleared before the delegate is asked, so the field no longer holds the text that is about to
    // become a token. Blank text is simply dropped.
    m_typed.clear();
    if (!text.isEmpty())
        addFinished({ text });
    invalidate();
    typedTextChanged();
}

// Appends whatever the delegate returns, which may differ in number from what was offered. It
// leaves the cached layout alone, so callers must invalidate afterwards.
void KitTokenField::addFinished(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const QStringList added = m_delegate ? m_delegate->shouldAddObjects(*this, texts, int(m_tokens.size())) : texts;
    m_tokens.append(added);
}

// Joins new text to what is typed and splits off finished tokens. With "an" typed, pasting "na,
// bob, ca" adds "anna" and "bob" and leaves " ca" typed. A typed comma splits into two empty
// pieces, which finishes the current text. Line breaks separate only in pasted text.
void KitTokenField::takeText(const QString &text, bool pasted)
{
    static const QRegularExpression pasteSeparators(QStringLiteral("[,\\r\\n]"));
    const QStringList pieces = pasted ? text.split(pasteSeparators) : text.split(u',');
    // Every piece but the last was ended by a separator: those become tokens,
    // handed over together. A call and a completion request per piece would
    // make a text of many addresses cost the square of their number, as the
    // delegate's answer reads the tokens already there.
    QStringList finished;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString piece = (i == 0 ? m_typed + pieces.at(i) : pieces.at(i)).trimmed();
        if (!piece.isEmpty())
            finished << piece;
    }
    if (pieces.size() > 1) {
        m_typed.clear();
        addFinished(finished);
    }
    m_typed += pieces.last();
    invalidate();
    typedTextChanged();
}

void KitTokenField::paste()
{
    takeText(QApplication::clipboard()->text(), true);
}

void KitTokenField::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<Placed> &chips = placed();
    const QRect dirty = event->rect();
    const double radius = chipHeight() / 2.0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const Placed &chip = chips[i];
        if (!chip.rect.intersects(dirty))
            continue;
        const bool selected = qsizetype(i) >= m_selection.location && qsizetype(i) < m_selection.end();
        QPainterPath path;
        path.addRoundedRect(QRectF(chip.rect), radius, radius);
        painter.fillPath(path, selected ? selectedChipColor : chipColor);
        painter.setPen(selected ? QColor(Qt::white) : chipTextColor);
        painter.drawText(chip.rect.adjusted(chipPadding, 0, -chipPadding, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, chip.text);
    }
    if (!m_editable)
        return;
    // The typed text and the caret after the last chip, on its line or the next.
    const int available = std::max(1, width() - 2 * margin);
    QPoint origin(margin, margin);
    if (!chips.empty()) {
        const QRect last = chips.back().rect;
        const int typedWidth = std::max(typedMinimum, fontMetrics().horizontalAdvance(displayText(m_typed)) + gap);
        // Equivalent to the test in layoutAt(), written in widget coordinates: right() + 1 is the
        // first pixel after the chip.
        origin = last.right() + 1 + gap + std::min(available, typedWidth) <= margin + available
            ? QPoint(last.right() + 1 + gap, last.top())
            : QPoint(margin, last.top() + lineStep());
    }
    const QRect line(origin, QSize(margin + available - origin.x(), chipHeight()));
    if (chips.empty() && m_typed.isEmpty() && !m_placeholder.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(line.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            fontMetrics().elidedText(m_placeholder, Qt::ElideRight, std::max(0, line.width() - 2)));
    }
    painter.setPen(chipTextColor);
    // Elided on the left, so the end of a long text, where the caret stands, stays visible.
    const QString typed = fontMetrics().elidedText(displayText(m_typed), Qt::ElideLeft, line.width() - 2);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, typed);
    // A selected chip takes the caret's place, as the next deletion applies to the chip and not to
    // the typed text.
    if (hasFocus() && m_selection.length == 0) {
        const int caretX = line.left() + fontMetrics().horizontalAdvance(typed) + 1;
        painter.drawLine(
            QPoint(caretX, line.top() + chipVerticalPadding), QPoint(caretX, line.bottom() - chipVerticalPadding));
    }
}

void KitTokenField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the positions depend on the width; the measured chip widths are kept.
    m_placedWidth = -1;
}

void KitTokenField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        invalidate();
}

void KitTokenField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The caret is drawn only with focus, so gaining or losing it needs a repaint.
    update();
}

void KitTokenField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace orvanta

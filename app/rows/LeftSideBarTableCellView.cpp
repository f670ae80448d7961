/*
 * Builds one row of the left sidebar and keeps its icon, title, count and hover buttons in step
 * with the tab it shows. configure() copies the tab, picks colours and visible parts by its kind,
 * and finishes in layoutParts(), which places the parts and then has showTitle() elide the title
 * to the width left over. A table reuses rows, so prepareForReuse() has to undo what the previous
 * tab set before configure() runs for another. The collapsed layout creates none of the four
 * buttons, so code touching them checks for null. m_title holds the full title; the field may show
 * a shortened one.
 */
#include "rows/LeftSideBarTableCellView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "state/StateStore.h"

#include "Tabs/HideListsSetting.h"
#include "Tabs/TabsDataSourceItem.h"
#include "User/Account.h"
#include "User/List.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int expandedIconSide = 15;
// Measured from the row's left edge: an icon 15 wide starts at 29 - 7 = 22. Centring on a fixed
// point keeps icons of different widths in one column.
constexpr int expandedIconCentre = 29;
// An account's picture; icons keep their own size, up to this.
constexpr int collapsedIconSide = 20;
constexpr int disclosureSide = 12;
constexpr int rightMargin = 8;

// The open and closed arrows are the On and Off states of one icon, so setChecked() alone swaps
// the picture.
QIcon disclosureIcon()
{
    QIcon icon;
    icon.addPixmap(kit::namedImage(QStringLiteral("DisclosureClosedIcon-White-10")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(kit::namedImage(QStringLiteral("DisclosureOpenIcon-White-10")), QIcon::Normal, QIcon::On);
    return icon;
}

// Starts hidden, as the tab's kind and the pointer decide later whether it shows. Without a focus
// policy, a click leaves the keyboard focus where it was.
Button *makeButton(QWidget *parent, const QIcon &icon, bool checkable)
{
    auto *button = new Button(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(10, 10));
    button->setCheckable(checkable);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
}

// Compares the whole name, ignoring case: "Updates" matches, "Work/Updates" does not.
// updateTrackingAreas() gives a matching list no options button.
bool isQuietList(const List &list)
{
    const QString name = list.name().toLower();
    return name == u"social" || name == u"promotions" || name == u"updates";
}

} // namespace

LeftSideBarTableCellView::LeftSideBarTableCellView(ListStore &listStore, Layout layout, QWidget *parent)
    : SidebarRowView(parent)
    , m_listStore(listStore)
    , m_layout(layout)
    , m_mailboxIcon(new ImageView(this))
    , m_mailboxTitle(new QLineEdit(this))
    , m_countLabel(new QLabel(this))
    , m_leftDisclosureButton(nullptr)
    , m_rightDisclosureButton(nullptr)
    , m_optionsButton(nullptr)
    , m_newListButton(nullptr)
{
    // The icon, title and count let the mouse through, so clicks on them land on the row itself.
    m_mailboxIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mailboxIcon->hide();

    // A label until the list actions edit it in place.
    m_mailboxTitle->setFrame(false);
    // Read-only is also the state showTitle() tests: while it is off, the field's text belongs to
    // the user and is not replaced.
    m_mailboxTitle->setReadOnly(true);
    m_mailboxTitle->setFocusPolicy(Qt::NoFocus);
    m_mailboxTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mailboxTitle->setContextMenuPolicy(Qt::NoContextMenu);
    m_mailboxTitle->setFont(sidebarrow::titleFont());
    QPalette titlePalette = m_mailboxTitle->palette();
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    titlePalette.setColor(QPalette::Text, ColorPalette::offWhite());
    m_mailboxTitle->setPalette(titlePalette);
    m_mailboxTitle->setTextMargins(0, 0, 0, 0);

    m_countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // In a table the label would take the viewport's text role.
    m_countLabel->setForegroundRole(QPalette::WindowText);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont countFont = QApplication::font();
    countFont.setPixelSize(layout == Layout::collapsed ? 10 : 12);
    m_countLabel->setFont(countFont);
    sidebarrow::setTextColor(m_countLabel, QPalette::WindowText, ColorPalette::offWhite());
    m_countLabel->hide();

    if (layout == Layout::expanded) {
        m_leftDisclosureButton = makeButton(this, disclosureIcon(), true);
        connect(m_leftDisclosureButton, &QPushButton::clicked, this, [this] { leftDisclosureButtonValueChanged(); });
        // It only mirrors "hideLists": a click goes to the row, whose table
        // shows or hides the lists.
        m_rightDisclosureButton = makeButton(this, disclosureIcon(), true);
        m_rightDisclosureButton->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_optionsButton = makeButton(this, QIcon(kit::namedImage(QStringLiteral("OptionsIcon-White-12"))), false);
        m_optionsButton->setIconSize(QSize(12, 12));
        m_newListButton = makeButton(this, QIcon(kit::namedImage(QStringLiteral("NewListIcon-White-12"))), false);
        m_newListButton->setIconSize(QSize(12, 12));
        kit::setAlpha(m_optionsButton, hoverButtonAlpha);
        kit::setAlpha(m_newListButton, hoverButtonAlpha);
        connect(m_optionsButton, &QPushButton::clicked, this, [this] { optionsButtonPressed(); });
        connect(m_newListButton, &QPushButton::clicked, this, [this] { newListButtonPressed(); });
        // Return pressed outside a renaming does nothing, since endRenaming() checks m_renaming
        // first.
        connect(m_mailboxTitle, &QLineEdit::returnPressed, this, [this] { endRenaming(); });
        m_mailboxTitle->installEventFilter(this);
    } else {
        // No room for the title: the icon says it, and the tooltip.
        m_mailboxTitle->hide();
    }
    layoutParts();
}

// Ends the subscriptions of list actions still under way when the row goes.
LeftSideBarTableCellView::~LeftSideBarTableCellView()
{
    m_cancelable.dispose();
}

QString LeftSideBarTableCellView::iconName(const Tab &tab)
{
    switch (tab.kind()) {
    case Tab::Kind::allInboxes:
        return QStringLiteral("InboxIcon-Blue-15");
    case Tab::Kind::inbox:
        // The inbox has an icon in the collapsed sidebar only, where it also stands in for the
        // account's picture.
        return StateStore::sharedInstance().leftSideBarCollapsed() ? QStringLiteral("InboxIcon") : QString();
    case Tab::Kind::drafts:
        return QStringLiteral("DraftsIcon");
    case Tab::Kind::starred:
        return QStringLiteral("StarIconYellow");
    case Tab::Kind::followUp:
        return QStringLiteral("FollowUpIcon-Pink-15");
    case Tab::Kind::sendLater:
        return QStringLiteral("SendLaterIcon-Blue-20");
    case Tab::Kind::readLater:
        return QStringLiteral("ReadLaterIcon-Orange-15");
    case Tab::Kind::sent:
        return QStringLiteral("SendIcon-Blue-15");
    case Tab::Kind::trash:
        return QStringLiteral("TrashIcon-Red-15");
    case Tab::Kind::archive:
        return QStringLiteral("ArchiveIcon-Green-15");
    case Tab::Kind::allLists:
        return QStringLiteral("ListsIcon-Purple-15");
    case Tab::Kind::list:
    case Tab::Kind::spam:
        return {};
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a kind is added; until then such a kind gets no icon.
    return {};
}

QPixmap LeftSideBarTableCellView::icon(const Tab &tab)
{
    return kit::namedImage(iconName(tab));
}

// The order matters. The first switch sets the base colours, the second may brighten them and
// decides what is visible, and the count comes last so that a zero can hide a label just shown.
// May run repeatedly for the same tab without prepareForReuse() in between.
void LeftSideBarTableCellView::configure(const TabsDataSourceItem &item, LeftSideBarTableCellViewDelegate *delegate)
{
    const Tab &tab = item.tab;
    m_tab = tab;
    m_delegate = delegate;

    const QPixmap image = icon(tab);
    // While an account's picture is set, the kind's icon must not replace it; the inbox case below
    // shows the picture again.
    if (!image.isNull() && !m_mailboxIcon->imageUrl()) {
        m_mailboxIcon->setImage(image);
        m_mailboxIcon->show();
    } else {
        m_mailboxIcon->hide();
    }

    setTitle(tab.displayName());
    if (m_layout == Layout::collapsed)
        setToolTip(m_title);

    const bool titleFocused = QApplication::focusWidget() == m_mailboxTitle;
    const Tab::Kind kind = tab.kind();
    switch (kind) {
    case Tab::Kind::inbox:
    case Tab::Kind::list:
    case Tab::Kind::spam:
        setCountColor(ColorPalette::translucentOffWhite());
        setTitleColor(titleFocused ? ColorPalette::navy() : ColorPalette::translucentOffWhite());
        break;
    case Tab::Kind::allLists:
        m_countLabel->hide();
        setTitleColor(ColorPalette::offWhite());
        if (m_rightDisclosureButton) {
            m_rightDisclosureButton->show();
            // Checked draws the open arrow, hence the negation: lists that are not hidden are
            // open.
            m_rightDisclosureButton->setChecked(!storedHideLists());
        }
        break;
    default:
        setTitleColor(ColorPalette::offWhite());
        setCountColor(ColorPalette::offWhite());
        break;
    }

    switch (kind) {
    case Tab::Kind::inbox:
        if (StateStore::sharedInstance().leftSideBarCollapsed() && tab.account()) {
            // The inbox image stays until the picture has loaded (a failed
            // load leaves it).
            m_mailboxIcon->setImageUrl(tab.account()->photoUrl());
            m_mailboxIcon->setCornerRadius(10);
            m_mailboxIcon->show();
        } else {
            m_mailboxIcon->hide();
        }
        m_countLabel->show();
        break;
    case Tab::Kind::list: {
        updateTrackingAreas();
        // A missing count is treated as zero and keeps the translucent colours from the first
        // switch. A count of 3 turns title and number bright and shows the label.
        if (tab.count().value_or(0) != 0) {
            setTitleColor(ColorPalette::offWhite());
            setCountColor(ColorPalette::offWhite());
            m_countLabel->show();
        }
        // Each level moves the title right by levelInset, so level 2 starts at defaultTitleInset +
        // 2 * levelInset. A missing list or a negative level is placed as level 0.
        const int level = tab.list() ? std::max(0, tab.list()->level()) : 0;
        setMailboxTitleLeadingConstraint(defaultTitleInset + levelInset * level);
        if (m_leftDisclosureButton) {
            m_leftDisclosureButton->hide();
            if (tab.list() && tab.list()->hasSubLists()) {
                m_leftDisclosureButton->show();
                // setChecked() does not emit clicked, the signal connected in the constructor, so
                // following the item's state here does not call the delegate and toggle the
                // sublists again.
                m_leftDisclosureButton->setChecked(item.isExpanded);
            }
        }
        break;
    }
    case Tab::Kind::sent:
    case Tab::Kind::trash:
    case Tab::Kind::spam:
    case Tab::Kind::archive:
    case Tab::Kind::allLists:
        m_countLabel->hide();
        if (kind == Tab::Kind::allLists)
            updateTrackingAreas();
        break;
    default:
        m_countLabel->show();
        break;
    }

    if (const std::optional<qint64> count = tab.count()) {
        m_countLabel->setText(QString::number(*count));
        // Runs after the switches: drafts with a count of 0 were shown above and are hidden here.
        // For kinds whose label was hidden, such as sent, a count of 5 sets the text but does not
        // show it.
        if (*count == 0)
            m_countLabel->hide();
    }
    layoutParts();
}

PopoverWindowController *LeftSideBarTableCellView::popover() const
{
    return m_popover;
}

void LeftSideBarTableCellView::setPopover(PopoverWindowController *popover)
{
    m_popover = popover;
}

// Keeps the full title apart from the field, so a wider row can show more of it again. During a
// renaming the stored title changes, but the typed text stays.
void LeftSideBarTableCellView::setTitle(const QString &title)
{
    m_title = title;
    showTitle();
}

QColor LeftSideBarTableCellView::titleColor() const
{
    return m_mailboxTitle->palette().color(QPalette::Text);
}

QColor LeftSideBarTableCellView::countColor() const
{
    return m_countLabel->palette().color(QPalette::WindowText);
}

void LeftSideBarTableCellView::setTitleColor(const QColor &color)
{
    sidebarrow::setTextColor(m_mailboxTitle, QPalette::Text, color);
}

void LeftSideBarTableCellView::setCountColor(const QColor &color)
{
    sidebarrow::setTextColor(m_countLabel, QPalette::WindowText, color);
}

void LeftSideBarTableCellView::setMailboxTitleLeadingConstraint(double inset)
{
    m_titleInset = inset;
    layoutParts();
}

void LeftSideBarTableCellView::showOptionsButton(bool show)
{
    if (m_optionsButton) {
        // The helper gets layoutParts() as a callback because the button's width and margins feed
        // into the layout: as they change, count and title have to move.
        sidebarrow::showOptionsButton(
            m_optionsButton, optionsSlot(), show, !m_countLabel->isHidden(), [this] { layoutParts(); });
    }
}

void LeftSideBarTableCellView::showNewListButton(bool show)
{
    if (m_newListButton)
        sidebarrow::fadeHoverButton(m_newListButton, show);
}

// Decides whether this row follows the pointer at all, and for which button. A list that isn't
// quiet uses the options button, the row for all lists the new-list button, and other kinds
// neither.
void LeftSideBarTableCellView::updateTrackingAreas()
{
    // A row laid out again under the pointer (its count changed) keeps the
    // button the pointer called up, without fading it in again.
    bool wanted = false;
    QWidget *button = nullptr;
    if (m_tab && m_tab->kind() == Tab::Kind::list) {
        // A list tab without its list still counts as wanted, because only a known quiet name
        // rules the button out.
        wanted = !(m_tab->list() && isQuietList(*m_tab->list()));
        if (!(wanted && pointerInside()))
            showOptionsButton(false);
        button = m_optionsButton;
    } else if (m_tab && m_tab->kind() == Tab::Kind::allLists) {
        wanted = true;
        if (!pointerInside())
            showNewListButton(false);
        button = m_newListButton;
    }
    setTrackingPointer(wanted);
    // Covers a row configured while the pointer already rests on it, when no new enter event would
    // come. The hidden check is what spares a visible button a second fade.
    if (wanted && pointerInside() && button && button->isHidden())
        pointerHovered(true);
}

void LeftSideBarTableCellView::prepareForReuse()
{
    SidebarRowView::prepareForReuse();
    if (m_leftDisclosureButton)
        m_leftDisclosureButton->hide();
    if (m_rightDisclosureButton)
        m_rightDisclosureButton->hide();
    m_mailboxTitle->setFont(sidebarrow::titleFont());
    m_titleInset = defaultTitleInset;
    // Has to be cleared, since configure() won't set a kind's icon while a picture address
    // remains.
    m_mailboxIcon->setImageUrl(std::nullopt);
    // Only an account's picture is round.
    m_mailboxIcon->setCornerRadius(0);
    if (m_newListButton)
        m_newListButton->hide();
    showOptionsButton(false);
    setTrackingPointer(false);
    // Forgets the popover without closing it.
    m_popover = nullptr;
    // Bypasses endRenaming() on purpose: that would send the half-typed name as a rename, whereas
    // here the text is dropped and the field goes back to m_title.
    if (m_renaming) {
        m_renaming = false;
        makeTitleReadOnly();
    }
    layoutParts();
}

// The row just reports the click. Whether the list is open comes back through item.isExpanded at
// the next configure().
void LeftSideBarTableCellView::leftDisclosureButtonValueChanged()
{
    if (m_delegate)
        m_delegate->leftSideBarTableCellViewToggledSublists(this);
}

void LeftSideBarTableCellView::pointerHovered(bool inside)
{
    if (!m_tab)
        return;
    if (m_tab->kind() == Tab::Kind::list)
        showOptionsButton(inside);
    else if (m_tab->kind() == Tab::Kind::allLists)
        showNewListButton(inside);
}

void LeftSideBarTableCellView::resizeEvent(QResizeEvent *event)
{
    SidebarRowView::resizeEvent(event);
    layoutParts();
}

// The width is taken in logical pixels: an image 30 pixels wide at ratio 2 gives 15, one of 48
// gives 24 and is cut to 20, and nothing goes below 10. A picture, or no image at all, takes the
// side passed in.
int LeftSideBarTableCellView::iconSide(int pictureSide) const
{
    // Icons are drawn at their own size, so they stay sharp.
    if (m_mailboxIcon->imageUrl() || m_mailboxIcon->image().isNull())
        return pictureSide;
    const QPixmap &image = m_mailboxIcon->image();
    return std::clamp(int(std::lround(image.width() / image.devicePixelRatio())), 10, collapsedIconSide);
}

// Depends on which parts are hidden, so it must run again after visibility, title inset, count
// text or size changes.
void LeftSideBarTableCellView::layoutParts()
{
    const int w = width();
    const int h = height();
    if (m_layout == Layout::collapsed) {
        const int side = iconSide(collapsedIconSide);
        const QRect icon((w - side) / 2, (h - side) / 2, side, side);
        m_mailboxIcon->setGeometry(icon);
        // In a row 60 wide, an icon of 20 spans 20 to 39, as QRect::right() is the last pixel
        // inside. The count starts at 41 and may take up to 19. In a narrow row this can turn
        // negative, hence the clamp below.
        const int countWidth
            = std::min(w - icon.right() - 2, m_countLabel->fontMetrics().horizontalAdvance(m_countLabel->text()) + 2);
        m_countLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_countLabel->setGeometry(icon.right() + 2, icon.top() - 6, std::max(0, countWidth), 14);
        m_mailboxTitle->setGeometry(0, 0, 0, 0);
        return;
    }
    const int side = iconSide(expandedIconSide);
    m_mailboxIcon->setGeometry(expandedIconCentre - side / 2, (h - side) / 2, side, side);
    const int inset = int(std::lround(m_titleInset));
    // Hangs 16 pixels left of the title's start, so the arrow moves in along with the list's
    // level.
    if (m_leftDisclosureButton)
        m_leftDisclosureButton->setGeometry(
            inset - disclosureSide - 4, (h - disclosureSide) / 2, disclosureSide, disclosureSide);

    // From here `right` is the free edge, moving left as parts take their room. At width 200 it
    // starts at 192; a visible right arrow sits at 180 and leaves 174, which puts the new-list
    // button at 162.
    int right = w - rightMargin;
    if (m_rightDisclosureButton && !m_rightDisclosureButton->isHidden()) {
        m_rightDisclosureButton->setGeometry(
            right - disclosureSide, (h - disclosureSide) / 2, disclosureSide, disclosureSide);
        right -= disclosureSide + 6;
    }
    if (m_newListButton) {
        m_newListButton->setGeometry(right - 12, (h - 12) / 2, 12, 12);
        // A hidden button is still placed, ready to appear, but takes no room from the parts to
        // its left.
        if (!m_newListButton->isHidden())
            right -= 12 + 6;
    }
    right -= int(std::lround(optionsButtonTrailingContraint()));
    const int optionsWidth = int(std::lround(optionsButtonWidthConstraint()));
    if (m_optionsButton)
        m_optionsButton->setGeometry(right - optionsWidth, (h - 12) / 2, optionsWidth, 12);
    right -= optionsWidth;
    if (!m_countLabel->isHidden()) {
        right -= int(std::lround(optionsButtonLeadingConstraint()));
        // Capped at half the row so that a long number can't push the title out entirely.
        const int countWidth = std::min(w / 2, m_countLabel->fontMetrics().horizontalAdvance(m_countLabel->text()) + 2);
        m_countLabel->setGeometry(right - countWidth, 0, countWidth, h);
        right -= countWidth + 4;
    }
    m_mailboxTitle->setGeometry(inset, 0, std::max(0, right - inset), h);
    // Must follow the new geometry, because the title is elided to the field's current width.
    showTitle();
}

void LeftSideBarTableCellView::showTitle()
{
    // While edited the field holds the whole text.
    if (!m_mailboxTitle->isReadOnly())
        return;
    const int room = m_mailboxTitle->width() - 4;
    const QString shown = room > 0 ? m_mailboxTitle->fontMetrics().elidedText(m_title, Qt::ElideRight, room) : m_title;
    // Setting the text moves the cursor to its end, which could scroll a line edit; putting it
    // back at 0 keeps the start of the title in view. Unchanged text is left alone.
    if (m_mailboxTitle->text() != shown) {
        m_mailboxTitle->setText(shown);
        m_mailboxTitle->setCursorPosition(0);
    }
}

} // namespace orvanta

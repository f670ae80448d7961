/*
 * Draws the cells of a contacts table: a picture, a checkbox, a text or a line of group buttons,
 * and an action button that can turn into a spinner. Rows are recycled, so prepareForReuse() has
 * to drop whatever the last contact left in a cell before it is filled again. The cells use no
 * layouts; each resizeEvent() places the children by hand. Presses leave a cell through a
 * delegate, the state store or a stored action.
 */
#include "contacts/ContactTableCells.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ContactsMenuItem.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/ImageView.h"
#include "controls/Spinner.h"
#include "kit/NamedImage.h"
#include "state/StateStore.h"

#include <QCheckBox>
#include <QFontMetrics>

#include <algorithm>

namespace orvanta {

namespace {

// Lowered beneath its siblings so it never covers the cell's content. Nothing sizes it here: the
// cell's resizeEvent() has to stretch it over the whole cell.
DesignableView *fillingBackground(QWidget *cell)
{
    auto *background = new DesignableView(cell);
    background->lower();
    return background;
}

} // namespace

ContactAvatarTableCellView::ContactAvatarTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_background(fillingBackground(this))
    , m_avatar(new ImageView(this))
{
    m_avatar->setFixedSize(36, 36);
    // Half of the 36-pixel side, which makes the picture a circle.
    m_avatar->setCornerRadius(18);
    m_avatar->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
}

void ContactAvatarTableCellView::configure(const Contact &contact)
{
    m_avatar->setImageUrl(contact.photoUrl);
}

void ContactAvatarTableCellView::prepareForReuse()
{
    m_avatar->setImageUrl(std::nullopt);
    m_avatar->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
    // The last contact's picture would show until the next one loads.
    m_avatar->setImage(QPixmap());
}

void ContactAvatarTableCellView::resizeEvent(QResizeEvent *)
{
    m_background->setGeometry(rect());
    m_avatar->move((width() - m_avatar->width()) / 2, (height() - m_avatar->height()) / 2);
}

CheckboxTableCellView::CheckboxTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_background(fillingBackground(this))
    , m_checkbox(new QCheckBox(this))
{
    m_checkbox->setFocusPolicy(Qt::NoFocus);
    // clicked comes from the user's press only; setChecked() from code does not emit it, so
    // setting the box does not report back to the delegate.
    connect(m_checkbox, &QCheckBox::clicked, this, [this] { checkboxWasPressed(); });
}

void CheckboxTableCellView::configure(const Contact &contact, CheckboxTableCellViewDelegate *delegate)
{
    m_email = contact.email;
    // The delegate is held as a QObject so that its destruction can be noticed. One that is not a
    // QObject casts to null here, and its toggles are then not reported.
    m_delegate = dynamic_cast<QObject *>(delegate);
}

void CheckboxTableCellView::checkboxWasPressed()
{
    auto *delegate = dynamic_cast<CheckboxTableCellViewDelegate *>(m_delegate.data());
    if (!delegate)
        return;
    delegate->checkBoxWasToggled(m_email, m_checkbox->isChecked());
}

void CheckboxTableCellView::resizeEvent(QResizeEvent *)
{
    m_background->setGeometry(rect());
    const QSize box = m_checkbox->sizeHint();
    m_checkbox->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
}

ContactFieldTableCellView::ContactFieldTableCellView(StateStore &states, QWidget *parent)
    : KitCellView(parent)
    , m_states(states)
    , m_background(fillingBackground(this))
    , m_textField(new ElidedLabel(this))
{
    QFont font = m_textField->font();
    font.setPixelSize(13);
    m_textField->setFont(font);
}

// Used both to measure the names and to draw them; with two different fonts the computed button
// widths would no longer fit their texts.
QFont ContactFieldTableCellView::groupFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Buttons, groups and offsets are parallel lists: index i means the same group in all three, and
// they must grow and be cleared together. A call without prepareForReuse() before it appends after
// the last button. The length is tested after a button is added, so the one that crosses
// longestLine is still shown and a first group always gets its button.
void ContactFieldTableCellView::showGroups(const std::vector<ContactGroup> &groups)
{
    m_textField->setFullText(QString());
    const QFont font = groupFont();
    const QFontMetrics metrics(font);
    int x = m_offsets.empty() ? 0 : m_offsets.back() + m_buttons.back()->width() + buttonGap;
    for (const ContactGroup &group : groups) {
        // A name 50 pixels wide gets a button of 50 plus twelve gaps, which leaves six gaps of
        // padding on either side.
        const int width = metrics.horizontalAdvance(group.name) + 12 * buttonGap;
        Button *button = nullptr;
        // A spare button keeps its look and its click connection, so only text and geometry are
        // set anew. Connecting it again would send each press twice.
        if (!m_spare.empty()) {
            button = m_spare.back();
            m_spare.pop_back();
            button->setText(group.name);
        } else {
            button = new Button(group.name, this);
            button->setFlat(true);
            button->setBackgroundColor(colorWithRgba(u"#fafafa"));
            button->setCornerRadius(buttonHeight / 2.0);
            button->setBorderWidth(1);
            button->setBorderColor(colorWithRgba(u"#eeeeee"));
            button->setShowHover(true);
            button->setFont(font);
            button->setTitleTextColor(ColorPalette::gray());
            connect(button, &QPushButton::clicked, this, [this, button] { groupButtonSelected(button); });
        }
        button->setGeometry(x, (height() - buttonHeight) / 2, width, buttonHeight);
        button->show();
        m_buttons.push_back(button);
        m_groups.push_back(group);
        m_offsets.push_back(x);
        x += width + buttonGap;
        // Hundreds of groups make one clipped line, not hundreds of widgets
        // no screen is wide enough to show.
        if (x > longestLine)
            break;
    }
}

// The group is looked up by the button at the time of the press, because a reused button may stand
// for another group than when it was connected. The selection gets its own copy, as m_groups is
// cleared when the row is reused.
void ContactFieldTableCellView::groupButtonSelected(const QObject *sender)
{
    const auto found = std::find(m_buttons.begin(), m_buttons.end(), sender);
    if (found == m_buttons.end())
        return;
    const ContactGroup &group = m_groups[size_t(found - m_buttons.begin())];
    m_states.emit(ContactsMenuItem::group(std::make_shared<ContactGroup>(group)).selection());
}

void ContactFieldTableCellView::prepareForReuse()
{
    m_textField->setFullText(QString());
    // Kept hidden for the next row: rows scroll by many at a time.
    for (Button *button : m_buttons) {
        button->hide();
        m_spare.push_back(button);
    }
    m_buttons.clear();
    m_groups.clear();
    m_offsets.clear();
}

// The text field keeps 8 pixels free on each side and stops at width 0, as in a column 10 pixels
// wide. Buttons keep their x offsets and are only centred again vertically.
void ContactFieldTableCellView::resizeEvent(QResizeEvent *)
{
    m_background->setGeometry(rect());
    m_textField->setGeometry(8, 0, std::max(0, width() - 16), height());
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->move(m_offsets[i], (height() - buttonHeight) / 2);
}

ContactButtonTableCellView::ContactButtonTableCellView(QWidget *parent)
    : KitCellView(parent)
    , m_button(new Button(this))
    , m_spinner(new Spinner(this))
{
    m_button->setFlat(true);
    m_button->setShowHover(true);
    m_spinner->hide();
    connect(m_button, &QPushButton::clicked, this, [this] { buttonPressed(); });
}

// Button and spinner share the cell's centre, so one is hidden whenever the other shows. While
// loading, the hidden button cannot be clicked a second time.
void ContactButtonTableCellView::showLoading(bool show)
{
    m_button->setHidden(show);
    m_spinner->setVisible(show);
    if (show)
        m_spinner->startAnimation();
    else
        m_spinner->stopAnimation();
}

void ContactButtonTableCellView::buttonPressed()
{
    if (m_action)
        m_action();
}

// Clearing the action matters most: a recycled row would otherwise run the last contact's action
// on a press. With none set, buttonPressed() does nothing.
void ContactButtonTableCellView::prepareForReuse()
{
    showLoading(false);
    m_button->setText(QString());
    m_button->setHoverTip(std::nullopt);
    m_action = nullptr;
    m_contactEmail.clear();
}

// The button stays 32 by 32 whatever the cell's size: in a cell 40 wide it starts at x 4. The
// spinner is centred by its own size hint.
void ContactButtonTableCellView::resizeEvent(QResizeEvent *)
{
    const QSize button(32, 32);
    m_button->setGeometry(
        (width() - button.width()) / 2, (height() - button.height()) / 2, button.width(), button.height());
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry(
        (width() - spinner.width()) / 2, (height() - spinner.height()) / 2, spinner.width(), spinner.height());
}

} // namespace orvanta

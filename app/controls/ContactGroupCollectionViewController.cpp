/*
 * Shows a contact's groups as a strip of tokens. The controller owns the list of groups and
 * registers a maker for tokens; for an index it takes a token from makeItem, fills it through
 * configure and sizes it from the group's name. A token builds its label and remove button when
 * its view is loaded, so the accessors ask for the view first. Hovering fades the button in and
 * out, and a press emits a removal on the state store, leaving the controller's list as it was
 * until update is called.
 */
#include "controls/ContactGroupCollectionViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ViewFades.h"
#include "kit/NamedImage.h"
#include "state/StateStore.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>

#include <algorithm>

namespace orvanta {

ContactGroupCollectionViewItem::ContactGroupCollectionViewItem(StateStore &states)
    : m_states(states)
{
}

ContactGroupCollectionViewItem::~ContactGroupCollectionViewItem() = default;

QFont ContactGroupCollectionViewItem::nameFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize ContactGroupCollectionViewItem::sizeFor(const QString &name)
{
    const QFontMetrics metrics(nameFont());
    // The 40 covers the row's fixed parts: margins of 10 and 6, spacing of 4 and the 16 wide
    // button make 36, with 4 to spare. A name 100 wide gives a token 140 wide. Changing those
    // values in loadView means changing this sum too.
    return QSize(metrics.horizontalAdvance(name) + 40, metrics.height() + 10);
}

QWidget *ContactGroupCollectionViewItem::loadView()
{
    auto *token = new DesignableView;
    auto *row = new QHBoxLayout(token);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(4);
    m_label = new ElidedLabel(token);
    m_label->setFont(nameFont());
    QPalette text = m_label->palette();
    text.setColor(QPalette::WindowText, ColorPalette::slate());
    m_label->setPalette(text);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    m_remove = new Button(token);
    m_remove->setObjectName(QStringLiteral("removeGroupButton"));
    m_remove->setToolTip(QStringLiteral("Remove from group"));
    m_remove->setIcon(QIcon(kit::namedImage(QStringLiteral("XIcon"))));
    m_remove->setIconSize(QSize(8, 8));
    m_remove->setFixedSize(16, 16);
    // A hidden widget takes no room in the layout, so the name has the button's place until the
    // button shows.
    m_remove->hide();
    row->addWidget(m_remove);
    QObject::connect(m_remove, &QAbstractButton::clicked, this, [this] { removeGroupButtonAction(); });
    return token;
}

void ContactGroupCollectionViewItem::viewDidLoad()
{
    DesignableView *token = tokenView();
    if (!token)
        return;
    token->setBackgroundColor(ColorPalette::whiteSmoke());
    token->setCornerRadius(4);
    token->onHover([this](bool hovered) { toggleButton(hovered); });
}

DesignableView *ContactGroupCollectionViewItem::tokenView()
{
    return qobject_cast<DesignableView *>(view());
}

ElidedLabel *ContactGroupCollectionViewItem::groupLabel()
{
    // m_label is set in loadView, so the view is asked for before the pointer is read.
    view();
    return m_label;
}

Button *ContactGroupCollectionViewItem::removeButton()
{
    view();
    return m_remove;
}

void ContactGroupCollectionViewItem::configure(const ContactGroup &group)
{
    // The token keeps its own copy of the group, which a later press sends.
    m_group = group;
    groupLabel()->setFullText(group.name);
    // A token used before may still show its button from an earlier hover. The groupLabel call
    // above has already asked for the view that holds it.
    if (m_remove)
        m_remove->hide();
}

void ContactGroupCollectionViewItem::toggleButton(bool hover)
{
    Q_ASSERT(m_remove);
    if (hover)
        fadeIn(m_remove, fadeSeconds);
    else
        fadeOut(m_remove, fadeSeconds);
}

void ContactGroupCollectionViewItem::removeGroupButtonAction()
{
    // Between prepareForReuse and the next configure there is no group, and a press then emits
    // nothing.
    if (!m_group)
        return;
    // The action gets a fresh copy, so it stays valid when this token is reset or given another
    // group.
    m_states.emit(StateStoreAction::RemoveGroupForContact { std::make_shared<ContactGroup>(*m_group) });
}

void ContactGroupCollectionViewItem::prepareForReuse()
{
    m_group.reset();
    groupLabel()->setFullText(QString());
}

ContactGroupCollectionViewController::ContactGroupCollectionViewController(
    StateStore &states, std::vector<ContactGroup> groups, ContactGroupCollectionViewControllerDelegate *delegate)
    : m_states(states)
    , m_groups(std::move(groups))
    , m_delegate(delegate)
{
    registerItem(ContactGroupCollectionViewItem::identifier,
        [this] { return std::make_unique<ContactGroupCollectionViewItem>(m_states); });
}

ContactGroupCollectionViewController::~ContactGroupCollectionViewController() = default;

void ContactGroupCollectionViewController::update(std::vector<ContactGroup> groups)
{
    // The list must be replaced before the reload, since numberOfItems, itemAt and sizeForItemAt
    // all read it.
    m_groups = std::move(groups);
    reloadData();
    resize();
}

CollectionViewItem *ContactGroupCollectionViewController::itemAt(int index)
{
    // The cast holds because the maker registered under this identifier creates this type. The
    // index is not checked: it must be from 0 to numberOfItems() - 1.
    auto *token = static_cast<ContactGroupCollectionViewItem *>(makeItem(ContactGroupCollectionViewItem::identifier));
    token->configure(m_groups[size_t(index)]);
    return token;
}

QSize ContactGroupCollectionViewController::sizeForItemAt(int index) const
{
    // With a strip 200 wide, a token that wants 300 gets 200 and one that wants 120 keeps 120. A
    // strip width of 0 sets no limit.
    QSize size = ContactGroupCollectionViewItem::sizeFor(m_groups[size_t(index)].name);
    // A long name is elided within a token as wide as the strip.
    if (const int width = gridWidth(); width > 0)
        size.setWidth(std::min(size.width(), width));
    return size;
}

} // namespace orvanta

#pragma once

#include "controls/CollectionViewController.h"

#include "Contacts/ContactGroup.h"

#include <QFont>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Button;
class DesignableView;
class ElidedLabel;
class StateStore;

// What a strip's owner may be told; nothing is told through it yet (removal
// goes over the state bus).
class ContactGroupCollectionViewControllerDelegate {
public:
    virtual ~ContactGroupCollectionViewControllerDelegate() = default;
};

// One group token: the group's name and a remove button that shows while the
// pointer is over the token. A press asks on the state bus that the contact
// leave the group; the token changes nothing itself.
class ContactGroupCollectionViewItem : public CollectionViewItem {
public:
    static inline const QString identifier = QStringLiteral("ContactGroupCollectionViewItem");
    static constexpr double fadeSeconds = 0.2;

    explicit ContactGroupCollectionViewItem(StateStore &states);
    ~ContactGroupCollectionViewItem() override;

    const std::optional<ContactGroup> &contactGroup() const { return m_group; }
    ElidedLabel *groupLabel();
    Button *removeButton();
    DesignableView *tokenView();

    void configure(const ContactGroup &group);
    void toggleButton(bool hover);
    void removeGroupButtonAction();
    void prepareForReuse() override;

    // The token's name font and its size for a name.
    static QFont nameFont();
    static QSize sizeFor(const QString &name);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    StateStore &m_states;
    std::optional<ContactGroup> m_group;
    QPointer<ElidedLabel> m_label;
    QPointer<Button> m_remove;
};

// A contact's groups as a strip of tokens, in the order given, rows 10 apart
// and tokens 5 apart; a token is no wider than the strip.
class ContactGroupCollectionViewController : public CollectionViewController {
public:
    static constexpr int rowSpacing = 10;

    explicit ContactGroupCollectionViewController(StateStore &states, std::vector<ContactGroup> groups = {},
        ContactGroupCollectionViewControllerDelegate *delegate = nullptr);
    ~ContactGroupCollectionViewController() override;

    const std::vector<ContactGroup> &groups() const { return m_groups; }
    ContactGroupCollectionViewControllerDelegate *delegate() const { return m_delegate; }

    void update(std::vector<ContactGroup> groups);
    ContactGroupCollectionViewItem *token(int index) const
    {
        return static_cast<ContactGroupCollectionViewItem *>(visibleItem(index));
    }

    int numberOfItems() const override { return int(m_groups.size()); }
    CollectionViewItem *itemAt(int index) override;
    int minimumLineSpacingForSection() const override { return rowSpacing; }
    QSize sizeForItemAt(int index) const override;

private:
    StateStore &m_states;
    std::vector<ContactGroup> m_groups;
    ContactGroupCollectionViewControllerDelegate *m_delegate = nullptr;
};

} // namespace orvanta

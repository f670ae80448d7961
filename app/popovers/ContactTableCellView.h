#pragma once

#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

class ContactItem;
class ContactStore;
class ImageView;
struct ContactGroup;
struct SuggestedContact;

// The table cell of one suggested contact or one contact group: an avatar,
// then a name over an address (a contact), the address alone (a contact
// without a name), or a group's name over its member count. Names and
// addresses are shown as plain text. Main thread only.
class ContactTableCellView : public KitCellView {
public:
    // A cell that shows contacts only (the search drop-down's): a group shows
    // its name without a count.
    explicit ContactTableCellView(QWidget *parent = nullptr);
    // A cell whose group rows count their members in the store, which
    // outlives the cell.
    explicit ContactTableCellView(ContactStore &contactStore, QWidget *parent = nullptr);

    ImageView *avatarImageView() const { return m_avatarImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *emailLabel() const { return m_emailLabel; }
    QLabel *noNameLabel() const { return m_noNameLabel; }

    // Hides the three labels; the configuration shows what it fills.
    void prepareForReuse() override;

    // A contact entry as configure(suggestedContact), a group entry as
    // configure(group).
    void configure(const ContactItem &item);
    // The name and the address, or the address alone in noNameLabel; the
    // avatar shows the photo address's picture, the placeholder until it
    // comes and whenever there is none.
    void configure(const SuggestedContact &suggestedContact);
    // The group's picture, its name and "<members> contacts", the members
    // read from the store at each call.
    void configure(const ContactGroup &group);

    static constexpr int avatarSize = 28;

private:
    ContactStore *m_contactStore = nullptr;
    ImageView *m_avatarImageView;
    QLabel *m_nameLabel;
    QLabel *m_emailLabel;
    QLabel *m_noNameLabel;
};

} // namespace orvanta

#pragma once

#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

class ImageView;
struct SuggestedContact;

// The table cell of one contact: its avatar, and its name over its address,
// or the address alone for a contact without a name.
class ContactTableCellView : public KitCellView {
public:
    explicit ContactTableCellView(QWidget *parent = nullptr);

    ImageView *avatarImageView() const { return m_avatarImageView; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *emailLabel() const { return m_emailLabel; }
    QLabel *noNameLabel() const { return m_noNameLabel; }

    void configure(const SuggestedContact &suggestedContact);

    static constexpr int avatarSize = 28;

private:
    ImageView *m_avatarImageView;
    QLabel *m_nameLabel;
    QLabel *m_emailLabel;
    QLabel *m_noNameLabel;
};

} // namespace orvanta

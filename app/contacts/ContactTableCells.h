#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "kit/KitTableView.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;

namespace orvanta {

class Button;
class DesignableView;
class ElidedLabel;
class ImageView;
class Spinner;
class StateStore;

// The cells of the contacts table, made by the table under their
// identifiers and reused as rows scroll. Main thread only.

// Told of each toggle of a row's check box, with the row's address.
class CheckboxTableCellViewDelegate {
public:
    virtual ~CheckboxTableCellViewDelegate() = default;
    virtual void checkBoxWasToggled(const std::optional<QString> &email, bool state) = 0;
};

// The contact's picture ("avatarCell"). A reused cell forgets the address it
// loaded and shows the "UserAvatar" placeholder.
class ContactAvatarTableCellView : public KitCellView {
public:
    explicit ContactAvatarTableCellView(QWidget *parent = nullptr);

    void configure(const Contact &contact);
    void prepareForReuse() override;

    DesignableView *backgroundView() const { return m_background; }
    ImageView *avatarView() const { return m_avatar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DesignableView *m_background;
    ImageView *m_avatar;
};

// The row's check box ("checkboxCell"): each press tells the delegate, held
// weakly (a QObject), with the address the cell was configured with. The
// caller sets the box's state; the cell keeps no selection.
class CheckboxTableCellView : public KitCellView {
public:
    explicit CheckboxTableCellView(QWidget *parent = nullptr);

    // delegate must be a QObject, or no press reaches it.
    void configure(const Contact &contact, CheckboxTableCellViewDelegate *delegate);
    void checkboxWasPressed();

    const std::optional<QString> &email() const { return m_email; }
    QCheckBox *checkbox() const { return m_checkbox; }
    DesignableView *backgroundView() const { return m_background; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DesignableView *m_background;
    QCheckBox *m_checkbox;
    std::optional<QString> m_email;
    QPointer<QObject> m_delegate;
};

// A plain-text cell ("textFieldCell") that can show a contact's groups in
// its place: one rounded button per group in one line, as wide as the name
// in the semibold 12-pixel font plus 36, the first at the left edge and each
// next 3 after the one before, centred in the row and never wrapped (what
// passes the cell's width is clipped; none starts past longestLine). A press shows that group on the
// contacts screen (contactMenuItemSelected on the state bus).
class ContactFieldTableCellView : public KitCellView {
public:
    explicit ContactFieldTableCellView(StateStore &states, QWidget *parent = nullptr);

    // Empties the text and adds a button per group after those shown.
    void showGroups(const std::vector<ContactGroup> &groups);
    void groupButtonSelected(const QObject *sender);
    void prepareForReuse() override;

    // The cell's text, elided, never markup.
    ElidedLabel *textField() const { return m_textField; }
    DesignableView *backgroundView() const { return m_background; }
    const std::vector<ContactGroup> &groups() const { return m_groups; }
    const std::vector<Button *> &buttons() const { return m_buttons; }

    static constexpr int buttonHeight = 28;
    static constexpr int buttonGap = 3;
    // No button starts past this: the groups beyond are left out.
    static constexpr int longestLine = 4096;
    // The font group names are measured and shown in.
    static QFont groupFont();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StateStore &m_states;
    DesignableView *m_background;
    ElidedLabel *m_textField;
    std::vector<ContactGroup> m_groups;
    std::vector<Button *> m_buttons;
    std::vector<int> m_offsets; // each button's left edge
    std::vector<Button *> m_spare; // hidden, of rows shown before
};

// One button and a spinner ("teamCell"); the screen sets what the button
// says and does. Loading hides the button and spins; reuse returns it to
// idle with an empty title, no tip and no action.
class ContactButtonTableCellView : public KitCellView {
public:
    explicit ContactButtonTableCellView(QWidget *parent = nullptr);

    void showLoading(bool show);
    void buttonPressed();
    void prepareForReuse() override;

    Button *button() const { return m_button; }
    Spinner *progressIndicator() const { return m_spinner; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool hasAction() const { return bool(m_action); }
    // The address of the contact the cell shows now, so that work started
    // for one contact acts on the cell only while it still shows that one.
    const QString &contactEmail() const { return m_contactEmail; }
    void setContactEmail(const QString &email) { m_contactEmail = email; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Button *m_button;
    Spinner *m_spinner;
    std::function<void()> m_action;
    QString m_contactEmail;
};

} // namespace orvanta

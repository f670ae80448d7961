#pragma once

#include <QWidget>

class QLabel;

namespace orvanta {

class ElidedLabel;
struct ContactGroup;

// One row of the group picker ("itemCell"): the group's name as plain text
// and a lock for a group that is private to a member of a team.
class ContactGroupTableCellView : public QWidget {
public:
    explicit ContactGroupTableCellView(QWidget *parent = nullptr);

    static QString identifier() { return QStringLiteral("itemCell"); }

    ElidedLabel *textField() const { return m_textField; }
    QLabel *lockLabel() const { return m_lockLabel; }

    // The lock shows for a group without a team while the user has one.
    void configure(const ContactGroup &group, bool userHasTeam);
    // The row offering a new group of that name; never locked.
    void configureCreate(const QString &name);

private:
    ElidedLabel *m_textField = nullptr;
    QLabel *m_lockLabel = nullptr;
};

} // namespace orvanta

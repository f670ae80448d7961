#pragma once

#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QSize>
#include <QString>

#include <QList>

#include <functional>

namespace orvanta {

class RowPickOnPress;

// The rows of the address popover, top to bottom.
enum class ContactOption { showProfile, copyEmail };
// "Show Profile", or "Copy " and the address between straight double quotes.
QString contactOptionTitle(ContactOption option, const QString &email);

// The popover for one e-mail address: "Show Profile" (the contact sidebar
// shows the address's contact) and a row that copies the address. After
// either pick the completion runs, normally closing the popover; the row is
// never left selected. A press on a row picks it at once.
class ContactPopoverViewController : public ViewController,
                                     public PopoverContentRules,
                                     public TableDataSource,
                                     public TableDelegate {
public:
    enum Row { showProfileRow = 0, copyRow = 1 };

    ContactPopoverViewController(const QString &email, std::function<void()> completion, QObject *parent = nullptr);
    ~ContactPopoverViewController() override;

    const QString &email() const { return m_email; }
    // Always showProfile, then copyEmail.
    const QList<ContactOption> &options() const { return m_options; }
    KitTableView *tableView();
    // The row's title: "Show Profile", or "Copy " and the address in quotes.
    QString titleOfRow(int row) const;
    // The size the two rows need, at least minimumWidth wide.
    QSize preferredSize(int minimumWidth) const;

    static constexpr double rowHeight = 32.0;
    // The height of every row; the table is as tall as all of them, so
    // nothing scrolls.
    double currentRowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    int tableHeight() const;

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    // Picks the row: false always (nothing stays selected); a row that is
    // not one of the two does nothing.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    bool pickOnMouseDown(QPoint inContent) override;

protected:
    QWidget *loadView() override;

private:
    QList<ContactOption> m_options { ContactOption::showProfile, ContactOption::copyEmail };
    QString m_email;
    double m_rowHeight = rowHeight;
    std::function<void()> m_completion;
    QPointer<KitTableView> m_table;
    RowPickOnPress *m_pressPicks = nullptr;
};

} // namespace orvanta

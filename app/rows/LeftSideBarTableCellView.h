#pragma once

#include "Observables/CancelableDisposable.h"
#include "Tabs/Tab.h"
#include "controls/SidebarRowParts.h"
#include "kit/KitTableView.h"

#include <QPixmap>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

class Button;
class ImageView;
class LeftSideBarTableCellView;
class List;
class ListStore;
class PopoverWindowController;
struct TabsDataSourceItem;

// What a sidebar row reports: the sublists of its list are to be shown or
// hidden. The receiver finds the row in its table.
class LeftSideBarTableCellViewDelegate {
public:
    virtual ~LeftSideBarTableCellViewDelegate() = default;
    virtual void leftSideBarTableCellViewToggledSublists(LeftSideBarTableCellView *cell) = 0;
};

// One row of the left sidebar: a mailbox tab, one account's inbox, one of the
// user's lists (inset by its depth) or the "Lists" row above them. An icon (or,
// collapsed, the account's picture), the title, the count, a disclosure for a
// list with sublists, the "Lists" row's disclosure that mirrors "hideLists",
// and two buttons shown only while the pointer is over the row: a list's
// options and the "Lists" row's new list.
//
// Two layouts of one class: the expanded sidebar's row (title, count at the
// right) and the collapsed sidebar's 78-wide row (the icon centred, the count
// beside it). The row lays its parts out itself from the title inset and the
// options button's width and gaps. Titles are elided to the room there is;
// title() keeps the whole text. Hover is taken from enter and leave events,
// only while the row tracks them (list rows but Social, Promotions and Updates;
// the "Lists" row), and reuse stops it. Main thread only.
//
// The list actions: a list's options menu (a new list inside it, renaming in
// place, deletion after a confirmation) and the "Lists" row's new-list field,
// each sent to the list store; the sidebar learns of the result from the
// store, not from the row. A new list's field stays open until the store has
// saved it. While renamed, the title is an editable field on off-white;
// Escape restores the shown name, and Return, Enter or leaving the field ends
// the editing once, sending a changed name. The row observes only its latest
// request.
class LeftSideBarTableCellView : public SidebarRowView {
public:
    enum class Layout { expanded, collapsed };

    static QString expandedIdentifier() { return QStringLiteral("leftSideBarTableCellView"); }
    static QString collapsedIdentifier() { return QStringLiteral("collapsedLeftSideBarTableCellView"); }

    LeftSideBarTableCellView(ListStore &listStore, Layout layout, QWidget *parent = nullptr);
    ~LeftSideBarTableCellView() override;

    Layout layout() const { return m_layout; }

    // Fills the whole row for the item; again on a live row for an updated one.
    void configure(const TabsDataSourceItem &item, LeftSideBarTableCellViewDelegate *delegate);
    // The image of the tab's icon; null for lists, spam and (expanded) inboxes.
    static QPixmap icon(const Tab &tab);
    static QString iconName(const Tab &tab);

    void showOptionsButton(bool show);
    void showNewListButton(bool show);
    // Decides whether the row tracks the pointer; hides the hover buttons.
    void updateTrackingAreas();

    void prepareForReuse() override;

    // The list of a list row; null for every other row.
    std::shared_ptr<List> tabList() const;
    // The options menu's titles for a list.
    static QStringList listOptionTitles(const List &list);

    void optionsButtonPressed();
    void newListButtonPressed();
    void listOptionSelected(int index);
    void showNewListPopover();
    void createList(const QString &name);
    void beginRenaming();
    void renameList(const std::shared_ptr<List> &list);
    void deleteList();
    bool isRenaming() const { return m_renaming; }

    const std::optional<Tab> &tab() const { return m_tab; }
    LeftSideBarTableCellViewDelegate *delegate() const { return m_delegate; }
    const CancelableDisposable &cancelable() const { return m_cancelable; }
    PopoverWindowController *popover() const;
    void setPopover(PopoverWindowController *popover);

    ImageView *mailboxIcon() const { return m_mailboxIcon; }
    QLineEdit *mailboxTitle() const { return m_mailboxTitle; }
    QLabel *countLabel() const { return m_countLabel; }
    Button *leftDisclosureButton() const { return m_leftDisclosureButton; }
    Button *rightDisclosureButton() const { return m_rightDisclosureButton; }
    Button *optionsButton() const { return m_optionsButton; }
    Button *newListButton() const { return m_newListButton; }

    // The whole title; the field may show it elided.
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    QColor titleColor() const;
    QColor countColor() const;
    // For rows that are no tab (the apps menu's); configure() sets its own.
    void setTitleColor(const QColor &color);

    // The title's leading inset.
    double mailboxTitleLeadingConstraint() const { return m_titleInset; }
    void setMailboxTitleLeadingConstraint(double inset);

    static constexpr double defaultTitleInset = 50;
    static constexpr double levelInset = 14;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void pointerHovered(bool inside) override;

private:
    void leftDisclosureButtonValueChanged();
    void layoutParts();
    int iconSide(int pictureSide) const;
    void showTitle();
    void setCountColor(const QColor &color);
    void createList(
        const QString &name, const std::shared_ptr<List> &parent, const QPointer<PopoverWindowController> &popover);
    // Escape while renaming: the shown name and its colour back.
    void cancelRenaming();
    // The one end of a renaming: Return, Enter, Escape or the focus leaving.
    void endRenaming();
    void controlTextDidEndEditing();
    void makeTitleReadOnly();
    void restoreTitleColor();

    ListStore &m_listStore;
    const Layout m_layout;
    std::optional<Tab> m_tab;
    QPointer<PopoverWindowController> m_popover;
    LeftSideBarTableCellViewDelegate *m_delegate = nullptr;
    CancelableDisposable m_cancelable;
    // The row's own children.
    ImageView *m_mailboxIcon;
    QLineEdit *m_mailboxTitle;
    QLabel *m_countLabel;
    Button *m_leftDisclosureButton;
    Button *m_rightDisclosureButton;
    Button *m_optionsButton;
    Button *m_newListButton;
    QString m_title;
    double m_titleInset = defaultTitleInset;
    bool m_renaming = false;
};

} // namespace orvanta

#pragma once

// Choosing in a pane's menus as a user does: the menu opened, the keys moved
// to the item, Return; one activation whatever was selected before.

#include "support/widgets/UserInput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

namespace orvanta::test {

inline void chooseInMenu(QComboBox *menu, int index)
{
    menu->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *list = menu->view();
    int row = list->currentIndex().row();
    while (row < index) {
        QTest::keyClick(list, Qt::Key_Down);
        ++row;
    }
    while (row > index) {
        QTest::keyClick(list, Qt::Key_Up);
        --row;
    }
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
}

inline void chooseInMenu(QComboBox *menu, const QString &title)
{
    chooseInMenu(menu, menu->findText(title, Qt::MatchExactly));
}

} // namespace orvanta::test

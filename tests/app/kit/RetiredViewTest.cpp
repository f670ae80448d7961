// A retired view leaves its window's focus chain: a cell that held the
// focused editor is recycled (reparented) after the editor is gone.
#include "kit/MessageBodyProfile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

using namespace orvanta;

TEST(RetiredView, TheWindowItLeftNoLongerNamesItAsFocused)
{
    QWidget window;
    auto *cell = new QWidget(&window);
    auto *other = new QWidget(&window);
    QPointer<QLineEdit> editor(new QLineEdit(cell));
    window.show();
    editor->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(cell->focusWidget(), editor.data());

    MessageBodyProfile::retire(editor);
    MessageBodyProfile::deleteRetired();
    ASSERT_TRUE(editor.isNull());

    EXPECT_EQ(cell->focusWidget(), nullptr);
    EXPECT_EQ(window.focusWidget(), nullptr);
    // What the table does with a recycled cell.
    cell->setParent(other);
    EXPECT_EQ(cell->parentWidget(), other);
}

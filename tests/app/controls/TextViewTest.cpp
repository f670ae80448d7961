// The text view with insets: where its text starts for uneven insets, a
// lone inset, the border it draws, a drop handler that refuses, and the
// focus callback.
#include "controls/TextView.h"

#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QScrollBar>

namespace orvanta::test {
namespace {

struct FocusRecorder : TextViewDelegate {
    void textViewDidBecomeFirstResponder(TextView *view, bool became) override { calls.push_back({ view, became }); }
    std::vector<std::pair<TextView *, bool>> calls;
};

// The top left of the caret at the start of the text, in the view's own
// coordinates.
QPoint textStart(TextView &view)
{
    QTextCursor start(view.document());
    view.setTextCursor(start);
    return view.viewport()->mapTo(&view, view.cursorRect().topLeft());
}

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(300, 200);
        view.setPlainText(QStringLiteral("Hello"));
        showActive(&view);
    }
    TextView view;
};

TEST_F(TextViewTest, UnevenInsetsPutTheTextAtTheNearSides)
{
    const QPoint plain = textStart(view);
    EXPECT_EQ(plain, QPoint(0, 0));
    view.setContentInsets(10, 20, 0, 4);
    EXPECT_EQ(view.textContainerInset(), QSizeF(12, 5));
    EXPECT_EQ(view.textContainerOffset(), QPointF(8, 5));
    EXPECT_EQ(textStart(view), QPoint(20, 10));
    // The far side keeps its own inset: the text area ends 4 from the
    // view's right edge.
    EXPECT_EQ(view.viewport()->geometry().right() - int(view.textContainerInset().width()), view.width() - 1 - 4);
    // A new text keeps them.
    view.setPlainText(QStringLiteral("Other"));
    EXPECT_EQ(textStart(view), QPoint(20, 10));

    // Even insets move nothing beyond the inset itself.
    view.setContentInsets(6, 6, 6, 6);
    EXPECT_EQ(view.textContainerOffset(), QPointF(0, 0));
    EXPECT_EQ(textStart(view), QPoint(6, 6));
}

TEST_F(TextViewTest, ALoneInsetMovesTheOriginByHalfItsValue)
{
    view.setLeftContentInset(10);
    EXPECT_EQ(view.textContainerInset(), QSizeF(0, 0));
    EXPECT_EQ(textStart(view), QPoint(5, 0));
    view.setTopContentInset(8);
    EXPECT_EQ(textStart(view), QPoint(5, 4));
    EXPECT_EQ(view.leftContentInset(), 10);
    EXPECT_EQ(view.topContentInset(), 8);
}

TEST_F(TextViewTest, ABorderShowsOnlyWithAWidth)
{
    view.setBorderColor(QColor(255, 0, 0));
    QImage shot = view.grab().toImage();
    EXPECT_NE(shot.pixelColor(0, 0), QColor(255, 0, 0));
    view.setBorderWidth(2);
    shot = view.grab().toImage();
    for (const QPoint at : { QPoint(0, 0), QPoint(1, 1), QPoint(view.width() - 1, 50), QPoint(150, view.height() - 2) })
        EXPECT_EQ(shot.pixelColor(at), QColor(255, 0, 0)) << at.x() << "," << at.y();
    EXPECT_NE(shot.pixelColor(3, 50), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(150, 100), QColor(255, 0, 0));
}

TEST_F(TextViewTest, ADropHandlerDecidesEveryDrop)
{
    QMimeData data;
    data.setText(QStringLiteral(" dropped"));
    // As a drag brings it: entering, moving over, then the drop.
    const auto drop = [&] {
        QDragEnterEvent enter(QPoint(100, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(QPoint(100, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &move);
        QDropEvent event(QPointF(100, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
    };
    int asked = 0;
    view.setDragOperation([&](QDropEvent *) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(drop());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Hello"));
    view.setDragOperation([&](QDropEvent *) {
        ++asked;
        return true;
    });
    EXPECT_TRUE(drop());
    EXPECT_EQ(asked, 2);
    // Taken by the handler, not by the view.
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Hello"));
    view.setDragOperation(nullptr);
    EXPECT_TRUE(drop());
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("dropped")));
}

TEST_F(TextViewTest, TakingTheFocusTellsTheDelegate)
{
    FocusRecorder recorder;
    view.setTextViewDelegate(&recorder);
    view.clearFocus();
    view.setFocus();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].first, &view);
    EXPECT_TRUE(recorder.calls[0].second);
    EXPECT_TRUE(view.hasFocus());
}

} // namespace
} // namespace orvanta::test

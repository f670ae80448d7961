/*
 * Offers the emoji of a bundled text resource as a grid of buttons and passes the clicked one to a
 * callback. The grid and preferredSize both work from emoji(), columns and cellSide, so a change
 * to the layout's margins or spacing has to be made in both.
 */
#include "popovers/EmojiViewController.h"

#include <QFile>
#include <QGridLayout>
#include <QToolButton>

namespace orvanta {

EmojiViewController::EmojiViewController(std::function<void(const QString &emoji)> picked, QObject *parent)
    : ViewController(parent)
    , m_picked(std::move(picked))
{
}

QStringList EmojiViewController::emoji()
{
    // Read once, at the first call; if the resource cannot be opened, the list stays empty for the
    // rest of the run.
    static const QStringList list = [] {
        QStringList read;
        QFile file(QStringLiteral(":/app/emoji.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return read;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
                read.append(text);
        }
        return read;
    }();
    return list;
}

QSize EmojiViewController::preferredSize() const
{
    // Rounds up to whole rows: 17 emoji give (17 + 7) / 8 = 3 rows, so 248 by 98 with the 4 px
    // margin on each side.
    const int rows = int((emoji().size() + columns - 1) / columns);
    return { columns * cellSide + 8, rows * cellSide + 8 };
}

QWidget *EmojiViewController::loadView()
{
    auto *root = new QWidget;
    root->setAutoFillBackground(true);
    auto *grid = new QGridLayout(root);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(0);
    const QStringList list = emoji();
    for (int index = 0; index < list.size(); ++index) {
        auto *button = new QToolButton;
        button->setText(list.at(index));
        button->setAutoRaise(true);
        button->setFixedSize(cellSide, cellSide);
        QFont font = button->font();
        font.setPointSize(14);
        button->setFont(font);
        const QString pick = list.at(index);
        QObject::connect(button, &QToolButton::clicked, this, [this, pick] {
            if (m_picked)
                m_picked(pick);
        });
        // Fills row by row: index 10 lands in row 1, column 2.
        grid->addWidget(button, index / columns, index % columns);
    }
    return root;
}

} // namespace orvanta

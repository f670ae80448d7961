/*
 * Holds one pop-over for a prompt, and builds the label, table and button prompts are made of.
 * hold() puts a new pop-over around the content; showOver() and close() then act on the one held
 * and do nothing when there is none. The pop-over is held by a QPointer, so one destroyed
 * elsewhere reads as null instead of dangling. The free functions keep no state and style the
 * widgets they make or are given.
 */
#include "controls/PromptPopover.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/TableView.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include <QApplication>
#include <QLabel>

#include <optional>

namespace orvanta {

QWidget *PromptPopover::mainWindow() const
{
    // Calling an empty std::function throws, so a missing provider is answered with null here.
    return m_mainWindowProvider ? m_mainWindowProvider() : nullptr;
}

PopoverWindowController *PromptPopover::popover()
{
    if (!m_held)
        m_held = new PopoverWindowController(false, false, 2.0, PopoverOwner::parentFor(qApp));
    return m_held;
}

PopoverWindowController *PromptPopover::hold(ViewController *content, Before before)
{
    // Deleting null does nothing, so the first hold() needs no check.
    if (before == Before::deleted)
        delete m_held.data();
    // One still open stays open; one that closed has nothing left to show.
    else if (m_held && !m_held->isShown())
        m_held->deleteLater();
    m_held = new PopoverWindowController(content, false, 0.0, false, PopoverOwner::parentFor(qApp));
    return m_held;
}

void PromptPopover::showOver(QWidget *window, int width, int height)
{
    if (!m_held)
        return;
    m_held->show(window, std::nullopt, width, height);
    if (m_held->window())
        m_held->window()->raise();
}

void PromptPopover::close()
{
    if (m_held)
        m_held->close();
}

QLabel *promptLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Qt would otherwise guess whether the text is rich text; names or messages that hold markup
    // are shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

void setUpCheckRowsTable(TableView *table, const QString &name, int rowHeight, const QString &cellIdentifier,
    int columnWidth, std::function<QWidget *()> cellFactory)
{
    table->setObjectName(name);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setRowHeight(rowHeight);
    // A row height of 30 gives a table 32 high.
    table->setFixedHeight(rowHeight + 2);
    table->addColumn(cellIdentifier, columnWidth);
    table->registerCell(cellIdentifier, std::move(cellFactory));
}

Button *promptDoneButton(const QColor &background, QWidget *parent)
{
    auto *button = new Button(QStringLiteral("Done"), parent);
    button->setObjectName(QStringLiteral("doneButton"));
    button->setFixedSize(160, 36);
    button->setBackgroundColor(background);
    button->setTitleTextColor(ColorPalette::white());
    button->setCornerRadius(3);
    return button;
}

} // namespace orvanta

#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace orvanta {

class Button;
class PopoverWindowController;
class TableView;
class ViewController;

// What a prompt over the main window keeps between its showings: how it
// finds the main window, what its dismissal hands over to (the shell installs
// both) and the pop-over it is shown in. Each prompt keeps one. Main thread
// only.
class PromptPopover {
public:
    void setMainWindowProvider(std::function<QWidget *()> provider) { m_mainWindowProvider = std::move(provider); }
    void setOnboardingOpener(std::function<void()> opener) { m_onboardingOpener = std::move(opener); }
    // Null without a provider, or when it has no window.
    QWidget *mainWindow() const;
    const std::function<void()> &onboardingOpener() const { return m_onboardingOpener; }

    // The pop-over held; an empty one is made for the asking when none is.
    PopoverWindowController *popover();
    // What becomes of the pop-over held before when a new one is held.
    enum class Before { deleted, keptWhileShown };
    // A new pop-over around the content (taken over), left open by clicks
    // outside, held in place of the one before.
    PopoverWindowController *hold(ViewController *content, Before before);
    // Shows the pop-over held centred over the window, raised.
    void showOver(QWidget *window, int width, int height);
    // Closes the pop-over held, if any.
    void close();

private:
    std::function<QWidget *()> m_mainWindowProvider;
    std::function<void()> m_onboardingOpener;
    QPointer<PopoverWindowController> m_held;
};

// A prompt's centred, word-wrapped line of plain text.
QLabel *promptLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent);

// A prompt's table of check rows, without frame or scroll bars: one column of
// cells the factory makes, tall enough for one row and its border.
void setUpCheckRowsTable(TableView *table, const QString &name, int rowHeight, const QString &cellIdentifier,
    int columnWidth, std::function<QWidget *()> cellFactory);

// A prompt's Done button, white on the colour.
Button *promptDoneButton(const QColor &background, QWidget *parent);

} // namespace orvanta

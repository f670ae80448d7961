#pragma once

#include "kit/ViewController.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace orvanta {

class Button;
class PopoverWindowController;

// The application's confirmation card: title, description, an optional
// picture and an optional action button, centred over the current window and
// closed 5 seconds after it was last shown. One shared instance serves every
// card.
class PopUpController : public ViewController {
public:
    static PopUpController &sharedInstance();
    // Where cards go: the window the shell calls current, or null. The shell
    // sets it; until then no card is shown.
    static void setCurrentWindow(std::function<QWidget *()> currentWindow);

    static constexpr double showDuration = 5.0;
    static constexpr int width = 440;
    static constexpr int height = 250;

    // Fills the card and shows it in the current window; nothing is shown
    // (and no close is scheduled) without one. The button appears only with
    // both a title and an action; pressing it runs the action and leaves the
    // card open.
    void show(const QString &title, const QString &description, const std::optional<QImage> &image = std::nullopt,
        const std::optional<QString> &buttonTitle = std::nullopt, std::function<void()> buttonAction = {});
    void close();

    PopoverWindowController *popover() const { return m_popover; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *imageView() const { return m_image; }
    Button *button() const { return m_button; }

protected:
    QWidget *loadView() override;

private:
    void buttonPressed();

    PopoverWindowController *m_popover = nullptr;
    std::function<void()> m_action;
    quint64 m_showGeneration = 0;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_image = nullptr;
    Button *m_button = nullptr;
};

} // namespace orvanta

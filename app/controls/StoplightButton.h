#pragma once

#include "controls/Button.h"

#include "Observables/CompositeDisposable.h"

#include <QPixmap>

#include <optional>

namespace orvanta {

enum class StoplightButtonOption { close, minimize, fullscreen };

// One of the three window buttons: a coloured disc with a darker rim.
class StoplightButton : public Button {
public:
    explicit StoplightButton(QWidget *parent = nullptr);

    std::optional<StoplightButtonOption> option() const { return m_option; }
    // Sets the disc's colours; none leaves the colours as they are.
    void setOption(std::optional<StoplightButtonOption> option);

    // Our glyphs, by the names the window buttons use: "StoplightCloseIcon",
    // "StoplightMinimizeIcon", "StoplightFullscreenIcon", "StoplightZoomIcon".
    static QPixmap glyph(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<StoplightButtonOption> m_option;
};

// The close, minimise and full-screen buttons drawn in the main window's
// content. They act on the window the group sits in (nothing while the group
// is a window of its own); with Alt held, full screen instead zooms that
// window to the primary screen's available area and, pressed again, puts back
// the frame it had ("oldFrame"). Glyphs show while the pointer is over the
// group; the group hides while the main window is in full screen.
class StoplightButtonView : public QWidget {
public:
    explicit StoplightButtonView(QWidget *parent = nullptr);
    ~StoplightButtonView() override;

    StoplightButton *closeButton() const { return m_close; }
    StoplightButton *minimizeButton() const { return m_minimize; }
    StoplightButton *fullScreenButton() const { return m_fullScreen; }

    void closeButtonPressed();
    void minimizeButtonPressed();
    void fullScreenButtonPressed();
    // For a group the window itself shows and hides: it stops following the
    // full-screen events.
    void ignoreFullScreenEvents() { m_forever.dispose(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CompositeDisposable m_forever;
    StoplightButton *m_close;
    StoplightButton *m_minimize;
    StoplightButton *m_fullScreen;
};

} // namespace orvanta

#pragma once

#include "kit/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class SegmentedControl;

// Whoever presents the format pop-over and handles its link segment.
class FormatViewControllerDelegate {
public:
    virtual ~FormatViewControllerDelegate() = default;
    virtual void linkWasSelected() = 0;
};

// The format pop-over's content ("FormatViewController", made by that name
// through the controller factory): one momentary control of four image
// segments, bold, italic, underline and link, each tinted blue while its
// format is on and gray while it is off. Bold and italic follow, and switch,
// the focused editor's selected font (toggleBold, toggleItalicize);
// underline and link are read from markupString, the markup around the
// selection that the presenter hands over. Underline goes to the focused
// editor of the main window, else to that of the compose window; link goes
// to the delegate. Main thread only.
class FormatViewController : public ViewController {
public:
    enum Segment { boldSegment = 0, italicSegment = 1, underlineSegment = 2, linkSegment = 3 };
    static constexpr int segmentCount = 4;

    explicit FormatViewController(QObject *parent = nullptr);
    ~FormatViewController() override;

    static QString nibName() { return QStringLiteral("FormatViewController"); }
    // Registers the nib with the controller factory, once.
    static void registerController();

    // The two windows whose focused editor underlines, main first; the shell
    // installs them (a lookup may be empty or answer null: no such window).
    using WindowLookup = std::function<QWidget *()>;
    static void setUnderlineWindows(WindowLookup mainWindow, WindowLookup composeWindow);

    // Held strongly; none: the link segment does nothing.
    const std::shared_ptr<FormatViewControllerDelegate> &delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<FormatViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::optional<QString> &markupString() const { return m_markupString; }
    void setMarkupString(std::optional<QString> markup) { m_markupString = std::move(markup); }

    // Made with the view, its four segments carrying their images.
    SegmentedControl *segmentedControl();

    // Blue "#2980b9" (a new colour each call) for true, the palette's gray
    // for false.
    static QColor imageColorWithSelected(bool selected);

    // Brings the segment images in line with the selection: nothing without
    // a selected font; bold and italic from the font; underline only for a
    // markupString of more than three characters (user-perceived ones), on
    // when it begins with "<u "; link for any markupString, on when it holds
    // both "<a href=" and "</a>".
    void configureState();
    // The focused editor of the main window underlines, else that of the
    // compose window, else nothing happens.
    void underlineSelected();
    // The control's action, for its selected segment: bold and italic are
    // switched and their segment retinted with the result; underline and
    // link leave their segments as they are.
    void segmentedControlValueChanged(SegmentedControl *control);

    void viewDidAppear() override;

protected:
    QWidget *loadView() override;

private:
    // The segment's own image tinted; a segment without one stays without.
    void tint(int segment, bool selected);

    std::shared_ptr<FormatViewControllerDelegate> m_delegate;
    std::optional<QString> m_markupString;
    QPointer<SegmentedControl> m_control;
};

} // namespace orvanta

/*
 * Shows four format buttons and keeps their tints in line with the selection. Each appearance runs
 * configureState, which reads the selected font for bold and italic and the markup string for
 * underline and link. A click goes through segmentedControlValueChanged, which toggles the font,
 * looks for an editor to underline, or calls the delegate. The window lookups used for underlining
 * are shared by all controllers and must be installed before underlining can reach an editor.
 */
#include "popovers/FormatViewController.h"

#include "controls/ColorPalette.h"
#include "controls/FontHelpers.h"
#include "controls/HexColor.h"
#include "kit/ControllerFactory.h"
#include "kit/ImageTint.h"
#include "kit/NamedImage.h"
#include "kit/SegmentedControl.h"

#include <QHBoxLayout>
#include <QTextBoundaryFinder>

namespace orvanta {

namespace {

struct UnderlineWindows {
    FormatViewController::WindowLookup main;
    FormatViewController::WindowLookup compose;
};

UnderlineWindows &underlineWindows()
{
    // Created at first use, so it does not depend on the order in which static objects of other
    // sources are set up.
    static UnderlineWindows windows;
    return windows;
}

QWidget *lookUp(const FormatViewController::WindowLookup &lookup)
{
    // Calling an empty std::function would throw, so an uninstalled lookup answers null like a
    // window that is absent.
    return lookup ? lookup() : nullptr;
}

// For a text of more than three user-perceived characters, whether the
// first three are "<", "u" and a blank (a blank with a combining mark on it
// is another character); none for three or fewer.
std::optional<bool> opensUnderline(const QString &markup)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, markup);
    qsizetype afterThird = 0;
    for (int count = 0; count < 3; ++count) {
        afterThird = graphemes.toNextBoundary();
        if (afterThird < 0)
            return std::nullopt;
    }
    // The third character ends the text, so there are exactly three: "<u " gives none, while "<u
    // s" goes on to the test below.
    if (afterThird >= markup.size())
        return std::nullopt;
    // A boundary at 3 means that each of the three characters is a single UTF-16 unit. "<u>text"
    // has its boundary at 3 too but fails the prefix; a combining mark after the blank moves the
    // boundary to 4 and also gives false.
    return afterThird == 3 && markup.startsWith(QLatin1String("<u "));
}

} // namespace

FormatViewController::FormatViewController(QObject *parent)
    : ViewController(parent)
{
}

FormatViewController::~FormatViewController() = default;

void FormatViewController::registerController()
{
    // The static's initializer runs a single time, so repeated calls do not register the nib
    // again.
    static const bool registered = [] {
        ControllerFactory::registerNib(nibName(), [] { return new FormatViewController; });
        return true;
    }();
    (void)registered;
}

void FormatViewController::setUnderlineWindows(WindowLookup mainWindow, WindowLookup composeWindow)
{
    underlineWindows() = { std::move(mainWindow), std::move(composeWindow) };
}

SegmentedControl *FormatViewController::segmentedControl()
{
    view();
    return m_control;
}

QWidget *FormatViewController::loadView()
{
    auto *root = new QWidget;
    auto *row = new QHBoxLayout(root);
    row->setContentsMargins(6, 6, 6, 6);
    m_control = new SegmentedControl(segmentCount);
    m_control->setObjectName(QStringLiteral("formatSegmentedControl"));
    m_control->setTrackingMode(SegmentedControl::TrackingMode::momentary);
    // The array index is the segment number, so the entries must keep the order of the Segment
    // enum.
    const struct {
        const char *image;
        const char *tip;
    } segments[segmentCount] = {
        { "FormatBoldIcon", "Bold" },
        { "FormatItalicIcon", "Italic" },
        { "FormatUnderlineIcon", "Underline" },
        { "FormatLinkIcon", "Link" },
    };
    for (int segment = 0; segment < segmentCount; ++segment) {
        m_control->setImage(segment, kit::namedImage(QLatin1String(segments[segment].image)));
        m_control->setToolTip(segment, QLatin1String(segments[segment].tip));
    }
    QObject::connect(
        m_control, &SegmentedControl::segmentClicked, this, [this] { segmentedControlValueChanged(m_control); });
    row->addWidget(m_control);
    return root;
}

QColor FormatViewController::imageColorWithSelected(bool selected)
{
    return selected ? colorWithRgba(u"#2980b9") : ColorPalette::gray();
}

void FormatViewController::tint(int segment, bool selected)
{
    SegmentedControl *control = segmentedControl();
    // The image is read back from the control, so each tint starts from the picture the previous
    // one left there.
    const QPixmap image = control->image(segment);
    control->setImage(
        segment, image.isNull() ? QPixmap() : kit::imageWithColor(image, imageColorWithSelected(selected)));
}

void FormatViewController::configureState()
{
    // Without a selected font even the markup is not looked at, and all four segments keep their
    // tints.
    const std::optional<QFont> font = selectedFont();
    if (!font)
        return;
    tint(boldSegment, isBold(*font));
    tint(italicSegment, isItalic(*font));
    if (!m_markupString)
        return;
    // The condition asks whether there is an answer, not whether it is true: short markup leaves
    // the underline tint as it was, while the link below is still updated.
    if (const std::optional<bool> underlined = opensUnderline(*m_markupString))
        tint(underlineSegment, *underlined);
    // Both, anywhere and in either order.
    tint(linkSegment,
        m_markupString->contains(QLatin1String("<a href=")) && m_markupString->contains(QLatin1String("</a>")));
}

void FormatViewController::underlineSelected()
{
    // The main window's editor first, whichever window is in front.
    for (const WindowLookup *lookup : { &underlineWindows().main, &underlineWindows().compose }) {
        // focusWidget gives the window's own focused child even while another window is active.
        // When underline returns false for it, the next window is tried.
        QWidget *window = lookUp(*lookup);
        if (window && orvanta::underline(window->focusWidget()))
            return;
    }
}

void FormatViewController::segmentedControlValueChanged(SegmentedControl *control)
{
    // The click handler passes a QPointer, which is null once the control has been destroyed.
    if (!control)
        return;
    switch (control->selectedSegment()) {
    case boldSegment:
        // The toggle's result is the new state, so the segment is tinted without reading the font
        // again.
        tint(boldSegment, toggleBold());
        break;
    case italicSegment:
        tint(italicSegment, toggleItalicize());
        break;
    case underlineSegment:
        underlineSelected();
        break;
    case linkSegment:
        if (m_delegate)
            m_delegate->linkWasSelected();
        break;
    default:
        break;
    }
}

void FormatViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    configureState();
}

} // namespace orvanta

/*
 * Supplies shared colours, each held in a static local of its own getter. C++ initialises such a
 * static once, at the first call, even when threads race for it, so callers can keep the returned
 * reference. Some getters derive their colour from another getter through withAlpha(); because
 * they call it rather than read a global, the base colour exists whichever of them is used first.
 */
#include "controls/ColorPalette.h"

#include "controls/HexColor.h"

namespace orvanta {

namespace {

// The colour comes by value, so a shared one passed in is left as it was. The alpha runs from 0 to
// 1.
QColor withAlpha(QColor color, float alpha)
{
    // Replaces the alpha; it does not multiply it.
    color.setAlphaF(alpha);
    return color;
}

} // namespace

const QColor &ColorPalette::blue()
{
    static const QColor color = colorWithRgba(u"#53a0fd");
    return color;
}

const QColor &ColorPalette::steelBlue()
{
    static const QColor color = colorWithRgba(u"#74A2C8");
    return color;
}

const QColor &ColorPalette::snow()
{
    static const QColor color = colorWithRgba(u"#fcfcfc");
    return color;
}

const QColor &ColorPalette::lightGray()
{
    static const QColor color = colorWithRgba(u"#E9ECEF");
    return color;
}

const QColor &ColorPalette::gray()
{
    static const QColor color = colorWithRgba(u"#7E8F9F");
    return color;
}

const QColor &ColorPalette::red()
{
    static const QColor color = colorWithRgba(u"#E74C3C");
    return color;
}

const QColor &ColorPalette::darkGray()
{
    static const QColor color = colorWithRgba(u"#4A4A4A");
    return color;
}

const QColor &ColorPalette::navy()
{
    static const QColor color = colorWithRgba(u"#242f44");
    return color;
}

const QColor &ColorPalette::slate()
{
    static const QColor color = colorWithRgba(u"#434f68");
    return color;
}

// Follows slate(): a new hex value there changes this colour too, and only the 0.5 is its own.
const QColor &ColorPalette::translucentSlate()
{
    static const QColor color = withAlpha(slate(), 0.5f);
    return color;
}

const QColor &ColorPalette::offWhite()
{
    static const QColor color = colorWithRgba(u"#FAFAFA");
    return color;
}

const QColor &ColorPalette::translucentOffWhite()
{
    static const QColor color = withAlpha(offWhite(), 0.5f);
    return color;
}

const QColor &ColorPalette::white()
{
    static const QColor color = colorWithRgba(u"#ffffff");
    return color;
}

const QColor &ColorPalette::paleGray()
{
    static const QColor color = colorWithRgba(u"#eeeeee");
    return color;
}

const QColor &ColorPalette::mist()
{
    static const QColor color = withAlpha(colorWithRgba(u"#E6ECED"), 0.8f);
    return color;
}

// The 0.4 takes the place of the 0.8 in mist(); the result is not 0.8 x 0.4 = 0.32.
const QColor &ColorPalette::translucentMist()
{
    static const QColor color = withAlpha(mist(), 0.4f);
    return color;
}

// Takes its red, green and blue from the accent colour, so it shifts with blue().
const QColor &ColorPalette::blueTint()
{
    static const QColor color = withAlpha(blue(), 0.08f);
    return color;
}

// Qt::transparent is black with alpha 0, so raising the alpha of a copy gives black, not white.
const QColor &ColorPalette::clear()
{
    static const QColor color = QColor(Qt::transparent);
    return color;
}

// Equal in value to white() but a separate object: editing one leaves the other as it is. The same
// goes for plainWhite() and attachmentWhite().
const QColor &ColorPalette::messageWhite()
{
    static const QColor color = colorWithRgba(u"#ffffff");
    return color;
}

const QColor &ColorPalette::whiteSmoke()
{
    static const QColor color = colorWithRgba(u"#f4f4f4");
    return color;
}

const QColor &ColorPalette::plainWhite()
{
    static const QColor color = colorWithRgba(u"#ffffff");
    return color;
}

const QColor &ColorPalette::silver()
{
    static const QColor color = withAlpha(colorWithRgba(u"#B9BCC0"), 0.7f);
    return color;
}

const QColor &ColorPalette::attachmentWhite()
{
    static const QColor color = colorWithRgba(u"#ffffff");
    return color;
}

// Repeats the hex value of paleGray() instead of calling it, so a change there does not reach this
// colour.
const QColor &ColorPalette::faintGray()
{
    static const QColor color = withAlpha(colorWithRgba(u"#eeeeee"), 0.1f);
    return color;
}

const QColor &ColorPalette::turquoise()
{
    static const QColor color = colorWithRgba(u"#47DFF5");
    return color;
}

const QColor &ColorPalette::magenta()
{
    static const QColor color = colorWithRgba(u"#D347AE");
    return color;
}

const QColor &ColorPalette::orange()
{
    static const QColor color = colorWithRgba(u"#FFA057");
    return color;
}

const QColor &ColorPalette::mint()
{
    static const QColor color = colorWithRgba(u"#87ECBB");
    return color;
}

const QColor &ColorPalette::coral()
{
    static const QColor color = colorWithRgba(u"#FF7383");
    return color;
}

// Holds the same value as turquoise(), written out separately; changing both means editing both.
const QColor &ColorPalette::aqua()
{
    static const QColor color = colorWithRgba(u"#47DFF5");
    return color;
}

const QColor &ColorPalette::skyBlue()
{
    static const QColor color = colorWithRgba(u"#46B8F1");
    return color;
}

const QColor &ColorPalette::yellow()
{
    static const QColor color = colorWithRgba(u"#FFDF32");
    return color;
}

const QColor &ColorPalette::oceanBlue()
{
    static const QColor color = colorWithRgba(u"#1097dd");
    return color;
}

// One step above skyBlue() in red and in blue (#47B8F2 against #46B8F1), so the two are easily
// mistaken for each other.
const QColor &ColorPalette::lightBlue()
{
    static const QColor color = colorWithRgba(u"#47B8F2");
    return color;
}

const QColor &ColorPalette::pink()
{
    static const QColor color = colorWithRgba(u"#F64B81");
    return color;
}

// The opaque base has no getter of its own, as with mist() and silver().
const QColor &ColorPalette::paleCyan()
{
    static const QColor color = withAlpha(colorWithRgba(u"#D9EFF5"), 0.5f);
    return color;
}

} // namespace orvanta

/*
 * Holds a fixed table from font name to CSS font-family list and hands out a reference to it.
 * Apart from "Default", every value starts with the font its key names, in single quotes when the
 * name has a space, and continues with substitutes in order of preference. CSS takes the first
 * family that is available, so the order inside a value matters.
 */
#include "SupportingFiles/WebSafeFonts.h"

namespace orvanta {

// QMap orders entries by key, so the grouping in the source has no effect on iteration: "Andale
// Mono" comes out first although it is written after "Trebuchet MS". Lookup is exact and
// case-sensitive, so "arial" finds nothing. A key written twice would keep only its last value.
// Where a value is split over two source lines the pieces join with nothing between them, so the
// space must stand inside a piece, as in "'Bitstream Vera " before "Sans Bold'". An edited value
// no longer equals the copies already stored.
const QMap<QString, QString> &WebSafeFonts()
{
    // The "Impact" list ends in "sans serif" and the "Consolas" list spells
    // "monaco": stored compose fonts hold these texts as they are.
    static const QMap<QString, QString> fonts = {
        { "Arial", "Arial, 'Helvetica Neue', Helvetica, sans-serif" },
        { "Arial Black", "'Arial Black', 'Arial Bold', Gadget, sans-serif" },
        { "Arial Rounded MT Bold", "'Arial Rounded MT Bold', 'Helvetica Rounded', Arial, sans-serif" },
        { "Calibri", "Calibri, Candara, Segoe, 'Segoe UI', Optima, Arial, sans-serif" },
        { "Candara", "Candara, Calibri, Segoe, 'Segoe UI', Optima, Arial, sans-serif" },
        { "Century Gothic", "'Century Gothic', CenturyGothic, AppleGothic, sans-serif" },
        { "Franklin Gothic Medium",
            "'Franklin Gothic Medium', 'Franklin Gothic', 'ITC Franklin Gothic', Arial, sans-serif" },
        { "Futura", "Futura, 'Trebuchet MS', Arial, sans-serif" },
        { "Geneva", "Geneva, Tahoma, Verdana, sans-serif" },
        { "Gill Sans", "'Gill Sans', 'Gill Sans MT', Calibri, sans-serif" },
        { "Helvetica", "Helvetica, Arial, sans-serif" },
        { "Impact",
            "Impact, Haettenschweiler, 'Franklin Gothic Bold', Charcoal, 'Helvetica Inserat', 'Bitstream Vera "
            "Sans Bold', 'Arial Black', sans serif" },
        { "Lucida Grande", "'Lucida Grande', 'Lucida Sans Unicode', 'Lucida Sans', Geneva, Verdana, sans-serif" },
        { "Optima", "Optima, Segoe, 'Segoe UI', Candara, Calibri, Arial, sans-serif" },
        { "Segoe UI", "'Segoe UI', Frutiger, 'Frutiger Linotype', 'Dejavu Sans', 'Helvetica Neue', Arial, sans-serif" },
        { "Tahoma", "Tahoma, Verdana, Segoe, sans-serif" },
        { "Trebuchet MS", "'Trebuchet MS', 'Lucida Grande', 'Lucida Sans Unicode', 'Lucida Sans', Tahoma, sans-serif" },
        { "Andale Mono", "'Andale Mono', AndaleMono, monospace" },
        { "Big Caslon", "'Big Caslon', 'Book Antiqua', 'Palatino Linotype', Georgia, serif" },
        { "Book Antiqua", "'Book Antiqua', Palatino, 'Palatino Linotype', 'Palatino LT STD', Georgia, serif" },
        { "Calisto MT",
            "'Calisto MT', 'Bookman Old Style', Bookman, 'Goudy Old Style', Garamond, 'Hoefler Text', "
            "'Bitstream Charter', Georgia, serif" },
        { "Cambria", "Cambria, Georgia, serif" },
        { "Default", "\\" },
        { "Didot", "Didot, 'Didot LT STD', 'Hoefler Text', Garamond, 'Times New Roman', serif" },
        { "Garamond", "Garamond, Baskerville, 'Baskerville Old Face', 'Hoefler Text', 'Times New Roman', serif" },
        { "Georgia", "Georgia, Times, 'Times New Roman', serif" },
        { "Goudy Old Style", "'Goudy Old Style', Garamond, 'Big Caslon', 'Times New Roman', serif" },
        { "Hoefler Text", "'Hoefler Text', 'Baskerville old face', Garamond, 'Times New Roman', serif" },
        { "Lucida Bright", "'Lucida Bright', Georgia, serif" },
        { "Palatino", "Palatino, 'Palatino Linotype', 'Palatino LT STD', 'Book Antiqua', Georgia, serif" },
        { "Perpetua",
            "Perpetua, Baskerville, 'Big Caslon', 'Palatino Linotype', Palatino, 'URW Palladio L', "
            "'Nimbus Roman No9 L', serif" },
        { "Rockwell", "Rockwell, 'Courier Bold', Courier, Georgia, Times, 'Times New Roman', serif" },
        { "Times New Roman", "'Times New Roman', Times, Baskerville, Georgia, serif" },
        { "Consolas", "Consolas, monaco, monospace" },
        { "Courier New", "'Courier New', Courier, 'Lucida Sans Typewriter', 'Lucida Typewriter', monospace" },
        { "Lucida Console",
            "'Lucida Console', 'Lucida Sans Typewriter', Monaco, 'Bitstream Vera Sans Mono', monospace" },
        { "Lucida Sans Typewriter",
            "'Lucida Sans Typewriter', 'Lucida Console', Monaco, 'Bitstream Vera Sans Mono', monospace" },
        { "Monaco", "Monaco, Consolas, 'Lucida Console', monospace" },
        { "Copperplate", "Copperplate, 'Copperplate Gothic Light', fantasy" },
        { "Papyrus", "Papyrus, fantasy" },
        { "Brush Script MT", "'Brush Script MT', cursive" },
        { "Verdana", "Verdana, Geneva, sans-serif" },
    };
    // The reference leads to the single static map, so it stays valid until the program's statics
    // are destroyed and callers need not copy the table. As the map is const and never changed
    // after it is built, several threads can read it at once without a lock.
    return fonts;
}

} // namespace orvanta

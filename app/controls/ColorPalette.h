#pragma once

#include <QColor>

namespace orvanta {

// The application's named theme colours. Each is made on its first read and
// shared, unchanged, for the life of the process; any thread may read them.
// Entries of equal value stay distinct: each belongs to its own screens.
class ColorPalette {
public:
    ColorPalette() = delete;

    static const QColor &blue(); // the main accent colour
    static const QColor &steelBlue();
    static const QColor &snow();
    static const QColor &lightGray(); // the split view's divider
    static const QColor &gray();
    static const QColor &red();
    static const QColor &darkGray();
    static const QColor &navy(); // the left sidebar
    static const QColor &slate(); // the left sidebar and the contacts menu
    static const QColor &translucentSlate();
    static const QColor &offWhite();
    static const QColor &translucentOffWhite();
    static const QColor &white();
    static const QColor &paleGray();
    static const QColor &mist(); // selected table rows
    static const QColor &translucentMist(); // table rows under the pointer
    static const QColor &blueTint();
    static const QColor &clear();
    static const QColor &messageWhite(); // message cells
    static const QColor &whiteSmoke();
    static const QColor &plainWhite();
    static const QColor &silver(); // thread action buttons
    static const QColor &attachmentWhite(); // attachment tiles
    static const QColor &faintGray(); // attachment tiles
    static const QColor &turquoise(); // the inbox action
    static const QColor &magenta(); // the list action and lists
    static const QColor &orange(); // the read-later action
    static const QColor &mint(); // the archive action
    static const QColor &coral(); // the delete, unsubscribe and spam actions
    static const QColor &aqua(); // the compose action
    static const QColor &skyBlue(); // the mark-as-unread action
    static const QColor &yellow(); // the star action
    static const QColor &oceanBlue();
    static const QColor &lightBlue();
    static const QColor &pink();
    static const QColor &paleCyan(); // contact notes
};

} // namespace orvanta

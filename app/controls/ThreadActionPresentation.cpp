#include "controls/ThreadActionPresentation.h"

#include "controls/ColorPalette.h"
#include "kit/NamedImage.h"

#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"

namespace orvanta {

QString ThreadActionPresentation::iconName(ThreadAction action, bool dark)
{
    switch (action) {
    case ThreadAction::compose:
        return QStringLiteral("ComposeIcon");
    case ThreadAction::inbox:
        return dark ? QStringLiteral("InboxIconDark") : QStringLiteral("InboxIcon");
    case ThreadAction::list:
        return dark ? QStringLiteral("ListIconDark") : QStringLiteral("ListIcon");
    case ThreadAction::readLater:
        return dark ? QStringLiteral("ClockIconDark") : QStringLiteral("ClockIcon");
    case ThreadAction::archive:
        return dark ? QStringLiteral("ArchiveIconDark") : QStringLiteral("ArchiveIcon");
    case ThreadAction::delete_:
        return dark ? QStringLiteral("TrashIconDark") : QStringLiteral("TrashIcon");
    case ThreadAction::unsubscribe:
        return QStringLiteral("UnsubscribeIcon");
    case ThreadAction::markAsUnread:
        return QStringLiteral("MarkUnreadIcon");
    case ThreadAction::star:
        return dark ? QStringLiteral("StarIconDark") : QStringLiteral("StarIconWhite");
    case ThreadAction::markAsSpam:
    case ThreadAction::none:
        return {};
    }
    return {};
}

QString ThreadActionPresentation::whiteIconName(ThreadAction action)
{
    if (action == ThreadAction::markAsUnread)
        return QStringLiteral("UnreadIcon-White-15");
    return iconName(action, false);
}

QPixmap ThreadActionPresentation::icon(ThreadAction action, bool dark)
{
    return kit::namedImage(iconName(action, dark));
}

QPixmap ThreadActionPresentation::whiteIcon(ThreadAction action)
{
    return kit::namedImage(whiteIconName(action));
}

QColor ThreadActionPresentation::color(ThreadAction action)
{
    switch (action) {
    case ThreadAction::compose:
        return ColorPalette::aqua();
    case ThreadAction::inbox:
        return ColorPalette::turquoise();
    case ThreadAction::list:
        return ColorPalette::magenta();
    case ThreadAction::readLater:
        return ColorPalette::orange();
    case ThreadAction::archive:
        return ColorPalette::mint();
    case ThreadAction::delete_:
    case ThreadAction::unsubscribe:
    case ThreadAction::markAsSpam:
        return ColorPalette::coral();
    case ThreadAction::markAsUnread:
        return ColorPalette::skyBlue();
    case ThreadAction::star:
        return ColorPalette::yellow();
    case ThreadAction::none:
        return ColorPalette::plainWhite();
    }
    return ColorPalette::plainWhite();
}

void ThreadActionPresentation::perform(MailDispatcher &dispatcher, ThreadAction action, const Thread &thread,
    const std::optional<QDateTime> &date, const std::shared_ptr<List> &list)
{
    // A thread without an account moves in the boxes of no particular one,
    // never in an account named "".
    const std::optional<QString> account
        = thread.accountId.isEmpty() ? std::nullopt : std::optional<QString>(thread.accountId);
    switch (action) {
    case ThreadAction::inbox:
        dispatcher.handleMove(thread, MailBox(MailBox::Kind::inbox, account));
        return;
    case ThreadAction::list:
        if (list)
            dispatcher.handleMove(thread, MailBox::list(list, account));
        return;
    case ThreadAction::readLater:
        if (date && date->isValid())
            dispatcher.handleLater(thread, *date);
        return;
    case ThreadAction::archive:
        dispatcher.handleMove(thread, MailBox(MailBox::Kind::archive, account));
        return;
    case ThreadAction::delete_:
        dispatcher.handleMove(thread, MailBox(MailBox::Kind::trash, account));
        return;
    case ThreadAction::markAsSpam:
        dispatcher.handleMove(thread, MailBox(MailBox::Kind::spam, account));
        return;
    case ThreadAction::compose:
    case ThreadAction::unsubscribe:
    case ThreadAction::markAsUnread:
    case ThreadAction::star:
    case ThreadAction::none:
        return;
    }
}

} // namespace orvanta

#pragma once

#include "IMAP/MailProviderType.h"

#include <QPixmap>
#include <QString>

// The images of the account screens, drawn here: the providers' badges (a
// rounded tile with the provider's name) and the chooser's glyphs.
namespace orvanta::signin {

// "iCloudLogo", "YahooLogo", "FastMailLogo-180", "OrvantaLogotype"; a null
// pixmap for any other name.
QPixmap imageNamed(const QString &name);
// The chooser's mark of a provider: its initial on a disc of its colour.
QPixmap providerGlyph(MailProviderType provider, int size);

} // namespace orvanta::signin

#pragma once

namespace orvanta {

// The sections of the left sidebar's footer, in the order shown.
enum class LSBFooterItem { mail, apps, contacts, options };

} // namespace orvanta

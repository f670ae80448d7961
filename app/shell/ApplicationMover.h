#pragma once

namespace orvanta {

// Stands where the offer to move the program into the applications folder
// would be: packages install it where it belongs, so the call is only
// counted (and a debug line written).
class ApplicationMover {
public:
    static void moveToApplicationsFolderIfNecessary();
    static int calls();
};

} // namespace orvanta

#pragma once

namespace orvanta {

// Registers the sign-in screens with the controller factory under their
// "Main" identifiers; once per process, safe to call again.
void registerSignInControllers();

} // namespace orvanta

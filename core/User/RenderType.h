#pragma once

namespace orvanta {

// The two forms of an account's signature, which differ only in the "src" of
// its marked pictures: the image id for the service, the path of the
// downloaded file for this device's web views.
enum class RenderType { api, client };

} // namespace orvanta

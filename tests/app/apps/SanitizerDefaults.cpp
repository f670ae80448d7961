// The web engine frees some of its own objects through a pointer of another
// size, inside the engine's library; AddressSanitizer's sized-delete check
// would stop the onboarding pop-over's tests, whose video is a web view.
// Every other check stays on, and other test programs keep this one too.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

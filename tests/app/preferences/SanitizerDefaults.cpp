// The web engine frees some of its own objects through a pointer of another
// size, inside the engine's library; AddressSanitizer's sized-delete check
// would stop every test of this program that shows a message body. Every
// other check stays on.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

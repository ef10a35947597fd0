// A sanitizer build of the game carries the leak check's suppressions of a program that uses
// a display, so that one played by hand ends with the game's own status.
#include "platform/DisplayLeaks.h"

#if defined(__SANITIZE_ADDRESS__)
#define ARCBOLT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARCBOLT_LEAK_CHECK 1
#endif
#endif

#ifdef ARCBOLT_LEAK_CHECK
extern "C" __attribute__((used, visibility("default"))) const char*
__lsan_default_suppressions() {
    return Platform::kDisplayLeakSuppressions;
}
#endif

// What the leak check of a sanitizer build leaves out in a program that starts SDL's video:
// every leak whose allocation stack passes through the system's D-Bus library, which keeps a
// block that SDL's X11 start-up makes it allocate and that nothing of ours can free.
#pragma once

namespace Platform {

inline constexpr char kDisplayLeakSuppressions[] = "leak:libdbus-1.so\n";

} // namespace Platform

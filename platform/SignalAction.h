// Signal dispositions the program takes over only where nobody else set one.
#pragma once

namespace Platform {

// Gives sig the handler (or SIG_IGN) when it has its default action: true when it did.
bool SetIfDefault(int sig, void (*handler)(int));

} // namespace Platform

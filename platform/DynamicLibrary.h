// Dynamic libraries (dlopen) and the program's own path.
#pragma once

#include <string>

using HMODULE = void*;
using FARPROC = void*;

// Loads a library by path; null on failure (GetLastLibraryError tells why).
HMODULE LoadLibraryA(const std::string& path);
FARPROC GetProcAddress(HMODULE module, const char* name);
// True when the library was released.
bool FreeLibrary(HMODULE module);
std::string GetLastLibraryError();

namespace Platform {

// The full path of the running executable.
std::string GetModuleFileName();
// The folder of the running executable, with a trailing '/'.
std::string GetModuleDirectory();
// Where a plug-in named like "name.dll" lives: "name.so" in the executable's folder. Only
// the file-name part of the request counts, so nothing loads from anywhere else.
std::string ResolvePlugInPath(const std::string& name);

} // namespace Platform

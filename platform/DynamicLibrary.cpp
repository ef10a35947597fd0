/*
 * Gives dlopen and dlsym Windows-style names and keeps the last loader error under a lock for
 * GetLastLibraryError. Plug-ins are placed beside the executable, whose path is read from
 * /proc/self/exe.
 */
#include "platform/DynamicLibrary.h"

#include "platform/FileSystem.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {
std::mutex g_errorLock;
std::string g_lastError;

void KeepError() {
    const char* e = dlerror();
    std::lock_guard guard(g_errorLock);
    // dlerror clears its message once read, so the message is saved at once; a null answer stores
    // an empty text.
    g_lastError = e ? e : "";
}
} // namespace

HMODULE LoadLibraryA(const std::string& path) {
    HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) KeepError();
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

bool FreeLibrary(HMODULE module) {
    if (!module) return false;
    if (dlclose(module) == 0) return true;
    KeepError();
    return false;
}

std::string GetLastLibraryError() {
    std::lock_guard guard(g_errorLock);
    return g_lastError;
}

namespace Platform {

std::string GetModuleFileName() {
    std::vector<char> buf(4096);
    // readlink does not end the text with a NUL, so the length it answers builds the string; a
    // failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

std::string GetModuleDirectory() {
    std::string path = GetModuleFileName();
    // With no '/' present, rfind gives npos and npos + 1 wraps to 0, so the folder is empty.
    return path.substr(0, path.rfind('/') + 1);
}

std::string ResolvePlugInPath(const std::string& name) {
    // The file-name part, after the last '/' or '\' (a Shift-JIS trail byte may equal '\').
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (IsSjisLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') start = i + 1;
    }
    std::string file = name.substr(start);
    std::string lower = file;
    LowerAscii(lower);
    // The suffix matches in any case, so "Name.DLL" becomes "Name.so"; a name that is only ".dll"
    // is left as it is.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0)
        file = file.substr(0, file.size() - 4) + ".so";
    return GetModuleDirectory() + file;
}

} // namespace Platform

#include "platform/MessageBox.h"

#include "platform/DebugOutput.h"
#include "platform/SdlSupport.h"

#include <SDL.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

// Set on a thread while it shows a box: SDL shows its X11 box in a process it forks there and
// waits for, and that process must not outlive the program, however the program ends.
thread_local bool t_showingBox = false;
std::atomic<pid_t> g_boxParent{0};

void OnForkedChild() {
    if (!t_showingBox) return;
    // Only system calls here: the child of a process with several threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_boxParent.load()) _exit(1);
}

void WatchForkedBoxes() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(nullptr, nullptr, &OnForkedChild); });
}

class CSdlMessageBox : public IMessageBox {
public:
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        std::string utf8Text = ConvertCp932ToUtf8(text);
        std::string utf8Caption = ConvertCp932ToUtf8(caption);
        bool okCancel = (type & 0xF) == MB_OKCANCEL;
        if (const char* answer = std::getenv("ARCBOLT_MESSAGEBOX_ANSWER")) {
            int id = std::strcmp(answer, "ok") == 0 ? IDOK : IDCANCEL;
            if (!okCancel) id = IDOK;
            std::fprintf(stderr, "message box \"%s\": %s\n", utf8Text.c_str(),
                         id == IDOK ? "OK" : "Cancel");
            return id;
        }
        SDL_MessageBoxButtonData buttons[2] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        std::uint32_t id = GetWindowSdlId(owner);
        data.window = id ? SDL_GetWindowFromID(id) : nullptr;
        data.title = utf8Caption.c_str();
        data.message = utf8Text.c_str();
        data.numbuttons = okCancel ? 2 : 1;
        data.buttons = buttons;
        if (!okCancel) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        PrepareSdl();
        WatchForkedBoxes();
        g_boxParent.store(getpid());
        int pressed = -1;
        t_showingBox = true;
        const int shown = SDL_ShowMessageBox(&data, &pressed);
        t_showingBox = false;
        if (shown != 0 || pressed < 0) return okCancel ? IDCANCEL : IDOK;
        return pressed;
    }
};

CSdlMessageBox g_sdlBox;
std::atomic<IMessageBox*> g_box{nullptr};

} // namespace

void SetMessageBox(IMessageBox* box) {
    g_box.store(box);
}

} // namespace Platform

int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Platform::IMessageBox* box = Platform::g_box.load();
    if (!box) box = &Platform::g_sdlBox;
    return box->Show(owner, text, caption, type);
}

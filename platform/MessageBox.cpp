#include "platform/MessageBox.h"

#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/SdlSupport.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
// The forked process tells its parent its id through this pipe; the parent keeps a pidfd of
// it while the box is up, so that an end request can close the box (SDL's wait for it would
// not return otherwise) without ever reaching another process.
int g_idPipe[2] = {-1, -1};
std::mutex g_boxLock;
int g_boxPidfd = -1;
// How long the parent waits for the forked process's id (a failed fork sends none).
constexpr int kIdWaitMs = 2000;

void OnForkedChild() {
    if (!t_showingBox) return;
    // Only system calls here: the child of a process with several threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_boxParent.load()) _exit(1);
    DropEndRequestHandlers();
    const pid_t self = getpid();
    const ssize_t written = write(g_idPipe[1], &self, sizeof self);
    (void)written;
}

void CloseBox(int pidfd) {
    syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

void OnForkedParent() {
    if (!t_showingBox || g_idPipe[0] < 0) return;
    pollfd p{g_idPipe[0], POLLIN, 0};
    pid_t child = 0;
    while (poll(&p, 1, kIdWaitMs) < 0 && errno == EINTR) {
    }
    if (!(p.revents & POLLIN) || read(g_idPipe[0], &child, sizeof child) != sizeof child) return;
    // Not reaped yet (this thread reaps it after the fork returns): the id is surely the box's.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) return;
    std::lock_guard guard(g_boxLock);
    g_boxPidfd = pidfd;
    if (GetEndRequest() != 0) CloseBox(pidfd);
}

void WatchForkedBoxes() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_idPipe, O_CLOEXEC | O_NONBLOCK) != 0) g_idPipe[0] = g_idPipe[1] = -1;
        pthread_atfork(nullptr, &OnForkedParent, &OnForkedChild);
    });
}

// Forgets the box's process once SDL has waited for it; an id the parent did not take in
// time is dropped too.
void ForgetBox() {
    std::lock_guard guard(g_boxLock);
    if (g_boxPidfd >= 0) close(g_boxPidfd);
    g_boxPidfd = -1;
    pid_t stale;
    while (g_idPipe[0] >= 0 && read(g_idPipe[0], &stale, sizeof stale) > 0) {
    }
}

class CSdlMessageBox : public IMessageBox {
public:
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        std::string utf8Text = ConvertCp932ToUtf8(text);
        std::string utf8Caption = ConvertCp932ToUtf8(caption);
        bool okCancel = (type & 0xF) == MB_OKCANCEL;
        // The program is ending: nobody is asked anything.
        if (GetEndRequest() != 0 || IsDisplayLost()) return okCancel ? IDCANCEL : IDOK;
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
        ForgetBox();
        int pressed = -1;
        t_showingBox = true;
        const int shown = SDL_ShowMessageBox(&data, &pressed);
        t_showingBox = false;
        ForgetBox();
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

void CloseShownMessageBoxes() {
    std::lock_guard guard(g_boxLock);
    if (g_boxPidfd >= 0) CloseBox(g_boxPidfd);
}

} // namespace Platform

int MessageBoxA(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Platform::IMessageBox* box = Platform::g_box.load();
    if (!box) box = &Platform::g_sdlBox;
    return box->Show(owner, text, caption, type);
}

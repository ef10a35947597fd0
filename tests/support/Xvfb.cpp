#include "tests/support/Xvfb.h"
#include "support/BuildPaths.h"

#include "platform/DisplayLeaks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

extern char** environ;

// Leak-checker suppressions of the programs that use a display (see lsan-display.supp).
extern "C" const char* __lsan_default_suppressions() {
    return Platform::kDisplayLeakSuppressions;
}

namespace TestSupport {
namespace {

// A test program started with SIGHUP, SIGINT, SIGQUIT and SIGTERM ignored (under nohup, as a
// script's background job) or held back hands that on to every child it forks and program it
// starts, and the program's own handlers, set once a process and never over an ignored signal,
// would leave them so in every later test: a signal a test sends would end nothing. The tests
// start from their default action, let through (set as the program loads: each test program
// that signals a child links these process helpers).
[[maybe_unused]] const bool g_endingSignalsDefault = [] {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        signal(sig, SIG_DFL);
        sigaddset(&ending, sig);
    }
    return sigprocmask(SIG_UNBLOCK, &ending, nullptr) == 0;
}();

long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced) out.push_back(entry);
    }
    // A later entry of the same name wins.
    for (std::size_t i = 0; i < extra.size(); ++i) {
        std::string name = extra[i].substr(0, extra[i].find('='));
        bool later = false;
        for (std::size_t j = i + 1; j < extra.size(); ++j)
            later = later || extra[j].substr(0, extra[j].find('=')) == name;
        if (!later) out.push_back(extra[i]);
    }
    return out;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd) {
    // Everything the child needs is made before the fork: between fork and exec it only
    // makes system calls.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> merged = MergedEnvironment(env);
    for (auto& e : merged) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid < 0 ? -1 : pid;
    // Its own process group, so that the test's terminal signals do not reach it; and it
    // ends with the test, even when the test crashes or is killed, so that no server or
    // program is left running.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (outFd >= 0) {
        dup2(outFd, 1);
        dup2(outFd, 2);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
}

} // namespace

CDisplayEnvironment::CDisplayEnvironment(const CXvfb& server) {
    const std::pair<const char*, std::string> entries[] = {{"DISPLAY", server.Display()},
                                                           {"SDL_VIDEODRIVER", "x11"}};
    for (const auto& [name, value] : entries) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr, old ? old : ""});
        setenv(name, value.c_str(), 1);
    }
}

CDisplayEnvironment::~CDisplayEnvironment() {
    for (const SSaved& saved : m_saved) {
        if (saved.present)
            setenv(saved.name, saved.value.c_str(), 1);
        else
            unsetenv(saved.name);
    }
}

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

bool WaitUntil(const std::function<bool()>& test, int ms, int stepMs) {
    for (long until = NowMs() + ms; NowMs() < until; SleepMs(stepMs))
        if (test()) return true;
    return test();
}

bool HasProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

bool RunShell(const std::string& command, bool quiet) {
    const std::string line = quiet ? "{ " + command + "\n} >/dev/null 2>&1" : command;
    const int status = std::system(line.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

CXvfb::CXvfb(bool resetWhenIdle) {
    if (!HasProgram("Xvfb")) return;
    // A display number from a wide range, away from the low numbers that servers started
    // with -displayfd alone keep reusing (a client could reach one that is just ending).
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 20 && m_pid <= 0; ++attempt) {
        unsigned n = 100 + (static_cast<unsigned>(getpid()) * 31 + counter++ * 97) % 900;
        int fds[2];
        if (pipe(fds) != 0) return;
        // The server writes its display number to this descriptor once it is ready, and
        // (unless asked to) does not reset when its last client leaves (a program starting
        // just then would be refused).
        std::vector<std::string> argv = {"Xvfb",        ":" + std::to_string(n),
                                         "-displayfd",  std::to_string(fds[1]),
                                         "-screen",     "0",
                                         "1024x768x24", "-nolisten",
                                         "tcp",         "-noreset"};
        if (resetWhenIdle) argv.pop_back();
        int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        m_pid = Spawn(argv, {}, devnull);
        close(devnull);
        close(fds[1]);
        std::string number;
        long until = NowMs() + 120000;
        while (m_pid > 0 && NowMs() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break; // the server ended: the number was taken
            if (c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (m_pid > 0 && !number.empty()) {
            m_display = ":" + number;
        } else if (m_pid > 0) {
            KillProcess(m_pid);
            m_pid = -1;
        }
    }
}

CXvfb::~CXvfb() {
    Stop();
}

void CXvfb::Stop() {
    if (m_pid > 0) KillProcess(m_pid);
    m_pid = -1;
}

void CXvfb::Freeze() {
    if (m_pid > 0) kill(m_pid, SIGSTOP);
}

std::vector<std::string> CXvfb::Environment() const {
    // __FILE__ may be relative (ccache's base directory), so name the file from the source root.
    std::string supp = TestSupport::SourceDir() + "/tests/support/lsan-display.supp";
    return {"DISPLAY=" + m_display, "SDL_VIDEODRIVER=x11", "XAUTHORITY=/dev/null",
            "LSAN_OPTIONS=suppressions=" + supp};
}

pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath) {
    int fd = -1;
    if (!outputPath.empty())
        fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = Spawn(argv, env, fd);
    if (fd >= 0) close(fd);
    return pid;
}

void Preload(std::vector<std::string>& env, const std::string& name, const std::string& setting) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.insert(env.end(), {"LD_PRELOAD=" + BinaryDir() + "/tests/" + name + ".so", setting,
                           // A sanitized program takes the preloaded library after its runtime.
                           std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                               ":verify_asan_link_order=0"});
}

bool WaitProcess(pid_t pid, int timeoutMs, int* exitCode) {
    long until = NowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (exitCode)
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0 || NowMs() >= until) return false;
        SleepMs(10);
    }
}

void KillProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitProcess(pid, 2000, nullptr)) {
        kill(pid, SIGKILL);
        // Gone before the caller goes on (a lock it held is free then), however slow its end.
        WaitProcess(pid, 120000, nullptr);
    }
}

std::string RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* exitCode, int timeoutMs) {
    char path[] = "/tmp/arcbolt-cmd-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    pid_t pid = StartProcess(argv, env, path);
    int code = -1;
    if (pid > 0 && !WaitProcess(pid, timeoutMs, &code)) {
        KillProcess(pid);
        code = -1;
    }
    if (exitCode) *exitCode = code;
    std::string out = ReadFileText(path);
    unlink(path);
    return out;
}

} // namespace TestSupport

// A private X server for display tests, and small helpers to run programs against it.
// The server picks a free display number itself and is stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

class CXvfb {
public:
    // resetWhenIdle: the server resets whenever its last client leaves, as xvfb-run's does
    // (it refuses connections for a moment then).
    explicit CXvfb(bool resetWhenIdle = false);
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // Ends the server, as the end of a session does, and waits for it.
    void Stop();
    // Stops the server answering (it is suspended), as a server does while it ends.
    void Freeze();
    // ":N"
    const std::string& Display() const { return m_display; }
    // The environment entries that point SDL and X clients at this server (and give the
    // leak checker of sanitized programs the suppressions of display programs).
    std::vector<std::string> Environment() const;

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Points this process's SDL and X clients at a server for as long as it lives: DISPLAY and
// SDL_VIDEODRIVER=x11 are set, and put back as they were (or removed) when it goes, so a
// later test in the same process does not reach for a server that has stopped.
class CDisplayEnvironment {
public:
    explicit CDisplayEnvironment(const CXvfb& server);
    ~CDisplayEnvironment();
    CDisplayEnvironment(const CDisplayEnvironment&) = delete;
    CDisplayEnvironment& operator=(const CDisplayEnvironment&) = delete;

private:
    struct SSaved {
        const char* name;
        bool present;
        std::string value;
    };
    std::vector<SSaved> m_saved;
};

// Starts a program with the current environment plus the given "NAME=value" entries;
// stdout and stderr go to outputPath when it is not empty. -1 when it could not start. The
// program (like the X server above) is ended when the thread that started it ends, so call
// it from the test's own thread.
pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outputPath = "");
// Adds to env what preloads the test library tests/NAME.so into the program started with it,
// and the library's setting ("NAME=value").
void Preload(std::vector<std::string>& env, const std::string& name, const std::string& setting);
// Waits up to timeoutMs for the process: true with its exit code (128 + signal when
// killed) once it ended.
bool WaitProcess(pid_t pid, int timeoutMs, int* exitCode);
// Kills and reaps a process that is still running.
void KillProcess(pid_t pid);
// Runs a program to its end (at most timeoutMs) and answers its standard output; the exit
// code goes to *exitCode (-1 when it timed out).
std::string RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* exitCode = nullptr, int timeoutMs = 120000);
bool HasProgram(const std::string& name);
// Runs a shell command (its output thrown away when quiet): true when it exits 0.
bool RunShell(const std::string& command, bool quiet = false);
std::string ReadFileText(const std::string& path);
// Sleeps the calling thread.
void SleepMs(int ms);
// Polls test every stepMs until it holds or ms have passed (generous by default, for a loaded
// machine); answers whether it held.
bool WaitUntil(const std::function<bool()>& test, int ms = 120000, int stepMs = 5);

} // namespace TestSupport

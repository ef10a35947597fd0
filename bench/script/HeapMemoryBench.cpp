// What the script heap costs the process in resident memory, each case in a forked child so
// that no earlier case's freed memory is reused: a heap filled with one kind of object up to a
// 64 MiB limit (the growth of VmRSS against the limit), and 10^6 instances with 10^6 small
// arrays made and dropped (the peak growth, and what stays after malloc_trim(0)).
#include "platform/xtal/Environment.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in bytes.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            double kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

// Runs work in a child and answers the two numbers it wrote (NaN when it failed).
template <class Work> void inChild(Work work, double out[2]) {
    out[0] = out[1] = -1;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double r[2] = {-1, -1};
        work(r);
        if (write(fds[1], r, sizeof r) != sizeof r) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], out, 2 * sizeof(double)) != 2 * sizeof(double)) out[0] = out[1] = -1;
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
}

constexpr std::size_t Limit = std::size_t(64) << 20;

const char* const fills[] = {
    "keep: []; n: 0; while(true){ c: n; keep.push_back(fun(){ return c; }); ++n; }",
    "keep: []; while(true){ keep.push_back([1, 2, 3]); }",
    "keep: []; n: 0; while(true){ keep.push_back(\"s\" ~ n); ++n; }",
    "keep: []; while(true){ f: fiber{ yield 1; }; f(); keep.push_back(f); }",
    "class P{ _a: 0; _b: 0; } keep: []; while(true){ keep.push_back(P()); }",
};

// The growth of resident memory while a script fills its heap up to a 64 MiB limit, as a share
// of the limit.
void XtalHeapLimitResident(benchmark::State& state) {
    const char* fill = fills[state.range(0)];
    double r[2];
    for (auto _ : state) {
        inChild(
            [fill](double out[2]) {
                xtal::Environment env;
                env.setMemoryLimit(Limit);
                xtal::Value code = env.compile(fill);
                if (code.isNull()) return;
                const double before = statusBytes("VmRSS:");
                const bool ran = env.run(code);
                out[0] = ran || env.exceptionCode() != "XRE1011"
                             ? -1
                             : (statusBytes("VmRSS:") - before) / double(Limit) * 100;
                out[1] = before / 1e6;
            },
            r);
    }
    state.counters["rss_growth_percent_of_limit"] = r[0];
    state.SetLabel(fill);
}
BENCHMARK(XtalHeapLimitResident)->DenseRange(0, 4)->Iterations(1);

// 10^6 instances and 10^6 small arrays made and dropped: the peak growth of resident memory
// (MB) and what stays after a collection and malloc_trim(0).
void XtalHeapMadeAndDropped(benchmark::State& state) {
    double r[2];
    for (auto _ : state) {
        inChild(
            [](double out[2]) {
                xtal::Environment env;
                xtal::Value code = env.compile(
                    "class P{ _a: 0; _b: 0; } keep: []; for(i: 0; i < 1000000; ++i){ "
                    "keep.push_back(P()); keep.push_back([i]); } keep = null;");
                if (code.isNull()) return;
                const double before = statusBytes("VmRSS:");
                if (!env.run(code)) return;
                env.collect();
                malloc_trim(0);
                out[0] = (statusBytes("VmHWM:") - before) / 1e6;
                out[1] = (statusBytes("VmRSS:") - before) / 1e6;
            },
            r);
    }
    state.counters["peak_MB"] = r[0];
    state.counters["after_trim_MB"] = r[1];
}
BENCHMARK(XtalHeapMadeAndDropped)->Iterations(1);

} // namespace

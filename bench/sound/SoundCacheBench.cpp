// One frame step of the sound-effect cache with many idle effects in its list and one effect
// requested every few steps: the time per step should not follow the idle entries.
#include "engine/sound/NullSound.h"
#include "engine/sound/SoundCache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class CNullFactory : public Tamberlo::ISoundFactory {
public:
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> CreateSound(const std::string&) override {
        return Tamberlo::DTL::CRefPtr<Tamberlo::ISound>(new Tamberlo::CNullSound);
    }
};

void OnFrameWithIdleEntries(benchmark::State& state) {
    const int entries = int(state.range(0));
    char dir[] = "/tmp/arcbolt-se-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string list = std::string(dir) + "/se.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (int id = 1; id <= entries; ++id) out << "se" << id << ".wav, " << id << "\r\n";
    }
    Tamberlo::CSoundCache cache;
    cache.SetSoundFactory(Tamberlo::DTL::CRefPtr<Tamberlo::ISoundFactory>(new CNullFactory));
    cache.LoadListFile(list, true);
    std::remove(list.c_str());
    rmdir(dir);
    for (auto _ : state) {
        cache.Play(1);
        cache.OnFrame();
    }
    state.counters["entries"] = entries;
}
BENCHMARK(OnFrameWithIdleEntries)->Arg(100)->Arg(10000)->Arg(100000);

} // namespace

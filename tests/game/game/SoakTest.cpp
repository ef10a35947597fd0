// The whole game frame run unpaced on the demo tree with random keys, every scene the factory
// makes visited in turn: no crash, no sanitizer report, and the heap flat after warm-up.
// ARCBOLT_SOAK_FRAMES sets the number of frames (3,000 unless set; 100,000 for a long soak),
// ARCBOLT_SOAK_SEED the random seed (1 unless set, so that every run plays the same keys; printed
// on failure).
#include "engine/base/FrameTimer.h"
#include "engine/base/ThreadManager.h"
#include "framework/scenes/SceneFactory.h"
#include "framework/scenes/SceneManager.h"
#include "game/game/GameFrame.h"
#include "platform/ScriptedKeyboard.h"
#include "support/AnsweringBox.h"
#include "support/DemoTreeCopy.h"
#include "support/FrameApp.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using ArcBolt::Game::CGameFrame;
using Tamberlo::DTL::CRefPtr;

namespace {

// Bytes the program holds on the heap (quarantined blocks of the address checker excluded).
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

constexpr int kFramesPerScene = 200;
// Growth of the heap allowed between the end of the first round of scenes and the end of the
// last one: generous, for caches that settle late.
constexpr std::size_t kAllowedGrowth = 16u << 20;

// The keys the game reads: arrows, Z, X, C, Return, Space, Escape (the quit question, always
// answered Cancel here) and F4 (full screen), the last two rarely.
constexpr int kKeys[] = {0xC8, 0xD0, 0xCB, 0xCD, 0x2C, 0x2D, 0x2E, 0x1C, 0x39};
constexpr int kEscape = 0x01, kF4 = 0x3E;

struct SSoak {
    int frames = 0;
    unsigned seed = 0;
    Platform::CScriptedKeyboard* keyboard = nullptr;
    // Written by the app thread; read once done is set.
    std::vector<int> sceneIds;     // the ids the factory makes
    std::vector<std::size_t> heap; // at the end of every round of scenes
    std::vector<int> visited;      // the current scene id a frame after each jump
    std::atomic<int> updates{0};
    std::atomic<bool> done{false};
};

class CSoakFrame : public CGameFrame {
public:
    explicit CSoakFrame(SSoak* soak) : m_soak(soak), m_random(soak->seed) {}

protected:
    void UpdatePass() override {
        const int n = m_soak->updates;
        if (n == 0) Begin();
        if (n >= m_soak->frames) {
            if (!m_soak->done) {
                m_soak->heap.push_back(HeapInUse());
                m_soak->done = true;
            }
            return;
        }
        PressRandomKeys();
        if (n % kFramesPerScene == 0) {
            const std::size_t round = std::size_t(n / kFramesPerScene) % m_soak->sceneIds.size();
            if (round == 0 && n > 0) m_soak->heap.push_back(HeapInUse());
            GetSceneManager()->JumpScene(m_soak->sceneIds[round]);
        }
        CGameFrame::UpdatePass();
        if (n % kFramesPerScene == 0)
            m_soak->visited.push_back(GetSceneManager()->getCurrentSceneId());
        ++m_soak->updates;
    }

private:
    void Begin() {
        GetFrameTimer()->SetFPS(0);
        CRefPtr<Brim::Task::CSceneFactory> factory = CreateSceneFactory();
        for (int id = 1; id <= 5; ++id)
            if (!factory->CreateScene(id).IsNull()) m_soak->sceneIds.push_back(id);
        if (m_soak->sceneIds.empty()) m_soak->frames = 0;
    }
    void PressRandomKeys() {
        std::uniform_int_distribution<int> pick(0, int(std::size(kKeys)) - 1), hold(1, 30),
            chance(0, 999);
        if (chance(m_random) < 300)
            m_soak->keyboard->PressNext(kKeys[pick(m_random)], hold(m_random));
        if (chance(m_random) < 3) m_soak->keyboard->PressNext(kEscape);
        if (chance(m_random) < 1) m_soak->keyboard->PressNext(kF4);
    }

    SSoak* m_soak;
    std::mt19937 m_random;
};

using CSoakApp = TestSupport::CFrameApp<CSoakFrame, SSoak*>;

TEST(Soak, RandomKeysThroughEverySceneKeepTheHeapFlat) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    TestSupport::CDemoTreeCopy tree;
    ASSERT_TRUE(tree.IsValid());

    SSoak soak;
    soak.frames = EnvInt("ARCBOLT_SOAK_FRAMES", 3000);
    soak.seed = unsigned(EnvInt("ARCBOLT_SOAK_SEED", 1));
    SCOPED_TRACE("ARCBOLT_SOAK_SEED=" + std::to_string(soak.seed));
    Platform::CScriptedKeyboard keyboard;
    keyboard.Install();
    soak.keyboard = &keyboard;
    TestSupport::CAnsweringBox box; // answers Cancel to the quit question
    auto* app = new CSoakApp(&soak);
    ASSERT_EQ(Tamberlo::CThreadManager::StartThread(app), 0);
    // Generous: an unpaced frame takes well under a millisecond without sanitizers.
    const bool finished =
        TestSupport::WaitUntil([&] { return soak.done.load(); }, 120000 + 200 * soak.frames, 20);
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    Platform::CScriptedKeyboard::Uninstall();

    ASSERT_TRUE(finished) << soak.updates << " of " << soak.frames << " frames ran";
    ASSERT_FALSE(soak.sceneIds.empty()) << "the factory makes no scene";
    std::string ids;
    for (int id : soak.sceneIds) ids += std::to_string(id) + " ";
    SCOPED_TRACE("scenes made: " + ids);
    for (int id : soak.sceneIds)
        EXPECT_NE(std::find(soak.visited.begin(), soak.visited.end(), id), soak.visited.end())
            << "scene " << id << " never ran";
    // A round of every scene for warm-up, then at least one more to compare with.
    const int rounds = soak.frames / (kFramesPerScene * int(soak.sceneIds.size()));
    if (rounds < 2) GTEST_SKIP() << "too few frames for two rounds of scenes";
    ASSERT_GE(soak.heap.size(), 2u);
    const std::size_t warm = soak.heap.front(), last = soak.heap.back();
    RecordProperty("heap_after_warm_up", std::to_string(warm));
    RecordProperty("heap_at_end", std::to_string(last));
    EXPECT_LE(last, warm + kAllowedGrowth)
        << "the heap grew from " << warm << " to " << last << " bytes after warm-up";
}

} // namespace

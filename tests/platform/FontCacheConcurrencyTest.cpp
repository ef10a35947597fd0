// Screens on several threads share the process-wide font cache.
#include "platform/DrawContext.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FontCacheConcurrency, ThreadsDrawingAndClearingAtOnceGetTheSamePixels) {
    const char text[] = "\x82\xA9\x82\xC8\x8A\xBF\x8E\x9A ABC";
    auto draw = [&](int height) {
        FontRequest request;
        request.faceName = "ＭＳ Ｐゴシック";
        request.height = height;
        CDrawContext dc;
        std::vector<BYTE> bits(200 * 64 * 4);
        dc.SetTarget(bits.data(), 200 * 4, 200, 64, 32);
        dc.SelectFont(CFontCache::GetInstance().CreateFont(request));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(0xFFFFFF);
        dc.TextOut(0, 0, text, sizeof text - 1);
        return bits;
    };
    // Both reference images are drawn on this thread before any other starts, so a later mismatch
    // can only come from threads sharing the cache.
    const std::vector<BYTE> expected16 = draw(16), expected30 = draw(30);
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same int; they are read only after every
    // join.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Thread 0 clears the cache at i = 0, 10, 20 and 30, four times in its 40 rounds,
                // while the other three keep drawing through it.
                if (t == 0 && i % 10 == 0) CFontCache::GetInstance().Clear();
                mismatches[t] += draw(16) != expected16;
                mismatches[t] += draw(30) != expected30;
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

} // namespace

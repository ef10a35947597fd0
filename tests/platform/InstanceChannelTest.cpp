#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

std::string UniqueName(const char* tag) {
    return std::string("?test?") + tag + "?" + std::to_string(getpid());
}

TEST(InstanceChannel, ActivationReachesTheListenerOnce) {
    std::string name = UniqueName("once");
    ASSERT_TRUE(Platform::ListenForActivation(name));
    EXPECT_FALSE(Platform::PollActivation());
    EXPECT_TRUE(Platform::SendActivation(name, 200));
    bool seen = false;
    for (int i = 0; i < 50 && !seen; ++i) seen = Platform::PollActivation();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(Platform::PollActivation());
    Platform::StopListeningForActivation();
}

TEST(InstanceChannel, NoListenerMeansNoActivation) {
    std::string name = UniqueName("nobody");
    EXPECT_FALSE(Platform::SendActivation(name, 50));
    ASSERT_TRUE(Platform::ListenForActivation(name + "-other"));
    EXPECT_FALSE(Platform::SendActivation(name, 50)) << "another name's listener does not answer";
    Platform::StopListeningForActivation();
    EXPECT_FALSE(Platform::PollActivation());
}

} // namespace

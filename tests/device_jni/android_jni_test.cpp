// The game's host bridge behaviour against a real Java VM with the host classes of
// tests/engine/platform_jni. A process can create one VM only, and the engine's JNI test links no
// game, so this one case has a binary of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/android.h"
#include "engine/core/Node.h"
#include "support/JniHostFixture.h"

namespace {

using engine::HostValue;
using testing::IsEmpty;

TEST_F(JniHostBridgeTest, TheBridgeBehaviourCallsTheActivityTheGameRunsIn) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    android& host = root("android").addComponent<android>();

    ASSERT_TRUE(host.jo);
    EXPECT_EQ(android::_instance, &host);
    host.Moregame();
    host.Ys();
    host.yuansheng();
    android::callOnInstance("yuansheng");
    bridge.callVoid(bridge.currentActivity(), "shake", {HostValue(std::int32_t{200})});

    EXPECT_EQ(takeCalls(), u"moregame()\nyinsi()\nyuansheng()\nyuansheng()\nshake(200)");
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace

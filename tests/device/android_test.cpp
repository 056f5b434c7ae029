/*
 * Checks how the android component finds the host's activity, forwards its calls to it and keeps
 * the static _instance. Creating the component asks the current host for the player class and then
 * for the activity, so each test sets up its host before calling bridgeNode(). RecordingHost
 * serves to check the object and arguments of each call, while ProbeHost can withhold the activity
 * and shows the order of steps during creation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/android.h"
#include "engine/core/Node.h"
#include "engine/run/Engine.h"
#include "support/EngineFixture.h"
#include "support/RecordingHost.h"

namespace {

using engine::HostHandle;
using testing::ElementsAre;
using testing::IsEmpty;

// A host that may have no activity, and notes which bridge behaviour was the instance when
// the player class was asked for.
class ProbeHost final : public engine::HostBridge {
public:
    bool hasActivity = true;
    std::vector<const android*> instanceAtLookup;
    std::vector<std::string> calls;

    // Becomes the host for as long as the object lives; as a local of the test body it is gone
    // before the fixture shuts the engine down.
    ProbeHost() { becomeHost(*this); }
    ~ProbeHost() override { stopBeingHost(*this); }

    HostHandle findClass(std::string_view name) override {
        // Noted at the moment of the call, so an instance that is set only afterwards shows up as
        // an older value.
        instanceAtLookup.push_back(android::_instance);
        return name == kPlayerClass ? RecordingHost::kPlayer : HostHandle{};
    }
    HostHandle getStaticObjectField(HostHandle cls, std::string_view field) override {
        // Without an activity the answer is an empty handle, which tests as false in jo.
        return hasActivity && cls == RecordingHost::kPlayer && field == kCurrentActivityField ? RecordingHost::kActivity
                                                                                              : HostHandle{};
    }
    void callVoid(HostHandle, std::string_view method, const std::vector<engine::HostValue>&) override {
        calls.emplace_back(method);
    }
};

class AndroidBridge : public EngineFixture {
protected:
    ~AndroidBridge() override { shutdownEngine(); }
    android& bridgeNode(const std::string& name = "android") { return root(name).addComponent<android>(); }
};

TEST_F(AndroidBridge, TakesTheActivityWhenItsNodeIsCreatedAndCallsItsThreeMethods) {
    RecordingHost host;
    android& a = bridgeNode();
    EXPECT_EQ(a.jc, RecordingHost::kPlayer);
    EXPECT_EQ(a.jo, RecordingHost::kActivity);

    a.Moregame();
    a.Ys();
    a.yuansheng();

    std::vector<std::string> methods;
    for (const RecordingHost::Call& c : host.calls) {
        EXPECT_EQ(c.object, RecordingHost::kActivity);
        EXPECT_THAT(c.args, IsEmpty());
        methods.push_back(c.method);
    }
    EXPECT_THAT(methods, ElementsAre("moregame", "yinsi", "yuansheng"));
}

TEST_F(AndroidBridge, IsTheInstanceBeforeItAsksTheHost) {
    ProbeHost host;
    android& a = bridgeNode();
    // One entry means one lookup, made when _instance already pointed at the new component.
    EXPECT_THAT(host.instanceAtLookup, ElementsAre(&a));
    EXPECT_EQ(android::_instance, &a);
}

TEST_F(AndroidBridge, WithoutAnActivityNothingIsCalled) {
    ProbeHost host;
    host.hasActivity = false;
    android& a = bridgeNode();
    EXPECT_FALSE(a.jo);

    a.Moregame();
    a.Ys();
    a.yuansheng();
    // The static route finds an instance here, but one with an empty jo, so it has to stay silent
    // too.
    android::callOnInstance("yuansheng");

    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(AndroidBridge, TheLastCreatedIsTheInstanceUntilItsNodeIsDestroyed) {
    ProbeHost host;
    android& older = bridgeNode("older");
    android& newer = bridgeNode("newer");
    ASSERT_EQ(android::_instance, &newer);

    // The older one going leaves the newer one in place.
    engine().destroy(older.node());
    frames(1);
    EXPECT_EQ(android::_instance, &newer);
    android::callOnInstance("yuansheng");
    EXPECT_THAT(host.calls, ElementsAre("yuansheng"));

    engine().destroy(newer.node());
    frames(1);
    EXPECT_EQ(android::_instance, nullptr);
    android::callOnInstance("yuansheng");
    // Still the one entry from before: with no instance the call is dropped.
    EXPECT_THAT(host.calls, ElementsAre("yuansheng"));
}

}  // namespace

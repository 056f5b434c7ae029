// The JNI bridge against a real Java VM, started in this process, with the host classes under
// java/ compiled at build time: a player class whose static field holds a recording activity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/JniHostBridge.h"
#include "support/JniHostFixture.h"

namespace {

using engine::HostHandle;
using engine::HostValue;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// Dotted, as Java source writes a class name; the bridge's findClass takes this form, while the
// VM's own messages put slashes in it.
constexpr const char* kActivityClass = "org.bumperisland.test.HostActivity";

// The bridge is given no signature: it has to work one out from the type each HostValue holds.
// takeCalls must hand over only what was recorded since it was last asked, as each case compares
// its own call alone.
TEST_F(JniHostBridgeTest, ArgumentsArriveAsTheJavaTypesOfTheirValues) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    struct Case {
        const char* method;
        std::vector<HostValue> args;
        std::u16string seen;
    };
    // The values would show a lossy conversion: 1 << 40 is 1099511627776, which 32 bits would cut
    // to 0, and 1.5 and 2.25 are exact in binary. The last character is four bytes in UTF-8 but a
    // surrogate pair in Java, a form JNI's modified UTF-8 writes differently, so plain UTF-8 can't
    // simply be passed through.
    const Case cases[] = {
        {"every",
         {true, std::int32_t{-7}, std::int64_t{1} << 40, 1.5f, 2.25, std::string("碰碰车\xF0\x9F\x98\x80")},
         u"every(true,-7,1099511627776,1.5,2.25,碰碰车\U0001F600,5)"},
        // No boolean/int overload: the boxed one is taken.
        {"boxed", {std::int32_t{5}, false}, u"boxed(5,false)"},
    };
    const HostHandle activity = bridge.currentActivity();
    for (const Case& c : cases) {
        bridge.callVoid(activity, c.method, c.args);
        EXPECT_EQ(takeCalls(), c.seen) << c.method;
    }
    // Falling back to the boxed overload is no failure, so the search before it must not leave a
    // line either.
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(JniHostBridgeTest, OneHandlePerClassOrObjectWhateverTheFieldsDeclaredType) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    const HostHandle player = bridge.findClass(engine::HostBridge::kPlayerClass);
    const HostHandle activity = bridge.currentActivity();
    ASSERT_TRUE(player);
    ASSERT_TRUE(activity);
    EXPECT_EQ(bridge.findClass(engine::HostBridge::kPlayerClass), player);
    EXPECT_EQ(bridge.currentActivity(), activity);
    // One reference for the class and one for the activity: the repeated lookups above added none.
    // Count before the lookups below, which bring in further objects.
    EXPECT_EQ(bridge.heldReferences(), 2u);

    // A public static field inherited from a base class is found too; it holds another object.
    const HostHandle inherited = bridge.getStaticObjectField(bridge.findClass(kActivityClass), "inherited");
    EXPECT_TRUE(inherited);
    EXPECT_NE(inherited, activity);
    EXPECT_THAT(log.lines(), IsEmpty());
}

// Each case fails twice in a row and must leave one line, no handle and no pending Java exception.
TEST_F(JniHostBridgeTest, FailuresOfTheHostAreLoggedOnceAndTheGameGoesOn) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    const HostHandle player = bridge.findClass(engine::HostBridge::kPlayerClass);
    const HostHandle activity = bridge.currentActivity();
    struct Case {
        const char* what;
        std::function<HostHandle()> act;  // gives what a lookup found, or nothing for a call
        std::string line;                 // the start of the line: the exception's message is the VM's own
    };
    const std::string playerName = engine::HostBridge::kPlayerClass;
    // The bridge names an object in its messages by the field it was found in, not by its Java
    // class.
    const std::string activityName = playerName + ".currentActivity";
    const Case cases[] = {
        {"missing class", [&] { return bridge.findClass("org.nowhere.Missing"); },
         "host bridge: no class org.nowhere.Missing: java.lang.NoClassDefFoundError: org/nowhere/Missing"},
        {"missing field", [&] { return bridge.getStaticObjectField(player, "noSuchField"); },
         "host bridge: no field " + playerName + ".noSuchField: java.lang.NoSuchFieldException: noSuchField"},
        {"int field", [&] { return bridge.getStaticObjectField(player, "frameCount"); },
         "host bridge: not a static object field: " + playerName + ".frameCount"},
        {"instance field", [&] { return bridge.getStaticObjectField(player, "notStatic"); },
         "host bridge: not a static object field: " + playerName + ".notStatic"},
        {"null field", [&] { return bridge.getStaticObjectField(player, "nobody"); },
         "host bridge: " + playerName + ".nobody is null"},
        {"missing method",
         [&] {
             bridge.callVoid(activity, "nothing", {});
             return HostHandle{};
         },
         "host bridge: no method void nothing()V on " + activityName + ": java.lang.NoSuchMethodError"},
        {"wrong argument type",
         [&] {
             // Text made of digits is not turned into a number: the signature asked for follows
             // the value's type, hence the String in the expected line.
             bridge.callVoid(activity, "shake", {std::string("200")});
             return HostHandle{};
         },
         "host bridge: no method void shake(Ljava/lang/String;)V on " + activityName + ": java.lang.NoSuchMethodError"},
        {"method throws",
         [&] {
             bridge.callVoid(activity, "fail", {});
             return HostHandle{};
         },
         "host bridge: fail()V on " + activityName + " threw: java.lang.IllegalStateException: host says no"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case takes the expected lines, so the fixture's log is still
        // empty at the end.
        engine::LogCapture caseLog;
        EXPECT_FALSE(c.act()) << c.what;
        // The second failure must stay silent, as ElementsAre below accepts exactly one line. For
        // the method calls the empty handle proves nothing, since their lambdas always return one;
        // there the log is the check.
        EXPECT_FALSE(c.act()) << c.what;
        // JNI forbids most calls while an exception is pending, so one left behind would spoil
        // whatever the game asks of the VM next.
        EXPECT_FALSE(env->ExceptionCheck()) << c.what;
        EXPECT_THAT(caseLog.errors(), ElementsAre(StartsWith(c.line))) << c.what;
    }
    // Handles the bridge never gave out are skipped without a word.
    bridge.callVoid(HostHandle{}, "yuansheng", {});
    bridge.callVoid(HostHandle{99}, "yuansheng", {});
    bridge.callVoid(activity, "yuansheng", {});
    // The first takeCalls of this test: a single entry shows that the bridge still works after all
    // the failures, and that neither they nor the two skipped calls recorded anything.
    EXPECT_EQ(takeCalls(), u"yuansheng()");
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace

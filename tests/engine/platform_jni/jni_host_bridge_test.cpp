// The JNI bridge against a real Java VM, started in this process, with the host classes under
// java/ compiled at build time: a player class whose static field holds a recording activity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <vector>

#include "device/android.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/JniHostBridge.h"
#include "support/EngineFixture.h"

// The VM catches its own SIGSEGVs (null checks, safepoints) and SIGFPEs, which AddressSanitizer
// must leave to it, and keeps what it allocates to the end of the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }
#endif

namespace {

using engine::HostHandle;
using engine::HostValue;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr const char* kActivityClass = "org.bumperisland.test.HostActivity";

// A process can create one VM only; every test of this binary shares it.
JNIEnv* javaEnv() {
    static JNIEnv* env = [] {
        std::string classPath = std::string("-Djava.class.path=") + BUMPER_JNI_CLASS_PATH;
        std::string noSignals = "-Xrs";  // the VM leaves the process's own signals alone
        std::string smallHeap = "-Xmx64m";
        std::string serialGc = "-XX:+UseSerialGC";
        std::string checked = "-Xcheck:jni";  // the VM checks every JNI call the bridge makes
        JavaVMOption options[] = {{classPath.data(), nullptr}, {noSignals.data(), nullptr}, {smallHeap.data(), nullptr},
                                  {serialGc.data(), nullptr}, {checked.data(), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(std::size(options));
        args.options = options;
        JavaVM* vm = nullptr;
        JNIEnv* created = nullptr;
        return JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&created), &args) == JNI_OK ? created : nullptr;
    }();
    return env;
}

class JniHostBridgeTest : public EngineFixture {
protected:
    JniHostBridgeTest() : env(javaEnv()), bridge(env) {
        engine::HostBridge::install(&bridge);
        takeCalls();
    }
    ~JniHostBridgeTest() override {
        shutdownEngine();
        engine::HostBridge::install(nullptr);
    }

    // The calls the activity has seen since the last look, one a line, read on the Java side.
    std::u16string takeCalls() {
        jclass player = env->FindClass("org/bumperisland/engine/BumperPlayer");
        jfieldID field = env->GetStaticFieldID(player, "currentActivity", "Lorg/bumperisland/test/HostActivity;");
        jobject activity = env->GetStaticObjectField(player, field);
        jclass cls = env->GetObjectClass(activity);
        auto text = static_cast<jstring>(env->CallObjectMethod(activity, env->GetMethodID(cls, "takeCalls", "()Ljava/lang/String;")));
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            ADD_FAILURE() << "the activity's journal cannot be read";
            return {};
        }
        const jchar* chars = env->GetStringChars(text, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(env->GetStringLength(text)));
        env->ReleaseStringChars(text, chars);
        for (jobject local : {static_cast<jobject>(text), static_cast<jobject>(cls), activity, static_cast<jobject>(player)})
            env->DeleteLocalRef(local);
        return out;
    }

    JNIEnv* env;
    engine::JniHostBridge bridge;
    engine::LogCapture log;
};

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

TEST_F(JniHostBridgeTest, ArgumentsArriveAsTheJavaTypesOfTheirValues) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    struct Case {
        const char* method;
        std::vector<HostValue> args;
        std::u16string seen;
    };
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
    EXPECT_EQ(bridge.heldReferences(), 2u);

    // A public static field inherited from a base class is found too; it holds another object.
    const HostHandle inherited = bridge.getStaticObjectField(bridge.findClass(kActivityClass), "inherited");
    EXPECT_TRUE(inherited);
    EXPECT_NE(inherited, activity);
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(JniHostBridgeTest, FailuresOfTheHostAreLoggedOnceAndTheGameGoesOn) {
    ASSERT_NE(env, nullptr) << "no Java VM";
    const HostHandle player = bridge.findClass(engine::HostBridge::kPlayerClass);
    const HostHandle activity = bridge.currentActivity();
    struct Case {
        const char* what;
        std::function<HostHandle()> act;  // gives what a lookup found, or nothing for a call
        std::string line;  // the start of the line: the exception's message is the VM's own
    };
    const std::string playerName = engine::HostBridge::kPlayerClass;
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
        {"missing method", [&] { bridge.callVoid(activity, "nothing", {}); return HostHandle{}; },
         "host bridge: no method void nothing()V on " + activityName + ": java.lang.NoSuchMethodError"},
        {"wrong argument type", [&] { bridge.callVoid(activity, "shake", {std::string("200")}); return HostHandle{}; },
         "host bridge: no method void shake(Ljava/lang/String;)V on " + activityName + ": java.lang.NoSuchMethodError"},
        {"method throws", [&] { bridge.callVoid(activity, "fail", {}); return HostHandle{}; },
         "host bridge: fail()V on " + activityName + " threw: java.lang.IllegalStateException: host says no"},
    };
    for (const Case& c : cases) {
        engine::LogCapture caseLog;
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_FALSE(env->ExceptionCheck()) << c.what;
        EXPECT_THAT(caseLog.errors(), ElementsAre(StartsWith(c.line))) << c.what;
    }
    // Handles the bridge never gave out are skipped without a word.
    bridge.callVoid(HostHandle{}, "yuansheng", {});
    bridge.callVoid(HostHandle{99}, "yuansheng", {});
    bridge.callVoid(activity, "yuansheng", {});
    EXPECT_EQ(takeCalls(), u"yuansheng()");
    EXPECT_THAT(log.lines(), IsEmpty());
}

}  // namespace

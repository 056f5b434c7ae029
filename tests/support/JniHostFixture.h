#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/JniHostBridge.h"
#include "engine/run/Platform.h"
#include "support/EngineFixture.h"

// The Java VM of this test binary, started on first use with the host classes compiled at build
// time (BUMPER_JNI_CLASS_PATH): a player class whose static field holds a recording activity.
// Null when no VM starts.
JNIEnv* javaEnv();

// A headless engine whose host is the real VM, through the JNI bridge.
class JniHostBridgeTest : public EngineFixture {
protected:
    JniHostBridgeTest() : env(javaEnv()), bridge(env) {
        engine().platform().installHost(&bridge);
        takeCalls();
    }
    ~JniHostBridgeTest() override {
        // The bridge stays the host's until the engine, and its platform with it, is gone.
        shutdownEngine();
    }

    // The calls the activity has seen since the last look, one a line, read on the Java side.
    std::u16string takeCalls() {
        jclass player = env->FindClass("org/bumperisland/engine/BumperPlayer");
        jfieldID field = env->GetStaticFieldID(player, "currentActivity", "Lorg/bumperisland/test/HostActivity;");
        jobject activity = env->GetStaticObjectField(player, field);
        jclass cls = env->GetObjectClass(activity);
        auto text = static_cast<jstring>(
            env->CallObjectMethod(activity, env->GetMethodID(cls, "takeCalls", "()Ljava/lang/String;")));
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            ADD_FAILURE() << "the activity's journal cannot be read";
            return {};
        }
        const jchar* chars = env->GetStringChars(text, nullptr);
        std::u16string out(reinterpret_cast<const char16_t*>(chars),
                           static_cast<std::size_t>(env->GetStringLength(text)));
        env->ReleaseStringChars(text, chars);
        for (jobject local :
             {static_cast<jobject>(text), static_cast<jobject>(cls), activity, static_cast<jobject>(player)})
            env->DeleteLocalRef(local);
        return out;
    }

    JNIEnv* env;
    engine::JniHostBridge bridge;
    engine::LogCapture log;
};

#pragma once

#include <jni.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/HostBridge.h"

namespace engine {

// The host bridge over JNI, for a game that runs inside a Java VM (on the phone, the activity's
// VM, with the env of the thread the game runs on).
//
// Classes and objects are held as global references, one handle each (asking again for the
// same class or object gives the same handle), until the bridge goes. A call passes each
// argument as the Java type of its value: a bool as boolean, a 32-bit integer as int, 64 bits
// as long, then float, double and String; a method that takes the boxed types (Integer, ...)
// instead is found too. A Java exception never reaches the game: it is cleared and written to
// the log, once for each kind of failure.
class JniHostBridge final : public HostBridge {
public:
    explicit JniHostBridge(JNIEnv* env);
    ~JniHostBridge() override;
    JniHostBridge(const JniHostBridge&) = delete;
    JniHostBridge& operator=(const JniHostBridge&) = delete;

    // By its dotted name, "org.bumperisland.engine.BumperPlayer".
    HostHandle findClass(std::string_view qualifiedName) override;
    // A static field of any object type, declared by the class or inherited; empty when it holds null.
    HostHandle getStaticObjectField(HostHandle hostClass, std::string_view field) override;
    void callVoid(HostHandle object, std::string_view method, const std::vector<HostValue>& args) override;

    // Global references held, one per handle handed out.
    std::size_t heldReferences() const { return held_.size(); }

private:
    struct Held {
        jobject ref;
        std::string name;  // for the log: the class's name, or "Class.field" for an object
        bool isClass;
    };

    HostHandle keep(jobject local, std::string name, bool isClass);
    const Held* find(HostHandle handle) const;
    // True when a Java exception is pending; it is cleared and reported once under `what`.
    bool failed(const std::string& what);
    void reportOnce(const std::string& what, const std::string& detail);
    std::string describe(jthrowable error);
    jobject box(const HostValue& value);

    JNIEnv* env_;
    std::vector<Held> held_;  // handle id n is held_[n - 1]
    std::set<std::string, std::less<>> reported_;
};

}  // namespace engine

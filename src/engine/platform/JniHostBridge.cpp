/*
 * Reaches Java by name: findClass gives a handle on a class, getStaticObjectField reads an object
 * out of it by reflection, and callVoid derives a method signature from its C++ arguments and
 * calls the method. What must outlive an operation goes through keep, which stores a global
 * reference in held_, and find turns a handle back into that entry. Other references go with the
 * LocalFrame that each of the three opens. Between steps, failed clears and logs a pending
 * exception, because most JNI functions must not be called while one is pending.
 */
#include "engine/platform/JniHostBridge.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace engine {

namespace {

constexpr jint kStaticModifier = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Local references made by one operation are released together when it returns.
class LocalFrame {
public:
    // A failed push leaves a Java OutOfMemoryError pending and no frame behind, so callers run
    // failed() first to clear the error and then test pushed().
    LocalFrame(JNIEnv* env, std::size_t capacity)
        : env_(env), pushed_(env->PushLocalFrame(static_cast<jint>(capacity)) == 0) {}
    ~LocalFrame() {
        // Popping without a frame of our own would release the references of whoever called us.
        // The null result means no local reference survives the pop.
        if (pushed_) env_->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool pushed() const { return pushed_; }

private:
    JNIEnv* env_;
    bool pushed_;
};

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    for (char32_t c : utf8::decode(text)) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Above the 16-bit range a character becomes a surrogate pair: 0x1F600 less 0x10000 is
            // 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

// Writes one code point as one to four bytes, six bits in each byte after the first: 0x20AC
// becomes E2 82 AC. Surrogates are not filtered here; fromJavaString replaces them beforehand.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string fromJavaString(JNIEnv* env, jstring s) {
    if (!s) return "null";
    const jsize length = env->GetStringLength(s);
    const jchar* chars = env->GetStringChars(s, nullptr);
    // A null here means the VM could not provide the characters, and its exception may still be
    // pending; describe clears it after this returns.
    if (!chars) return "?";
    std::string out;
    for (jsize i = 0; i < length; ++i) {
        char32_t c = chars[i];
        // A high surrogate followed by a low one is joined and the index moves past both: 0xD83D,
        // 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner becomes
        // the replacement character, as UTF-8 cannot carry it.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        appendUtf8(out, c);
    }
    env->ReleaseStringChars(s, chars);
    return out;
}

// Goes through UTF-16 because NewStringUTF expects Java's modified UTF-8, which differs from the
// standard form for zero and for characters above 0xFFFF. The result is a local reference, or null
// with an exception pending.
jstring newJavaString(JNIEnv* env, std::string_view text) {
    const std::u16string units = toUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// The JNI type of an argument as a primitive (or String), and as the boxed class.
struct ArgumentType {
    const char* primitive;
    const char* boxed;
};

// The choice here must agree with the jvalue member that callVoid fills and with the class that
// box creates, since JNI does not convert arguments to fit a signature. A String has no primitive
// form, so both of its entries are the same.
ArgumentType argumentType(const HostValue& value) {
    return std::visit(
        [](const auto& v) -> ArgumentType {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) return {"Z", "Ljava/lang/Boolean;"};
            else if constexpr (std::is_same_v<T, std::int32_t>) return {"I", "Ljava/lang/Integer;"};
            else if constexpr (std::is_same_v<T, std::int64_t>) return {"J", "Ljava/lang/Long;"};
            else if constexpr (std::is_same_v<T, float>) return {"F", "Ljava/lang/Float;"};
            else if constexpr (std::is_same_v<T, double>) return {"D", "Ljava/lang/Double;"};
            else return {"Ljava/lang/String;", "Ljava/lang/String;"};
        },
        value);
}

}  // namespace

JniHostBridge::JniHostBridge(JNIEnv* env) : env_(env) {}

JniHostBridge::~JniHostBridge() {
    // The VM keeps a globally referenced object alive until this call. A JNIEnv belongs to one
    // thread, so the bridge has to be destroyed on the thread whose env it was given.
    for (const Held& h : held_) env_->DeleteGlobalRef(h.ref);
}

HostHandle JniHostBridge::findClass(std::string_view qualifiedName) {
    const std::string name(qualifiedName);
    std::string internal = name;
    // FindClass wants slashes: "org.bumperisland.engine.BumperPlayer" is looked up as
    // "org/bumperisland/engine/BumperPlayer".
    std::replace(internal.begin(), internal.end(), '.', '/');
    LocalFrame frame(env_, 4);
    if (failed("host bridge: cannot look up class " + name) || !frame.pushed()) return {};
    const jclass found = env_->FindClass(internal.c_str());
    if (failed("host bridge: no class " + name) || !found) return {};
    // The global reference is made while the frame still holds the local one; the handle stays
    // good after the frame is popped.
    return keep(found, name, true);
}

HostHandle JniHostBridge::getStaticObjectField(HostHandle hostClass, std::string_view field) {
    const Held* owner = find(hostClass);
    // Only a handle that came from findClass will do: the reference is used below as a
    // java.lang.Class, which an ordinary object is not.
    if (!owner || !owner->isClass) return {};
    const jclass cls = static_cast<jclass>(owner->ref);
    const std::string what = owner->name + "." + std::string(field);
    LocalFrame frame(env_, 16);
    if (failed("host bridge: cannot read " + what) || !frame.pushed()) return {};

    // The field is looked up by reflection, so that its declared type needs no guessing: first
    // among the class's own fields, then among the public ones it inherits.
    const jclass classClass = env_->FindClass("java/lang/Class");
    const jclass fieldClass = env_->FindClass("java/lang/reflect/Field");
    if (failed("host bridge: no reflection classes") || !classClass || !fieldClass) return {};
    const jmethodID getDeclaredField =
        env_->GetMethodID(classClass, "getDeclaredField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    const jmethodID getField =
        env_->GetMethodID(classClass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    const jmethodID isPrimitive = env_->GetMethodID(classClass, "isPrimitive", "()Z");
    const jmethodID getModifiers = env_->GetMethodID(fieldClass, "getModifiers", "()I");
    const jmethodID getType = env_->GetMethodID(fieldClass, "getType", "()Ljava/lang/Class;");
    const jmethodID getDeclaringClass = env_->GetMethodID(fieldClass, "getDeclaringClass", "()Ljava/lang/Class;");
    if (failed("host bridge: no reflection methods")) return {};

    const jstring fieldName = newJavaString(env_, field);
    if (failed("host bridge: cannot read " + what) || !fieldName) return {};
    jobject reflected = env_->CallObjectMethod(cls, getDeclaredField, fieldName);
    if (env_->ExceptionCheck()) {
        // getDeclaredField throws when the class itself lacks the field, which is expected for an
        // inherited one, so the exception is dropped unlogged. Only a failure of the second lookup
        // is reported.
        env_->ExceptionClear();
        reflected = env_->CallObjectMethod(cls, getField, fieldName);
    }
    if (failed("host bridge: no field " + what) || !reflected) return {};

    const std::string cannotRead = "host bridge: cannot read " + what;
    const jint modifiers = env_->CallIntMethod(reflected, getModifiers);
    if (failed(cannotRead)) return {};
    const jobject type = env_->CallObjectMethod(reflected, getType);
    if (failed(cannotRead) || !type) return {};
    const bool primitive = env_->CallBooleanMethod(type, isPrimitive) == JNI_TRUE;
    if (failed(cannotRead)) return {};
    const jobject declaring = env_->CallObjectMethod(reflected, getDeclaringClass);
    if (failed(cannotRead) || !declaring) return {};
    // GetStaticObjectField is valid only for a static field that holds a reference, so an instance
    // field or one of type int is turned away before its ID is used.
    if ((modifiers & kStaticModifier) == 0 || primitive) {
        reportOnce("host bridge: not a static object field: " + what, "");
        return {};
    }
    const jfieldID id = env_->FromReflectedField(reflected);
    // The read goes through the declaring class, since an inherited field belongs to an ancestor
    // and not to the class that was asked.
    const jobject value = id ? env_->GetStaticObjectField(static_cast<jclass>(declaring), id) : nullptr;
    if (failed(cannotRead)) return {};
    if (!value) {
        reportOnce("host bridge: " + what + " is null", "");
        return {};
    }
    return keep(value, what, false);
}

void JniHostBridge::callVoid(HostHandle object, std::string_view method, const std::vector<HostValue>& args) {
    const Held* target = find(object);
    if (!target) return;
    const std::string name(method);
    std::string primitiveSignature = "(", boxedSignature = "(";
    for (const HostValue& arg : args) {
        const ArgumentType t = argumentType(arg);
        primitiveSignature += t.primitive;
        boxedSignature += t.boxed;
    }
    primitiveSignature += ")V";
    boxedSignature += ")V";
    const std::string what = name + primitiveSignature + " on " + target->name;

    LocalFrame frame(env_, args.size() + 8);
    if (failed("host bridge: cannot call " + what) || !frame.pushed()) return;
    const jclass cls = env_->GetObjectClass(target->ref);
    // The primitive form is tried first, then the boxed one: a single 32-bit integer looks for
    // (I)V and then (Ljava/lang/Integer;)V. It is all or nothing, so a method mixing int and
    // Integer parameters is not found. With no arguments, or only strings, the two signatures are
    // equal and the second lookup is skipped.
    jmethodID id = env_->GetMethodID(cls, name.c_str(), primitiveSignature.c_str());
    bool boxed = false;
    if (!id && boxedSignature != primitiveSignature) {
        // The failed lookup left a NoSuchMethodError pending, which has to go before GetMethodID
        // may be called again.
        env_->ExceptionClear();
        id = env_->GetMethodID(cls, name.c_str(), boxedSignature.c_str());
        boxed = true;
    }
    if (failed("host bridge: no method void " + what) || !id) return;

    std::vector<jvalue> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        jvalue& v = values[i];
        if (boxed) {
            v.l = box(args[i]);
            if (failed("host bridge: cannot pass the arguments of " + what)) return;
            continue;
        }
        std::visit(
            [&](const auto& a) {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, bool>) v.z = a ? JNI_TRUE : JNI_FALSE;
                else if constexpr (std::is_same_v<T, std::int32_t>) v.i = a;
                else if constexpr (std::is_same_v<T, std::int64_t>) v.j = a;
                else if constexpr (std::is_same_v<T, float>) v.f = a;
                else if constexpr (std::is_same_v<T, double>) v.d = a;
                else v.l = newJavaString(env_, a);
            },
            args[i]);
        // Creating a string can throw; the call is given up rather than made with a null argument
        // and an exception pending.
        if (failed("host bridge: cannot pass the arguments of " + what)) return;
    }
    env_->CallVoidMethodA(target->ref, id, values.data());
    // The result is ignored because nothing follows; the call is here to clear and log what the
    // Java method threw.
    failed("host bridge: " + what + " threw");
}

HostHandle JniHostBridge::keep(jobject local, std::string name, bool isClass) {
    // Compares by identity, not equals(), so one object has one handle. On a match the entry keeps
    // the name and isClass it was first stored with.
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (env_->IsSameObject(held_[i].ref, local)) return HostHandle{i + 1};
    const jobject global = env_->NewGlobalRef(local);
    if (!global) {
        failed("host bridge: cannot hold " + name);
        return {};
    }
    held_.push_back({global, std::move(name), isClass});
    // The size after the push is the new entry's index plus one, so ids start at 1 and 0 stays the
    // empty handle. Entries are not removed before the destructor, which keeps earlier ids valid.
    return HostHandle{held_.size()};
}

// The pointer is into held_, so it must not be used after a keep that adds an entry, as the vector
// may move.
const JniHostBridge::Held* JniHostBridge::find(HostHandle handle) const {
    if (!handle || handle.id > held_.size()) return nullptr;
    return &held_[handle.id - 1];
}

bool JniHostBridge::failed(const std::string& what) {
    if (!env_->ExceptionCheck()) return false;
    const jthrowable error = env_->ExceptionOccurred();
    // Cleared before describe runs, because describe calls Java methods itself. The error stays
    // reachable through its local reference.
    env_->ExceptionClear();
    reportOnce(what, describe(error));
    if (error) env_->DeleteLocalRef(error);
    return true;
}

void JniHostBridge::reportOnce(const std::string& what, const std::string& detail) {
    // Only `what` is the key: the same operation failing later with a different exception is not
    // logged again.
    if (!reported_.insert(what).second) return;
    log::error(detail.empty() ? what : what + ": " + detail);
}

// The exception's own toString(), or "?" when even that fails.
std::string JniHostBridge::describe(jthrowable error) {
    if (!error) return "?";
    const jclass cls = env_->GetObjectClass(error);
    const jmethodID toString = cls ? env_->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    const jobject text = toString ? env_->CallObjectMethod(error, toString) : nullptr;
    std::string out = "?";
    // An exception thrown by toString() itself is swallowed, so that failed returns with none
    // pending.
    if (env_->ExceptionCheck()) env_->ExceptionClear();
    else if (text) out = fromJavaString(env_, static_cast<jstring>(text));
    if (text) env_->DeleteLocalRef(text);
    if (cls) env_->DeleteLocalRef(cls);
    return out;
}

jobject JniHostBridge::box(const HostValue& value) {
    // Null means the class, the method or the call failed, with the exception left pending for
    // callVoid to pick up through failed.
    auto valueOf = [this](const char* cls, const char* signature, auto call) -> jobject {
        const jclass boxClass = env_->FindClass(cls);
        const jmethodID of = boxClass ? env_->GetStaticMethodID(boxClass, "valueOf", signature) : nullptr;
        return of ? call(boxClass, of) : nullptr;
    };
    return std::visit(
        [&](const auto& v) -> jobject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return valueOf("java/lang/Boolean", "(Z)Ljava/lang/Boolean;", [&](jclass c, jmethodID m) {
                    return env_->CallStaticObjectMethod(c, m, v ? JNI_TRUE : JNI_FALSE);
                });
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return valueOf("java/lang/Integer", "(I)Ljava/lang/Integer;", [&](jclass c, jmethodID m) {
                    return env_->CallStaticObjectMethod(c, m, static_cast<jint>(v));
                });
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return valueOf("java/lang/Long", "(J)Ljava/lang/Long;", [&](jclass c, jmethodID m) {
                    return env_->CallStaticObjectMethod(c, m, static_cast<jlong>(v));
                });
            else if constexpr (std::is_same_v<T, float>)
                return valueOf("java/lang/Float", "(F)Ljava/lang/Float;", [&](jclass c, jmethodID m) {
                    // Variable arguments promote float to double in C++, and JNI reads a jfloat
                    // parameter back as such, so the cast only spells out the promotion.
                    return env_->CallStaticObjectMethod(c, m, static_cast<jdouble>(v));
                });
            else if constexpr (std::is_same_v<T, double>)
                return valueOf("java/lang/Double", "(D)Ljava/lang/Double;", [&](jclass c, jmethodID m) {
                    return env_->CallStaticObjectMethod(c, m, static_cast<jdouble>(v));
                });
            else return newJavaString(env_, v);
        },
        value);
}

}  // namespace engine

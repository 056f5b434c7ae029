#include "support/JniHostFixture.h"

#include <iterator>

// The VM catches its own SIGSEGVs (null checks, safepoints) and SIGFPEs, which AddressSanitizer
// must leave to it, and keeps what it allocates to the end of the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }
#endif

// A process can create one VM only; every test of the binary shares it.
JNIEnv* javaEnv() {
    static JNIEnv* env = [] {
        std::string classPath = std::string("-Djava.class.path=") + BUMPER_JNI_CLASS_PATH;
        std::string noSignals = "-Xrs";  // the VM leaves the process's own signals alone
        std::string smallHeap = "-Xmx64m";
        std::string serialGc = "-XX:+UseSerialGC";
        std::string checked = "-Xcheck:jni";  // the VM checks every JNI call the bridge makes
        JavaVMOption options[] = {{classPath.data(), nullptr},
                                  {noSignals.data(), nullptr},
                                  {smallHeap.data(), nullptr},
                                  {serialGc.data(), nullptr},
                                  {checked.data(), nullptr}};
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

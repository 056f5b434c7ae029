/*
 * Turns the content of a std::any into text by trying a fixed list of types until one matches
 * exactly. An empty any gives an empty string, and a type outside the list gives its readable type
 * name instead of its value.
 */
#include "ui/DataText.h"

#include <cxxabi.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

template <class T>
bool append(const std::any& data, std::string& out) {
    const T* value = std::any_cast<T>(&data);
    if (!value) return false;
    if constexpr (std::is_same_v<T, bool>) {
        out = *value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        // A null pointer becomes empty text, since a std::string must not be assigned from null.
        out = *value ? *value : "";
    } else if constexpr (std::is_same_v<T, char>) {
        out = std::string(1, *value);
    } else {
        std::ostringstream text;
        text << *value;
        out = text.str();
    }
    return true;
}

template <class... T>
bool appendAny(const std::any& data, std::string& out) {
    // The fold stops at the first type that matches.
    return (append<T>(data, out) || ...);
}

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is released with std::free.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

}  // namespace

std::string dataText(const std::any& data) {
    std::string out;
    if (!data.has_value()) return out;
    if (appendAny<std::string, std::string_view, const char*, char*, char, bool, int, unsigned, long, unsigned long,
                  long long, unsigned long long, short, unsigned short, std::int8_t, std::uint8_t, float, double,
                  long double>(data, out))
        return out;
    return typeName(data.type());
}

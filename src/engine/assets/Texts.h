#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;

// The texts a player reads, by key, in the run's language: the resource "lang/<language>" is a
// flat object of key to text. A key the language lacks gives the default language's text, and a
// key no table has gives the key itself; either way once with an error line.
class Texts {
public:
    static constexpr const char* kDefaultLanguage = "zh";

    // Every language the game has a table for, the default first.
    static const std::vector<std::string>& languages();
    static bool known(std::string_view language);

    explicit Texts(Assets& assets) : assets_(assets) {}

    // Chooses the language; an unknown one keeps the default. Pictures with words in them are
    // looked up in "lang/<language>/" first (see Assets::locate).
    void setLanguage(std::string_view language);
    const std::string& language() const { return language_; }

    const std::string& get(std::string_view key);
    // The text of key with each "{}" replaced by the next of `values` (names, counts): the order of
    // the parts is the language's.
    std::string format(std::string_view key, std::initializer_list<std::string_view> values);
    bool has(std::string_view key);

private:
    const std::map<std::string, std::string, std::less<>>& table(const std::string& language);

    Assets& assets_;
    std::string language_ = kDefaultLanguage;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> tables_;
    std::set<std::string, std::less<>> reported_;
};

// The language a locale value names ("en_GB.UTF-8" is "en"), if the game has it.
std::string languageOfLocale(std::string_view locale);

// The language the environment asks for: LANGUAGE (a list, the first the game has), then the
// first of LC_ALL, LC_MESSAGES and LANG that is set; "C", "POSIX" or nothing mean the default.
// `source` names the variable that decided, empty when none did.
std::string languageFromEnvironment(const std::function<const char*(const char*)>& getenv,
                                    std::string* source = nullptr);

}  // namespace engine

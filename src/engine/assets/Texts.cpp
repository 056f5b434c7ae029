/*
 * Looks up the run's texts by key and works out which language the environment asks for. get
 * searches the chosen language's table, then the default one's, and at last hands back the key
 * itself. table loads each language through Assets on first use and keeps it, so switching the
 * language drops nothing. The two free functions only read locale names and return a language;
 * setLanguage is what applies one.
 */
#include "engine/assets/Texts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace engine {

const std::vector<std::string>& Texts::languages() {
    static const std::vector<std::string> all = {kDefaultLanguage, "en"};
    return all;
}

bool Texts::known(std::string_view language) {
    const auto& all = languages();
    return std::find(all.begin(), all.end(), language) != all.end();
}

void Texts::setLanguage(std::string_view language) { language_ = known(language) ? language : kDefaultLanguage; }

const std::string& Texts::get(std::string_view key) {
    const auto& chosen = table(language_);
    if (auto it = chosen.find(key); it != chosen.end()) return it->second;
    const std::string where = "lang/" + language_;
    const auto& fallback = table(kDefaultLanguage);
    const auto it = fallback.find(key);
    // Logged once per key, whichever language missed it first, even when the default language has
    // the text.
    if (reported_.insert(std::string(key)).second) log::error(where + ": no text '" + std::string(key) + "'");
    if (it != fallback.end()) return it->second;
    // Kept so that the reference stays valid; a key is short and such keys are few.
    return *reported_.find(key);
}

std::string Texts::format(std::string_view key, std::initializer_list<std::string_view> values) {
    const std::string& pattern = get(key);
    std::string text;
    std::size_t from = 0;
    for (const std::string_view value : values) {
        // With "{} of {}" and the values 3 and 12 the marks are found at 0 and 6, giving "3 of
        // 12". Only the pattern is searched, so a "{}" inside a value stays. Surplus values are
        // dropped and surplus marks remain.
        const std::size_t at = pattern.find("{}", from);
        if (at == std::string::npos) break;
        text.append(pattern, from, at - from).append(value);
        from = at + 2;
    }
    return text.append(pattern, from);
}

bool Texts::has(std::string_view key) {
    const auto& chosen = table(language_);
    return chosen.find(key) != chosen.end();
}

const std::map<std::string, std::string, std::less<>>& Texts::table(const std::string& language) {
    if (auto it = tables_.find(language); it != tables_.end()) return it->second;
    // Made before loading, so a language whose file fails is remembered as an empty table and not
    // loaded again.
    auto& entries = tables_[language];
    const std::string path = "lang/" + language;
    const nlohmann::json* data = assets_.loadJson(path);
    if (!data) return entries;
    if (!data->is_object()) {
        log::error(path + ": not an object of key to text");
        return entries;
    }
    for (auto it = data->begin(); it != data->end(); ++it) {
        if (it.value().is_string()) entries.emplace(it.key(), it.value().get<std::string>());
        else log::error(path + ": the text of '" + it.key() + "' is not a text");
    }
    return entries;
}

std::string languageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t end = locale.find_first_of("_.@");
    // "en_GB.UTF-8" is cut at 2 to "en"; without a separator end is npos and the whole name is
    // taken.
    const std::string_view language = locale.substr(0, end);
    return Texts::known(language) ? std::string(language) : std::string();
}

std::string languageFromEnvironment(const std::function<const char*(const char*)>& getenv, std::string* source) {
    auto decided = [source](const char* name, std::string language) {
        if (source) *source = name;
        return language;
    };
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string language = languageOfLocale(rest.substr(0, colon));
            if (!language.empty()) return decided("LANGUAGE", language);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (!value || !*value) continue;
        const std::string language = languageOfLocale(value);
        // The first variable that is set decides, even when its language is unknown: the default
        // is taken and later variables are not asked.
        return decided(name, language.empty() ? Texts::kDefaultLanguage : language);
    }
    if (source) source->clear();
    return Texts::kDefaultLanguage;
}

}  // namespace engine

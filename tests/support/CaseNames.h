#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

// Names for the cases of a parametrised suite, as CTest lists them. A case is named by its
// `name` field (or by itself, when it is a string), in words run together: "a loop starts its
// pose over" gives ALoopStartsItsPoseOver, "ui/NotAPage" UiNotAPage.
//
//     INSTANTIATE_TEST_SUITE_P(Table, Poses, ::testing::ValuesIn(kPoses), NameOfCase());
inline std::string caseName(std::string_view words) {
    std::string out;
    bool startWord = true;
    for (const char ch : words) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c)) {
            startWord = true;
            continue;
        }
        out += startWord ? static_cast<char>(std::toupper(c)) : ch;
        startWord = false;
    }
    return out;
}

struct NameOfCase {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        if constexpr (std::is_convertible_v<Case, std::string_view>) return caseName(info.param);
        else return caseName(info.param.name);
    }
};

#pragma once

// The game keeps its own names letter for letter, odd spellings included (enemyCout,
// getMainPayerCell, mySelfPalyer, UIMEssageType): templates, data and --set reach them by name.

#include <string_view>

// The four kinds of manager notification. Log lines carry a kind by its name.
enum class UIMEssageType : int {
    PushScene = 0,
    PopScene = 1,
    PushPage = 2,
    PopPage = 3,
};

std::string_view uiMessageTypeName(UIMEssageType type);

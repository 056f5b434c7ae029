/*
 * Gives each kind of notification its fixed name for log lines, and "Unknown" for a value outside
 * the enum.
 */
#include "ui/UIMEssageType.h"

std::string_view uiMessageTypeName(UIMEssageType type) {
    switch (type) {
        case UIMEssageType::PushScene: return "PushScene";
        case UIMEssageType::PopScene: return "PopScene";
        case UIMEssageType::PushPage: return "PushPage";
        case UIMEssageType::PopPage: return "PopPage";
    }
    return "Unknown";
}

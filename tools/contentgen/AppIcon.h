#pragma once

#include <filesystem>

// The application's icon for the desktop's menus, at every size of the hicolor theme from 48 to
// 512: OUTPUT/hicolor/<n>x<n>/apps/<id>.png. False after a line when one cannot be written.
bool appIcons(const std::filesystem::path& out, const char* id);

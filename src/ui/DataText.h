#pragma once

#include <any>
#include <string>

// A payload as text for trace lines: strings as they are, numbers in their usual form, and
// anything else by its type's name.
std::string dataText(const std::any& data);

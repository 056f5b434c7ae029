#pragma once

#include <string>

// A car's weight as players read it: plain decimal notation, at most 7 significant digits, no
// trailing zeros (1 gives "1", 2.5 gives "2.5").
std::string weightText(float weight);

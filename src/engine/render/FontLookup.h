#pragma once

#include <string>

namespace engine {

// A font file and the face in it to open (a .ttc holds several).
struct FontFile {
    std::string path;
    long face = 0;
    // What found it: "BUMPER_FONT", "fontconfig" or "a known path"; empty when nothing did.
    std::string foundBy;

    bool found() const { return !path.empty(); }
};

// The font the texts are drawn with, which must hold Chinese: the file BUMPER_FONT names, else
// the closest sans-serif font that covers simplified Chinese as fontconfig sees the system's
// fonts, else WenQuanYi Micro Hei where Debian and other systems put it.
FontFile findFont();

// The fontconfig step alone: nothing when fontconfig knows no font for simplified Chinese.
FontFile findFontByFontconfig();

}  // namespace engine

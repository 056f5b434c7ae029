#include "engine/render/FontLookup.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

namespace engine {

namespace {

#ifndef __EMSCRIPTEN__
// A face SDL_ttf can open that has every character of simplified Chinese, not one that merely
// comes first for "sans-serif" (fontconfig always answers with some font).
FontFile usableFace(FcPattern* font) {
    FcChar8* file = nullptr;
    FcLangSet* languages = nullptr;
    FcChar8* format = nullptr;
    int face = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch ||
        FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangEqual)
        return {};
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
        std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
        return {};
    // Above 0xFFFF the index names an instance of a variable font, which SDL_ttf cannot choose.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
    if (face < 0 || face > 0xFFFF) return {};
    return {reinterpret_cast<const char*>(file), face, "fontconfig"};
}
#endif

}  // namespace

FontFile findFontByFontconfig() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    // A configuration of our own, let go when done: nothing of fontconfig stays for the run.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    FontFile found;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (wanted && FcConfigSubstitute(config, wanted, FcMatchPattern)) {
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        if (FcFontSet* sorted = FcFontSort(config, wanted, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !found.found(); ++i) found = usableFace(sorted->fonts[i]);
            FcFontSetDestroy(sorted);
        }
    }
    if (wanted) FcPatternDestroy(wanted);
    FcConfigDestroy(config);
    return found;
#endif
}

FontFile findFont() {
    if (const char* env = std::getenv("BUMPER_FONT"); env && *env) return {env, 0, "BUMPER_FONT"};
    if (FontFile font = findFontByFontconfig(); font.found()) return font;
    for (const char* path :
         {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
          "/usr/share/fonts/wenquanyi/wqy-microhei/wqy-microhei.ttc"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return {path, 0, "a known path"};
    }
    return {};
}

}  // namespace engine

// Makes the game's pictures and sounds at build time: car skins, rank badges, button faces, win
// pictures, the music loop and the sound effects (Sounds.cpp). Plain generated art: shapes drawn
// with anti-aliased distance fields, lettering through the game's own text rasteriser. Pictures
// with words are drawn once per language, from the language tables: the default language's where
// the game looks first, every other one's under lang/<language>/.
//
// With an application id it also draws the desktop's icons, into OUTPUT_DIR/icons.
//
//     contentgen OUTPUT_DIR LANGUAGE_TABLES_DIR [APP_ID]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "AppIcon.h"
#include "Sounds.h"
#include "engine/assets/Texts.h"
#include "engine/audio/MusicSynth.h"
#include "engine/render/PngFile.h"
#include "engine/render/TextRasterizer.h"

namespace {

using glm::vec2;
using glm::vec4;
namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

// One language's table of key to text.
using Words = std::map<std::string, std::string>;

// The tool's one font, closed as the process ends.
engine::TextRasterizer& font() {
    // Built on the first call and shared from then on, so measuring and drawing use the same font.
    static engine::TextRasterizer rasterizer;
    return rasterizer;
}

vec4 rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
// Scales the colour and leaves alpha alone: 0.7 turns a red of 200 into 140. The clamp matters for
// factors above 1.
vec4 shade(vec4 c, float f) { return {glm::clamp(glm::vec3(c) * f, 0.0f, 1.0f), c.a}; }
// Moves the colour towards white by the given share, alpha untouched: 0.75 turns a channel of 40
// into about 201.
vec4 tint(vec4 c, float towardsWhite) { return {glm::mix(glm::vec3(c), glm::vec3(1.0f), towardsWhite), c.a}; }

// A picture in floating point, composited with "over"; y runs down like the PNG's rows.
class Image {
public:
    // Without a fill the picture starts fully transparent. Colours are kept with straight alpha,
    // not multiplied in.
    Image(int w, int h, vec4 fill = vec4(0.0f)) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Fills where the signed distance (pixels, negative inside) is below 0, with a one-pixel
    // soft edge.
    void fill(const std::function<float(vec2)>& sdf, const std::function<vec4(vec2)>& color) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // Half a pixel or more inside gives full coverage, half a pixel or more outside
                // gives none, and an outline through the pixel's centre gives 0.5.
                const float coverage = std::clamp(0.5f - sdf(p), 0.0f, 1.0f);
                if (coverage > 0.0f) blend(x, y, color(p), coverage);
            }
    }
    // Wraps the single colour as a function that ignores the position, so both forms share one
    // loop.
    void fill(const std::function<float(vec2)>& sdf, vec4 color) {
        fill(sdf, [color](vec2) { return color; });
    }

    // White-on-transparent text stamped in a colour, centred on `centre`.
    // A word longer than the picture has room for is drawn smaller, to fit `maxWidth`.
    void text(const std::string& s, int px, vec2 centre, vec4 color, float outline = 0.0f,
              vec4 outlineColor = vec4(0, 0, 0, 1), int maxWidth = 0) {
        // With no width given, room is left for the outline and 4 pixels on each side: a 320 wide
        // picture with an outline of 2.5 allows 320 - 6 - 8 = 306.
        if (maxWidth <= 0) maxWidth = w_ - 2 * static_cast<int>(std::ceil(outline)) - 8;
        while (px > 8 && font().measure(s, px).x > maxWidth) px -= 2;
        const engine::Picture t = font().render(s, px, 0, engine::TextAlign::Center);
        if (t.width == 0) return;
        const int x0 = static_cast<int>(centre.x) - t.width / 2, y0 = static_cast<int>(centre.y) - t.height / 2;
        const int r = static_cast<int>(std::ceil(outline));
        // Reads only the alpha of the rendered text, since the colour comes from the caller.
        // Outside the text picture it gives 0, which lets the loops below run past its borders.
        auto alphaAt = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= t.width || y >= t.height) return 0.0f;
            return t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) +
                           static_cast<std::size_t>(x)) *
                              4 +
                          3] /
                   255.0f;
        };
        // The range is widened by the outline's reach, or the outline would be cut off at the
        // edges of the text picture.
        for (int y = -r; y < t.height + r; ++y)
            for (int x = -r; x < t.width + r; ++x) {
                if (r > 0) {
                    // The outline is the text grown by a disc: each pixel takes the strongest
                    // alpha within the outline's radius. At 2.5 the offset (2, 1) counts, as 5 is
                    // at most 6.25, and (2, 2) with 8 does not.
                    float a = 0.0f;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx)
                            if (static_cast<float>(dx * dx + dy * dy) <= outline * outline)
                                a = std::max(a, alphaAt(x + dx, y + dy));
                    blend(x0 + x, y0 + y, outlineColor, a);
                }
                // Comes after the outline on the same pixel, so the letter covers it. No other
                // turn of the loop touches this pixel, which is why one pass is enough.
                blend(x0 + x, y0 + y, color, alphaAt(x, y));
            }
    }

    // Channels are clamped and rounded to bytes, so 0.5 becomes 128. Alpha is written straight,
    // just as it is kept here.
    bool save(const fs::path& file) const {
        engine::Picture p{w_, h_, {}};
        p.rgba.reserve(px_.size() * 4);
        for (const vec4& c : px_)
            for (int i = 0; i < 4; ++i)
                p.rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f)));
        fs::create_directories(file.parent_path());
        return engine::savePng(file, p);
    }

private:
    void blend(int x, int y, vec4 c, float coverage) {
        // Text and its outline may hang over the border, and those pixels are dropped here.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        vec4& d = px_[static_cast<std::size_t>(y * w_ + x)];
        const float a = c.a * coverage;
        const float outA = a + d.a * (1.0f - a);
        // Nothing over nothing would divide by zero below. Text reaches this often, because it
        // blends pixels of zero alpha too.
        if (outA <= 0.0f) return;
        // Each colour counts by the share of alpha it adds. Half-transparent over half-transparent
        // gives an alpha of 0.75, with the new colour weighing two thirds and the old one a third.
        const glm::vec3 rgbOut = (glm::vec3(c) * a + glm::vec3(d) * d.a * (1.0f - a)) / outA;
        d = vec4(rgbOut, outA);
    }

    int w_, h_;
    std::vector<vec4> px_;
};

// Signed distance functions, in pixels.
auto circle(vec2 c, float r) {
    return [=](vec2 p) { return glm::length(p - c) - r; };
}
auto roundedRect(vec2 lo, vec2 hi, float radius) {
    return [=](vec2 p) {
        // Shrinks the box by the radius, measures the distance to that, then takes the radius off
        // again, which rounds the corners. The radius should be at most half the shorter side.
        const vec2 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f - vec2(radius);
        const vec2 q = glm::abs(p - c) - h;
        // The first term is the distance outside, the second the depth inside. For a box from 0 to
        // 10 with radius 2, the point (12, 5) gives 4 + 0 - 2 = 2 and the centre gives 0 - 3 - 2 =
        // -5.
        return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}
// Works for concave outlines such as stars, and in either direction of turn. The list must not be
// empty, and neighbouring points must differ, because the edge's squared length is a divisor.
auto polygon(std::vector<vec2> pts) {
    return [pts = std::move(pts)](vec2 p) {
        float d = 1e9f;
        bool inside = false;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const vec2 a = pts[j], b = pts[i], e = b - a;
            // Finds the nearest point of the edge. The clamp keeps it between the two ends, so
            // that corners are measured to the corner itself.
            const float t = std::clamp(glm::dot(p - a, e) / glm::dot(e, e), 0.0f, 1.0f);
            d = std::min(d, glm::length(p - (a + e * t)));
            // Counts the edges crossed on the way right from the point: an odd count means inside.
            // The uneven comparison counts a shared corner once and skips level edges, which would
            // divide by zero.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * e.x) inside = !inside;
        }
        return inside ? -d : d;
    };
}
std::vector<vec2> star(vec2 c, float outer, float inner, int points, float turn = 0.0f) {
    std::vector<vec2> out;
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up, as y runs down, and alternates between outer and inner radius. Five
        // points make ten corners, 36 degrees apart.
        const float a = turn - kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
        out.push_back(c + vec2(std::cos(a), std::sin(a)) * (i % 2 == 0 ? outer : inner));
    }
    return out;
}
auto verticalGradient(vec4 top, vec4 bottom, float y0, float y1) {
    // Above y0 and below y1 the end colours carry on unchanged. The two heights must differ.
    return [=](vec2 p) { return glm::mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// Hands the result back, so callers can gather it with &= and go on to the next picture after a
// failure.
bool report(bool ok, const fs::path& file) {
    if (!ok) std::fprintf(stderr, "contentgen: cannot write %s\n", file.string().c_str());
    return ok;
}

// Skins: the texture wraps the rounded car body by its face coordinates, so a band across the
// middle runs round the car.
bool carSkins(const fs::path& out) {
    const std::array<vec4, 7> colors = {rgb(226, 56, 52),  rgb(40, 120, 230), rgb(46, 180, 80),  rgb(250, 200, 40),
                                        rgb(150, 70, 210), rgb(250, 130, 30), rgb(240, 100, 170)};
    bool ok = true;
    for (int i = 0; i < 7; ++i) {
        Image img(256, 256, colors[static_cast<std::size_t>(i)]);
        const vec4 c = colors[static_cast<std::size_t>(i)];
        // The band runs past both sides of the picture, so its rounded ends and soft edges fall
        // outside and it meets itself cleanly where the texture wraps.
        img.fill(roundedRect({-10, 100}, {266, 156}, 4), tint(c, 0.75f));
        img.fill(roundedRect({-10, 112}, {266, 144}, 4), shade(c, 0.7f));
        for (int k = 0; k < 4; ++k)
            img.fill(circle({32.0f + 64.0f * static_cast<float>(k), 128}, 9), rgb(255, 255, 255));
        img.fill(roundedRect({0, 0}, {256, 14}, 2), shade(c, 0.55f));
        img.fill(roundedRect({0, 242}, {256, 256}, 2), shade(c, 0.55f));
        const fs::path file = out / ("art/Textures/car" + std::to_string(i + 1) + ".png");
        ok &= report(img.save(file), file);
    }
    return ok;
}

// Rank badges, one per tier in the tier's colour, with as many stars as the tier's number.
bool rankBadges(const fs::path& out) {
    const std::array<vec4, 7> colors = {rgb(255, 132, 0),  rgb(195, 208, 233), rgb(251, 206, 51), rgb(183, 236, 232),
                                        rgb(75, 205, 239), rgb(211, 196, 255), rgb(255, 88, 98)};
    bool ok = true;
    for (int t = 0; t < 7; ++t) {
        const vec4 c = colors[static_cast<std::size_t>(t)];
        Image img(160, 160);
        const std::vector<vec2> shield = {{20, 22}, {80, 8}, {140, 22}, {136, 90}, {80, 152}, {24, 90}};
        img.fill(polygon(shield), shade(c, 0.55f));
        std::vector<vec2> inner;
        // The same shield drawn in to 84 percent about (80, 80), which leaves the darker one
        // showing as a rim: the top point moves from y 8 to about 19.5.
        for (vec2 p : shield) inner.push_back(vec2(80, 80) + (p - vec2(80, 80)) * 0.84f);
        img.fill(polygon(inner), verticalGradient(tint(c, 0.35f), shade(c, 0.85f), 10, 150));
        img.fill(polygon(star({80, 72}, 34, 14, 5)), rgb(255, 255, 255, 0.95f));
        const int stars = t + 1;
        for (int s = 0; s < stars; ++s) {
            // Keeps the row centred on 80 with a step of 15: three stars stand at 65, 80 and 95,
            // and seven run from 35 to 125.
            const float x = 80.0f + (static_cast<float>(s) - static_cast<float>(stars - 1) * 0.5f) * 15.0f;
            img.fill(polygon(star({x, 122}, 7, 3, 5)), rgb(255, 250, 220));
        }
        const fs::path file = out / ("UIPic/s" + std::to_string(t + 1) + ".png");
        ok &= report(img.save(file), file);
    }
    return ok;
}

bool buttons(const fs::path& out) {
    bool ok = true;
    // Writes to the shared ok, so one failed face makes the whole function return false while the
    // rest are still drawn.
    auto save = [&](const Image& img, const std::string& name) {
        const fs::path file = out / ("UIPic/" + name + ".png");
        ok &= report(img.save(file), file);
    };
    // Vibration on: a phone shaking between two pairs of waves; off: greyed and struck out.
    for (int on = 0; on < 2; ++on) {
        Image img(128, 128);
        const vec4 face = on ? rgb(60, 190, 120) : rgb(150, 150, 150);
        img.fill(roundedRect({4, 4}, {124, 124}, 26), shade(face, 0.7f));
        // Slightly smaller than the dark plate below it and set higher, leaving a rim of 4 pixels
        // at the top and 6 at the bottom.
        img.fill(roundedRect({8, 8}, {120, 118}, 22), verticalGradient(tint(face, 0.3f), face, 8, 118));
        img.fill(roundedRect({48, 30}, {80, 98}, 7), rgb(255, 255, 255));
        img.fill(roundedRect({53, 38}, {75, 84}, 3), face);
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 2; ++k) {
                // The waves stand at 90 and 99 on the right and mirrored at 38 and 29 on the left.
                // The outer one is taller, 40 pixels against 28.
                const float x = 64.0f + static_cast<float>(side) * (26.0f + 9.0f * static_cast<float>(k));
                img.fill(roundedRect({x - 2.5f, 50.0f - 6.0f * static_cast<float>(k)},
                                     {x + 2.5f, 78.0f + 6.0f * static_cast<float>(k)}, 2.5f),
                         rgb(255, 255, 255));
            }
        // Drawn last, so that the bar crosses the phone and the waves.
        if (!on) img.fill(polygon({{30, 36}, {38, 28}, {98, 92}, {90, 100}}), rgb(200, 40, 40));
        save(img, on ? "btn_shake" : "btn_shake2");
    }
    // Skin arrows.
    for (int right = 0; right < 2; ++right) {
        Image img(128, 128);
        img.fill(circle({64, 64}, 58), rgb(30, 60, 120, 0.9f));
        img.fill(circle({64, 64}, 52), verticalGradient(rgb(90, 170, 255), rgb(40, 110, 220), 12, 116));
        // Mirrors the arrow about the middle: its tip lies at x 88 for right and at 40 for left.
        const float s = right ? 1.0f : -1.0f;
        img.fill(polygon({{64 - 16 * s, 34}, {64 + 24 * s, 64}, {64 - 16 * s, 94}}), rgb(255, 255, 255));
        save(img, right ? "btn_right" : "btn_left");
    }
    // Music on and off: a note, struck out when off.
    for (int on = 0; on < 2; ++on) {
        Image img(128, 128);
        const vec4 face = on ? rgb(250, 170, 40) : rgb(150, 150, 150);
        img.fill(circle({64, 64}, 58), shade(face, 0.7f));
        img.fill(circle({64, 64}, 53), verticalGradient(tint(face, 0.3f), face, 12, 116));
        img.fill(circle({54, 86}, 13), rgb(255, 255, 255));
        img.fill(roundedRect({61, 30}, {68, 88}, 2), rgb(255, 255, 255));
        img.fill(polygon({{61, 28}, {90, 40}, {90, 52}, {61, 42}}), rgb(255, 255, 255));
        if (!on) img.fill(polygon({{30, 36}, {38, 28}, {98, 92}, {90, 100}}), rgb(200, 40, 40));
        save(img, on ? "music_on" : "music_off");
    }
    // A plain rounded panel, white so that widgets tint it.
    Image panel(96, 96);
    panel.fill(roundedRect({2, 2}, {94, 94}, 18), rgb(255, 255, 255));
    save(panel, "panel");
    return ok;
}

// Looks its text up with at(), which throws for a missing key. wordPictures checks the keys before
// it calls this and the other word pictures.
bool startButton(const fs::path& out, const Words& words) {
    Image start(320, 120);
    start.fill(roundedRect({4, 8}, {316, 116}, 40), rgb(170, 70, 0));
    start.fill(roundedRect({4, 4}, {316, 108}, 40), verticalGradient(rgb(255, 190, 60), rgb(250, 120, 20), 4, 108));
    // The height of 56 is the middle of the bright face, which spans 4 to 108, and not of the
    // whole button with its darker lower edge.
    start.text(words.at("menu.start"), 54, {160, 56}, rgb(255, 255, 255), 2.5f, rgb(170, 70, 0), 280);
    const fs::path file = out / "UIPic/btn_start.png";
    return report(start.save(file), file);
}

// The six congratulation pictures: a burst of rays in a colour of its own behind a word of praise.
bool winPictures(const fs::path& out, const Words& words) {
    const std::array<vec4, 6> colors = {rgb(255, 80, 80),  rgb(255, 170, 40),  rgb(80, 200, 120),
                                        rgb(70, 160, 255), rgb(180, 100, 255), rgb(255, 110, 190)};
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        const vec4 c = colors[static_cast<std::size_t>(i)];
        Image img(512, 320);
        const vec2 centre(256, 160);
        for (int r = 0; r < 16; ++r) {
            // Sixteen rays start 22.5 degrees apart and each is 11.25 degrees wide, so rays and
            // gaps are equal. The picture's number turns the burst a little further each time.
            const float a0 = 2 * kPi * static_cast<float>(r) / 16.0f + static_cast<float>(i) * 0.2f,
                        a1 = a0 + 2 * kPi / 32.0f;
            // A length of 400 carries the rays beyond the corners, which lie about 302 pixels from
            // the centre.
            img.fill(polygon({centre, centre + vec2(std::cos(a0), std::sin(a0)) * 400.0f,
                              centre + vec2(std::cos(a1), std::sin(a1)) * 400.0f}),
                     tint(c, 0.55f) * vec4(1, 1, 1, 0.8f));
        }
        img.fill(circle(centre, 120), tint(c, 0.8f) * vec4(1, 1, 1, 0.9f));
        for (int s = 0; s < 9; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / 9.0f + static_cast<float>(i);
            // The stars follow an ellipse, because the picture is wider than it is high. With
            // their radius of 16 they reach at most 216 across and 136 down from the centre,
            // inside its 256 and 160.
            const vec2 p = centre + vec2(std::cos(a) * 200.0f, std::sin(a) * 120.0f);
            img.fill(polygon(star(p, 16, 7, 5, a)), rgb(255, 240, 120));
        }
        // Drawn after the rays, disc and stars, so that nothing covers the word.
        img.text(words.at("win." + std::to_string(i + 1)), 84, centre, rgb(255, 255, 255), 5.0f, shade(c, 0.6f), 470);
        const fs::path file = out / ("UIPic/zimian" + std::to_string(i + 1) + ".png");
        ok &= report(img.save(file), file);
    }
    return ok;
}

// The countdown's two words: "准备" on a blue badge, then "开始!" bursting out of an orange star.
bool countdownPictures(const fs::path& out, const Words& words) {
    bool ok = true;
    Image ready(480, 220);
    ready.fill(roundedRect({10, 18}, {470, 212}, 60), rgb(20, 60, 140, 0.9f));
    ready.fill(roundedRect({10, 8}, {470, 200}, 60), verticalGradient(rgb(110, 190, 255), rgb(40, 110, 230), 8, 200));
    // A faint white strip near the top, laid over the gradient and under the word, which reads as
    // a gloss.
    ready.fill(roundedRect({34, 22}, {446, 70}, 24), rgb(255, 255, 255, 0.25f));
    ready.text(words.at("countdown.ready"), 112, {240, 104}, rgb(255, 255, 255), 5.0f, rgb(20, 60, 140), 420);
    const fs::path readyFile = out / "UIPic/ready.png";
    ok &= report(ready.save(readyFile), readyFile);

    Image go(480, 360);
    const vec2 centre(240, 180);
    // The darker star is 12 larger at its tips and 10 at its notches than the one drawn over it,
    // and what shows is the rim. Its tips reach 176 of the 180 pixels above the centre.
    go.fill(polygon(star(centre, 176, 118, 12)), rgb(190, 70, 0));
    go.fill(polygon(star(centre, 164, 108, 12)), verticalGradient(rgb(255, 220, 80), rgb(255, 120, 20), 16, 344));
    go.fill(circle(centre, 96), rgb(255, 245, 200, 0.35f));
    go.text(words.at("countdown.go"), 104, centre, rgb(255, 255, 255), 5.0f, rgb(190, 50, 0), 300);
    const fs::path goFile = out / "UIPic/go.png";
    ok &= report(go.save(goFile), goFile);
    return ok;
}

// The start scene's title: the game's name in big round letters with a drop shadow, a line on a
// ribbon below, and a few sparkles; transparent around, to float over the sea.
bool titlePicture(const fs::path& out, const Words& words) {
    Image img(1000, 420);
    const vec4 deep = rgb(150, 50, 0), ink = rgb(20, 70, 150);
    const std::string& name = words.at("title.name");
    // The shadow is drawn first, 6 pixels right and 8 down. It passes the same size and width
    // limit as the name itself, so a long name shrinks equally in both and they stay aligned.
    img.text(name, 190, {506, 158}, rgb(10, 40, 90, 0.45f), 10.0f, rgb(10, 40, 90, 0.45f), 940);
    img.text(name, 190, {500, 150}, rgb(255, 214, 60), 9.0f, deep, 940);
    img.fill(roundedRect({250, 292}, {750, 384}, 46), shade(ink, 0.8f));
    img.fill(roundedRect({250, 286}, {750, 374}, 44), verticalGradient(rgb(90, 180, 255), rgb(30, 110, 220), 286, 374));
    // Centred on the ribbon's bright face, from 286 to 374, and kept within 470 of its 500 pixels.
    img.text(words.at("title.ribbon"), 58, {500, 330}, rgb(255, 255, 255), 3.0f, ink, 470);
    for (const vec2 p : {vec2(120, 70), vec2(890, 90), vec2(160, 250), vec2(860, 270)})
        img.fill(polygon(star(p, 26, 10, 4)), rgb(255, 250, 210));
    const fs::path file = out / "UIPic/title.png";
    return report(img.save(file), file);
}

// The first match's steering hint: a fingertip swiping to the right along a fading trail. And
// the icon over a car on ice: a snowflake on a pale disc.
bool hintPictures(const fs::path& out) {
    // Returns the result instead of changing a shared flag, so each call below has to gather it.
    auto save = [&](const Image& img, const char* name) {
        const fs::path file = out / "UIPic" / (std::string(name) + ".png");
        return report(img.save(file), file);
    };
    Image swipe(360, 140);
    for (int k = 0; k < 9; ++k) {
        // Runs from 0 to 1 along the trail: x goes from 40 to 270, the radius from 6 to 14 and the
        // alpha from 0.25 to 0.85. The last dot ends up beneath the fingertip.
        const float t = static_cast<float>(k) / 8.0f;
        swipe.fill(circle({40.0f + 230.0f * t, 70}, 6.0f + 8.0f * t), rgb(255, 255, 255, 0.25f + 0.6f * t));
    }
    swipe.fill(polygon({{292, 40}, {340, 70}, {292, 100}}), rgb(255, 255, 255));
    // Slightly larger than the white disc that follows, which leaves a dark ring 5 pixels wide.
    swipe.fill(circle({270, 70}, 22), rgb(40, 60, 90, 0.9f));
    swipe.fill(circle({270, 70}, 17), rgb(255, 255, 255));
    bool ok = save(swipe, "hint_swipe");

    Image ice(96, 96);
    ice.fill(circle({48, 48}, 44), rgb(30, 90, 150, 0.85f));
    ice.fill(circle({48, 48}, 39), verticalGradient(rgb(225, 245, 255), rgb(150, 210, 245), 10, 86));
    for (int arm = 0; arm < 6; ++arm) {
        const float a = 3.1415927f * static_cast<float>(arm) / 3.0f;
        // d points along the arm and n across it, so the shapes below are written once and turned
        // to six directions, 60 degrees apart.
        const vec2 d(std::cos(a), std::sin(a)), n(-d.y, d.x);
        const vec2 c(48, 48), tip = c + d * 30.0f;
        ice.fill(polygon({c + n * 3.0f, tip + n * 3.0f, tip - n * 3.0f, c - n * 3.0f}), rgb(30, 110, 190));
        const vec2 fork = c + d * 19.0f;
        // Two side branches leave the arm 19 pixels out, at 45 degrees. The sign of side mirrors
        // them, and they reach 29 pixels along, just short of the arm's tip at 30.
        for (float side : {1.0f, -1.0f})
            ice.fill(polygon({fork + n * 2.5f * side, fork + (d + n * side) * 10.0f,
                              fork + (d + n * side) * 10.0f - d * 4.0f, fork - n * 2.5f * side}),
                     rgb(30, 110, 190));
    }
    ok &= save(ice, "ice_icon");
    return ok;
}

bool music(const fs::path& out) {
    constexpr int kRate = 22050;
    const fs::path file = out / "audio/bgm.wav";
    fs::create_directories(file.parent_path());
    // The same rate must go to the synthesiser and into the file, or the loop would play at the
    // wrong speed and pitch.
    return report(engine::writeWav(file, engine::synthesizeMusicLoop(kRate), kRate), file);
}

}  // namespace

// A language's table, or nothing after a line that says what is wrong with it.
std::optional<Words> readWords(const fs::path& file) {
    std::ifstream in(file);
    // Parsing with exceptions off gives a discarded value for bad input. That is not an object, so
    // a missing file and broken JSON both end in the message below.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        std::fprintf(stderr, "contentgen: %s is not an object of key to text\n", file.string().c_str());
        return std::nullopt;
    }
    Words words;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string()) words[it.key()] = it.value().get<std::string>();
    return words;
}

// Checks the needed keys before drawing anything, so a table with a gap yields one message and no
// half-made set of pictures. The message names the output folder, which tells the languages apart.
bool wordPictures(const fs::path& out, const Words& words) {
    for (const char* key : {"menu.start", "countdown.ready", "countdown.go", "title.name", "title.ribbon", "win.1",
                            "win.2", "win.3", "win.4", "win.5", "win.6"})
        if (!words.count(key)) {
            std::fprintf(stderr, "contentgen: %s has no text '%s'\n", out.string().c_str(), key);
            return false;
        }
    bool ok = startButton(out, words);
    ok &= winPictures(out, words);
    ok &= countdownPictures(out, words);
    ok &= titlePicture(out, words);
    return ok;
}

// The default language's pictures where the game looks for pictures, the others' under lang/.
bool everyLanguage(const fs::path& out, const fs::path& tables) {
    bool ok = true;
    for (const std::string& language : engine::Texts::languages()) {
        const std::optional<Words> words = readWords(tables / (language + ".json"));
        const bool isDefault = language == engine::Texts::kDefaultLanguage;
        // The && keeps an empty result from being read: a bad table only turns ok false, and the
        // loop goes on with the next language.
        ok &= words && wordPictures(isDefault ? out : out / "lang" / language, *words);
    }
    return ok;
}

// Exits with 2 for a wrong call, 1 when something could not be made and 0 otherwise. argc counts
// the program's own name, so 3 and 4 mean two or three arguments.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: contentgen OUTPUT_DIR LANGUAGE_TABLES_DIR [APP_ID]\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = carSkins(out);
    // &= evaluates its right side even when ok is already false, so one failure does not keep the
    // later steps from running and reporting theirs.
    ok &= rankBadges(out);
    ok &= buttons(out);
    ok &= everyLanguage(out, argv[2]);
    ok &= hintPictures(out);
    ok &= music(out);
    ok &= soundEffects(out);
    if (argc == 4) ok &= appIcons(out / "icons", argv[3]);
    return ok ? 0 : 1;
}

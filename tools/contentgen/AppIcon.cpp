/*
 * Draws one layered picture at five sizes and writes each as a PNG in the icon theme's folder
 * layout. Shapes are given as signed distances in a fixed 512-unit square and painted back to
 * front onto a floating-point canvas, which becomes 8-bit colour only on saving. A size that fails
 * is reported and the others are still written.
 */
#include "AppIcon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/PngFile.h"

namespace {

using glm::vec2;
using glm::vec4;

vec4 rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// Drawn in a 512-unit square whatever the size, so that every size shows the same picture.
class IconCanvas {
public:
    // The canvas starts fully transparent. Size 64 gives a scale of 0.125 output pixels per unit.
    explicit IconCanvas(int size)
        : size_(size), scale_(static_cast<float>(size) / 512.0f), px_(size * size * 4, 0.0f) {}

    // Fills where the signed distance (in the 512 square, negative inside) is below 0.
    void fill(const std::function<float(vec2)>& sdf, vec4 color) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) {
                // Takes the pixel's centre back into the 512 square: at size 64, pixel 0 lands on
                // 0.5 / 0.125 = 4.
                const vec2 p = (vec2(static_cast<float>(x), static_cast<float>(y)) + 0.5f) / scale_;
                // Scaling the distance to output pixels keeps the soft edge one pixel wide at each
                // size.
                const float coverage = std::clamp(0.5f - sdf(p) * scale_, 0.0f, 1.0f);
                // Skipping empty pixels also keeps blend from dividing by a zero alpha.
                if (coverage > 0.0f) blend(x, y, color, coverage);
            }
    }

    bool save(const std::filesystem::path& file) const {
        engine::Picture p{size_, size_, {}};
        for (const float c : px_)
            p.rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)));
        // A failure here is left for savePng to show, by its false result.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        return engine::savePng(file, p);
    }

private:
    void blend(int x, int y, vec4 c, float coverage) {
        float* d = &px_[static_cast<std::size_t>((y * size_ + x) * 4)];
        const float a = c.a * coverage, outA = a + d[3] * (1.0f - a);
        // Colours are stored without alpha multiplied in, hence the division by the new alpha.
        for (int i = 0; i < 3; ++i) d[i] = (c[i] * a + d[i] * d[3] * (1.0f - a)) / outA;
        d[3] = outA;
    }

    int size_;
    float scale_;
    std::vector<float> px_;
};

auto circle(vec2 c, float r) {
    return [=](vec2 p) { return glm::length(p - c) - r; };
}
auto ellipse(vec2 c, vec2 r) {
    // Exact only on the outline. With radii 200 and 120, a point 20 units past the right end gives
    // (1.1 - 1) * 120 = 12.
    return [=](vec2 p) { return (glm::length((p - c) / r) - 1.0f) * std::min(r.x, r.y); };
}
auto roundedRect(vec2 lo, vec2 hi, float radius) {
    return [=](vec2 p) {
        const vec2 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f - vec2(radius);
        const vec2 q = glm::abs(p - c) - h;
        return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

// A red bumper car on a green island in a blue sea, in a rounded square.
IconCanvas drawIcon(int size) {
    IconCanvas icon(size);
    icon.fill(roundedRect({16, 16}, {496, 496}, 96), rgb(30, 110, 220));
    icon.fill(roundedRect({24, 24}, {488, 488}, 90), rgb(70, 160, 250));
    icon.fill(ellipse({256, 330}, {200, 120}), rgb(150, 95, 45));
    icon.fill(ellipse({256, 300}, {200, 120}), rgb(90, 200, 90));
    // The product lowers alpha alone, making a shadow of quarter strength.
    icon.fill(ellipse({256, 316}, {150, 56}), rgb(30, 30, 40) * vec4(1, 1, 1, 0.25f));
    // Lies under the brighter body and shows below it, from 300 to 320, as its shaded side.
    icon.fill(roundedRect({130, 210}, {382, 320}, 48), rgb(150, 30, 30));
    icon.fill(roundedRect({130, 196}, {382, 300}, 48), rgb(226, 56, 52));
    icon.fill(roundedRect({196, 140}, {316, 230}, 30), rgb(40, 40, 50));
    icon.fill(roundedRect({130, 240}, {382, 262}, 6), rgb(255, 255, 255));
    for (const float x : {180.0f, 332.0f}) icon.fill(circle({x, 318}, 26), rgb(35, 35, 40));
    icon.fill(circle({256, 110}, 18), rgb(255, 240, 120));
    return icon;
}

}  // namespace

bool appIcons(const std::filesystem::path& out, const char* id) {
    bool ok = true;
    for (const int size : {48, 64, 128, 256, 512}) {
        const std::string side = std::to_string(size);
        const std::filesystem::path file = out / "hicolor" / (side + "x" + side) / "apps" / (std::string(id) + ".png");
        if (drawIcon(size).save(file)) continue;
        std::fprintf(stderr, "contentgen: cannot write %s\n", file.string().c_str());
        ok = false;
    }
    return ok;
}

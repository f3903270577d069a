#pragma once
// A screenshot read back for coarse checks: colours of regions, how much changed between two
// pictures and where. Regions are boxes in fractions of the picture, so that one check holds at
// any window size.

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace rendertest {

struct Colour {
    double r = 0, g = 0, b = 0;  // 0..1
};

inline double distance(Colour a, Colour b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// Perceived brightness, 0..1.
inline double brightness(Colour c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

struct Box {
    double left, top, right, bottom;  // fractions of the width and height, y down
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    static Picture load(const std::filesystem::path& file) {
        Picture p;
        int channels = 0;
        if (unsigned char* data =
                stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3)) {
            p.rgb.assign(data, data + static_cast<std::size_t>(p.width) *
                                          static_cast<std::size_t>(p.height) * 3);
            stbi_image_free(data);
        }
        return p;
    }
    bool empty() const { return rgb.empty(); }

    Colour at(int x, int y) const {
        const unsigned char* p =
            &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 3];
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
    }
    // The pixel rows and columns a box covers.
    void span(Box b, int& x0, int& y0, int& x1, int& y1) const {
        x0 = std::clamp(static_cast<int>(b.left * width), 0, width);
        x1 = std::clamp(static_cast<int>(b.right * width), x0, width);
        y0 = std::clamp(static_cast<int>(b.top * height), 0, height);
        y1 = std::clamp(static_cast<int>(b.bottom * height), y0, height);
    }
    Colour mean(Box b) const {
        int x0, y0, x1, y1;
        span(b, x0, y0, x1, y1);
        Colour sum;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Colour c = at(x, y);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
            }
        const double n = std::max(1.0, static_cast<double>(x1 - x0) * (y1 - y0));
        return {sum.r / n, sum.g / n, sum.b / n};
    }
    // The share of a box's pixels whose colour passes `test`.
    template <class Test>
    double shareWhere(Box b, Test test) const {
        int x0, y0, x1, y1;
        span(b, x0, y0, x1, y1);
        std::size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        return static_cast<double>(n) / std::max(1.0, static_cast<double>(x1 - x0) * (y1 - y0));
    }
    // The largest brightness step between neighbouring pixels inside a box: small over a smooth
    // surface, large across an edge.
    double largestStep(Box b) const {
        int x0, y0, x1, y1;
        span(b, x0, y0, x1, y1);
        double step = 0;
        for (int y = y0; y + 1 < y1; ++y)
            for (int x = x0; x + 1 < x1; ++x) {
                const double here = brightness(at(x, y));
                step = std::max({step, std::abs(brightness(at(x + 1, y)) - here),
                                 std::abs(brightness(at(x, y + 1)) - here)});
            }
        return step;
    }
    // The spread (standard deviation) of the brightness over the whole picture.
    double brightnessSpread() const {
        double sum = 0, squares = 0;
        const double n = static_cast<double>(width) * height;
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            const double v = brightness({rgb[i] / 255.0, rgb[i + 1] / 255.0, rgb[i + 2] / 255.0});
            sum += v;
            squares += v * v;
        }
        return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    }
    // Colours told apart at 4 bits a channel.
    std::size_t distinctColours() const {
        std::set<int> seen;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
        return seen.size();
    }
};

// Where two pictures of the same size differ (a channel by more than 8 of 255).
struct Change {
    double share = 0;                               // of all pixels
    Box bounds{0, 0, 0, 0};                         // around every changed pixel
    std::vector<std::pair<double, double>> points;  // the changed pixels' centres, as fractions

    // The share of the box around the change that changed: 1 for a rectangle, 0.5 for a right
    // triangle.
    double fill() const {
        const double area = (bounds.right - bounds.left) * (bounds.bottom - bounds.top);
        return area > 0 ? share / area : 0;
    }
    // The share of the changed pixels that lie in `b`.
    double insideShare(const Box& b) const {
        if (points.empty()) return 0;
        const auto n = std::count_if(points.begin(), points.end(), [&](const auto& p) {
            return p.first >= b.left && p.first < b.right && p.second >= b.top &&
                   p.second < b.bottom;
        });
        return static_cast<double>(n) / static_cast<double>(points.size());
    }
};

inline Change changeBetween(const Picture& a, const Picture& b) {
    Change c;
    if (a.width != b.width || a.height != b.height || a.empty()) return c;
    int x0 = a.width, y0 = a.height, x1 = 0, y1 = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                                   static_cast<std::size_t>(x)) *
                                  3;
            const bool differs = std::abs(a.rgb[i] - b.rgb[i]) > 8 ||
                                 std::abs(a.rgb[i + 1] - b.rgb[i + 1]) > 8 ||
                                 std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 8;
            if (!differs) continue;
            c.points.emplace_back((x + 0.5) / a.width, (y + 0.5) / a.height);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    c.share = static_cast<double>(c.points.size()) / (static_cast<double>(a.width) * a.height);
    if (!c.points.empty())
        c.bounds = {static_cast<double>(x0) / a.width, static_cast<double>(y0) / a.height,
                    static_cast<double>(x1) / a.width, static_cast<double>(y1) / a.height};
    return c;
}

}  // namespace rendertest

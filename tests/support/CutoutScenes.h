#pragma once
// Generated scenes for cutting an object out: an object and its
// surroundings whose colours overlap (both textured, a colour shared), with
// a soft edge, noise, a thin part or a hole, and the object's true pixels.
// The tests hold the cut to them and the benchmark compares it with a peer.
#include "document/Bitmap.h"
#include "outline/Cutout.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

struct TCutoutScene {
    QString name;
    TBitmap picture;
    std::vector<uint8_t> truth; // width * height, 1 in the object
    QRect box;
};

using TColour3 = std::array<double, 3>;

enum class TSceneKind { Textured, SoftEdge, Noisy, ThinPart, Hole };

// `area`: where the object lies (its size sets the textures' scale); by
// default the whole picture.
inline TCutoutScene MakeCutoutScene(TSceneKind kind, int width = 360, int height = 270, unsigned seed = 1, QRect area = QRect())
{
    if (area.isEmpty())
        area = QRect(0, 0, width, height);
    TCutoutScene scene;
    scene.picture = TBitmap::Blank(width, height);
    scene.truth.assign(size_t(width) * height, 0);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, kind == TSceneKind::Noisy ? 24.0f : 6.0f);
    const double cx = area.x() + area.width() * 0.5, cy = area.y() + area.height() * 0.52;
    const double rx = area.width() * 0.26, ry = area.height() * 0.3;
    const double sx = double(area.width()) / 360, sy = double(area.height()) / 270;
    // How far inside the object a point lies: > 0 inside, in pixels roughly.
    const auto inside = [&](double x, double y) {
        const double a = (x - cx) / rx, b = (y - cy) / ry;
        // A blob: an ellipse whose radius wavers with the angle.
        const double angle = std::atan2(b, a);
        const double r = std::sqrt(a * a + b * b) / (1 + 0.12 * std::sin(3 * angle) + 0.06 * std::cos(5 * angle));
        double d = (1 - r) * std::min(rx, ry);
        if (kind == TSceneKind::ThinPart) {
            // An arm five pixels wide, out to the right and up.
            const double ax = x - (cx + rx * 0.8), ay = y - (cy - ry * 0.2);
            if (ax > -5 && ax < 70 * sx && std::abs(ay + ax * 0.35) < 2.5 * sy + 0.5)
                d = std::max(d, 2.5 * sy + 0.5 - std::abs(ay + ax * 0.35));
        }
        if (kind == TSceneKind::Hole) {
            const double hx = x - (cx - rx * 0.2), hy = y - (cy + ry * 0.1);
            d = std::min(d, std::sqrt(hx * hx + hy * hy) - std::min(rx, ry) * 0.22);
        }
        return d;
    };
    // Each side's second colour lies near the other side's: with the noise
    // their colours overlap.
    const TColour3 objectColours[2] = {{196, 64, 52}, {176, 150, 116}};
    const TColour3 restColours[2] = {{84, 124, 66}, {150, 140, 122}};
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    QImage& image = scene.picture.image();
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double d = inside(x + 0.5, y + 0.5);
            // The edge: sharp, or a ramp four pixels wide.
            const double soft = kind == TSceneKind::SoftEdge ? 4.0 : 0.6;
            const double alpha = std::clamp(0.5 + d / soft, 0.0, 1.0);
            // Textures: patches of each palette's two colours.
            const double t1 = 0.5 + 0.5 * std::sin(x * 0.11 / sx + std::sin(y * 0.07 / sy) * 2.0);
            const double t2 = 0.5 + 0.5 * std::sin(y * 0.09 / sy + std::cos(x * 0.05 / sx) * 2.5);
            const double mo = t1 > 0.62 ? 1.0 : 0.0, mr = t2 > 0.55 ? 1.0 : 0.0;
            for (int c = 0; c < 3; ++c) {
                const double o = objectColours[0][size_t(c)] * (1 - mo) + objectColours[1][size_t(c)] * mo;
                const double r = restColours[0][size_t(c)] * (1 - mr) + restColours[1][size_t(c)] * mr;
                const double v = alpha * o + (1 - alpha) * r + noise(random);
                row[3 * x + (2 - c)] = uchar(std::clamp(v, 0.0, 255.0));
            }
            if (alpha >= 0.5) {
                scene.truth[size_t(y) * width + size_t(x)] = 1;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    }
    const int margin = std::max(6, area.width() / 36);
    scene.box = QRect(QPoint(std::max(0, x0 - margin), std::max(0, y0 - margin)),
                      QPoint(std::min(width - 1, x1 + margin), std::min(height - 1, y1 + margin)));
    static const char* const names[] = {"textured", "soft edge", "noisy", "thin part", "hole"};
    scene.name = QString::fromLatin1(names[int(kind)]);
    return scene;
}

// Intersection over union of a cut with the truth.
template <typename Inside>
double IntersectionOverUnion(const TCutoutScene& scene, Inside inside)
{
    int64_t both = 0, either = 0;
    const int w = scene.picture.width();
    for (int y = 0; y < scene.picture.height(); ++y)
        for (int x = 0; x < w; ++x) {
            const bool a = inside(x, y), b = scene.truth[size_t(y) * w + size_t(x)] != 0;
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / double(either) : 1.0;
}

// A stroke where the cut is most wrong: in the middle of the widest patch
// of pixels it got wrong, marking what the truth says.
inline TCutoutStroke Correction(const TCutoutScene& scene, const TCutout& cut)
{
    const int w = scene.picture.width(), h = scene.picture.height();
    std::vector<int> depth(size_t(w) * h, 0);
    // How far each wrong pixel lies from a right one (chessboard distance),
    // in two passes.
    const auto wrong = [&](int x, int y) { return cut.objectContains(x, y) != (scene.truth[size_t(y) * w + size_t(x)] != 0); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (wrong(x, y)) {
                int d = 1 << 20;
                for (const auto& [dx, dy] : {std::pair{-1, 0}, {0, -1}, {-1, -1}, {1, -1}})
                    d = std::min(d, x + dx < 0 || y + dy < 0 || x + dx >= w ? 0 : depth[size_t(y + dy) * w + size_t(x + dx)]);
                depth[size_t(y) * w + size_t(x)] = d + 1;
            }
    int best = 0, bx = 0, by = 0;
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& d = depth[size_t(y) * w + size_t(x)];
            if (d == 0)
                continue;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 1}})
                d = std::min(d, x + dx < 0 || y + dy >= h || x + dx >= w ? 1 : depth[size_t(y + dy) * w + size_t(x + dx)] + 1);
            if (d > best)
                best = d, bx = x, by = y;
        }
    TCutoutStroke stroke;
    stroke.points = {TPoint{bx, by}};
    stroke.radius = std::max(1, best / 2);
    stroke.object = scene.truth[size_t(by) * w + size_t(bx)] != 0;
    return stroke;
}

// A scene scaled up by a whole factor with a Lanczos filter of three lobes,
// as photo software enlarges a photo; its truth and box scaled with it.
inline TCutoutScene ScaledUp(const TCutoutScene& photo, int k)
{
    const int w = photo.picture.width(), h = photo.picture.height();
    const int W = w * k, H = h * k;
    // The taps and weights of each output phase, the same along both axes.
    struct TPhase {
        int first;
        float weight[6];
    };
    std::vector<TPhase> phases(static_cast<size_t>(k));
    const auto lanczos = [](double x) {
        if (x == 0)
            return 1.0;
        if (std::abs(x) >= 3)
            return 0.0;
        const double px = std::numbers::pi * x;
        return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
    };
    for (int p = 0; p < k; ++p) {
        const double u = (p + 0.5) / k - 0.5;
        const int first = int(std::floor(u)) - 2;
        double sum = 0;
        for (int t = 0; t < 6; ++t)
            sum += lanczos(u - (first + t));
        for (int t = 0; t < 6; ++t)
            phases[size_t(p)].weight[t] = float(lanczos(u - (first + t)) / sum);
        phases[size_t(p)].first = first;
    }
    // Each source row widened once, then the output rows mixed from six.
    std::vector<float> wide(size_t(h) * W * 3);
    const QImage& source = photo.picture.image();
    for (int y = 0; y < h; ++y) {
        const uchar* row = source.constScanLine(y);
        float* out = wide.data() + size_t(y) * W * 3;
        for (int X = 0; X < W; ++X) {
            const TPhase& ph = phases[size_t(X % k)];
            const int base = X / k + ph.first;
            float c[3] = {0, 0, 0};
            for (int t = 0; t < 6; ++t) {
                const int x = std::clamp(base + t, 0, w - 1);
                for (int i = 0; i < 3; ++i)
                    c[i] += ph.weight[t] * row[3 * x + i];
            }
            for (int i = 0; i < 3; ++i)
                out[3 * X + i] = c[i];
        }
    }
    TCutoutScene big;
    big.name = photo.name;
    big.picture = TBitmap::Blank(W, H);
    QImage& image = big.picture.image();
    for (int Y = 0; Y < H; ++Y) {
        const TPhase& ph = phases[size_t(Y % k)];
        const int base = Y / k + ph.first;
        uchar* out = image.scanLine(Y);
        for (int X = 0; X < 3 * W; ++X) {
            float v = 0;
            for (int t = 0; t < 6; ++t)
                v += ph.weight[t] * wide[size_t(std::clamp(base + t, 0, h - 1)) * W * 3 + size_t(X)];
            out[X] = uchar(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    big.truth.resize(size_t(W) * H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            big.truth[size_t(Y) * W + size_t(X)] = photo.truth[size_t(Y / k) * w + size_t(X / k)];
    big.box = QRect(photo.box.x() * k, photo.box.y() * k, photo.box.width() * k, photo.box.height() * k);
    return big;
}

// A scene of flat, noisy colours: the object where `inside(x, y)` holds,
// another kind of surroundings where `patch(x, y)` holds (a shadow, a
// table), the rest the plain surroundings; the box round the object, or
// `box` when given. Colours as RGB.
template <typename Inside, typename Patch>
TCutoutScene MakeShapesScene(int width, int height, Inside inside, Patch patch, TColour3 objectColour, TColour3 patchColour,
                             TColour3 restColour, QRect box = QRect(), unsigned seed = 3)
{
    TCutoutScene scene;
    scene.picture = TBitmap::Blank(width, height);
    scene.truth.assign(size_t(width) * height, 0);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 8.0f);
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    QImage& image = scene.picture.image();
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool in = inside(x, y);
            const TColour3& c = in ? objectColour : patch(x, y) ? patchColour : restColour;
            for (int k = 0; k < 3; ++k)
                row[3 * x + (2 - k)] = uchar(std::clamp(c[size_t(k)] + noise(random), 0.0, 255.0));
            if (in) {
                scene.truth[size_t(y) * width + size_t(x)] = 1;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    }
    const int mx = std::max(3, (x1 - x0) / 20), my = std::max(3, (y1 - y0) / 20);
    scene.box = box.isEmpty() ? QRect(QPoint(std::max(0, x0 - mx), std::max(0, y0 - my)), QPoint(std::min(width - 1, x1 + mx), std::min(height - 1, y1 + my)))
                              : box;
    return scene;
}

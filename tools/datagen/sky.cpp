// Sky functions of a unit direction and the face-to-direction mapping of the
// sky cube's planes (each plane's image lies with u along its local x and v
// along its local y, turned to face the cube's centre).
#include "sky.h"

#include "noise.h"
#include "rng.h"

#include <cmath>
#include <cstring>

const char* const sky_faces[6] = {"py", "ny", "pz", "nz", "px", "nx"};

Vector3 sky_face_direction(const char* face, float u, float v) {
    const float a = u - 0.5f, b = v - 0.5f;
    if (std::strcmp(face, "py") == 0) {
        return Vector3(a, 0.5f, -b);
    }
    if (std::strcmp(face, "ny") == 0) {
        return Vector3(a, -0.5f, b);
    }
    if (std::strcmp(face, "pz") == 0) {
        return Vector3(a, b, 0.5f);
    }
    if (std::strcmp(face, "nz") == 0) {
        return Vector3(a, -b, -0.5f);
    }
    if (std::strcmp(face, "px") == 0) {
        return Vector3(0.5f, b, -a);
    }
    return Vector3(-0.5f, b, a);
}

namespace {

// Stars from a 3-D lattice of cells around the sphere of radius star_grid:
// a cell may hold one star, seen where the direction comes within its small
// angular radius. Only stars within half a cell of the sphere count, so the
// 27 cells around a direction hold every star that can reach it.
constexpr float star_grid = 100.0f;

Rgba stars(const Vector3& d) {
    const float px = d.x * star_grid, py = d.y * star_grid, pz = d.z * star_grid;
    const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py)),
              cz = static_cast<int>(std::floor(pz));
    Rgba sum = rgb(0, 0, 0);
    for (int k = -1; k <= 1; ++k) {
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int x = cx + i, y = cy + j, z = cz + k;
                if (hash3f(x, y, z, 9001u) > 0.035f) {
                    continue;
                }
                const float sx = x + hash3f(x, y, z, 1u), sy = y + hash3f(x, y, z, 2u),
                            sz = z + hash3f(x, y, z, 3u);
                const float r = std::sqrt(sx * sx + sy * sy + sz * sz);
                if (std::fabs(r - star_grid) > 0.5f) {
                    continue;
                }
                const Vector3 s(sx / r, sy / r, sz / r);
                const float ang_sq = 2.0f * (1.0f - dot_product(d, s)); // chord length squared
                const float size = 0.0022f + 0.0022f * hash3f(x, y, z, 4u);
                const float glow = std::exp(-ang_sq / (size * size));
                if (glow < 1e-3f) {
                    continue;
                }
                const float m = hash3f(x, y, z, 5u);
                const float bright = 0.25f + 0.75f * m * m * m;
                const float tint = hash3f(x, y, z, 6u);
                const Rgba col = tint < 0.3f   ? rgb(0.75f, 0.85f, 1.0f)
                                 : tint < 0.8f ? rgb(1.0f, 1.0f, 1.0f)
                                               : rgb(1.0f, 0.9f, 0.7f);
                sum = added(sum, scaled(col, bright * glow));
            }
        }
    }
    return sum;
}

Rgba nebula(const Vector3& d) {
    // Two large-scale density fields give the clouds their shape; a third
    // picks the colour, so hue changes are independent of brightness.
    const float n1 = fbm(d.x * 1.8f + 3.1f, d.y * 1.8f, d.z * 1.8f - 1.7f, 6, 11u);
    const float n2 = fbm(d.x * 3.5f, d.y * 3.5f + 5.2f, d.z * 3.5f, 5, 12u);
    const float hue = fbm(d.x * 1.2f, d.y * 1.2f, d.z * 1.2f + 8.0f, 3, 13u);
    // A soft band along a tilted great circle, like a galactic plane.
    const Vector3 axis = Vector3(0.3f, 0.85f, -0.42f).normalized();
    const float band = std::exp(-dot_product(d, axis) * dot_product(d, axis) * 6.0f);

    const float dens = smoothstep(-0.15f, 0.55f, n1 + 0.35f * band) *
                       (0.55f + 0.45f * smoothstep(-0.4f, 0.5f, n2));
    const Rgba violet = rgb(0.30f, 0.10f, 0.38f), blue = rgb(0.08f, 0.14f, 0.38f),
               teal = rgb(0.04f, 0.26f, 0.30f);
    const float h = clamp01(hue * 1.4f + 0.5f);
    const Rgba cloud = h < 0.5f ? mix(violet, blue, h * 2.0f) : mix(blue, teal, h * 2.0f - 1.0f);
    Rgba c = rgb(0.012f, 0.012f, 0.022f);
    c = added(c, scaled(cloud, dens * dens * 1.1f));
    // Bright wisps where both fields peak.
    const float wisp = smoothstep(0.35f, 0.7f, n1 + 0.3f * n2);
    c = added(c, scaled(rgb(0.35f, 0.25f, 0.45f), wisp * 0.25f));
    c = added(c, stars(d));
    c.r = std::fmin(c.r, 1.0f);
    c.g = std::fmin(c.g, 1.0f);
    c.b = std::fmin(c.b, 1.0f);
    return c;
}

Rgba daylight(const Vector3& d) {
    const Rgba zenith = rgb(0.22f, 0.42f, 0.80f), haze = rgb(0.75f, 0.78f, 0.80f),
               earth = rgb(0.30f, 0.25f, 0.18f);
    const Vector3 sun = Vector3(-200.0f, 250.0f, -400.0f).normalized();
    Rgba sky = mix(haze, zenith, std::pow(clamp01(d.y), 0.45f));
    // Warm glow around the sun and a small bright disc.
    const float cs = dot_product(d, sun);
    sky = added(sky, scaled(rgb(1.0f, 0.85f, 0.55f), 0.35f * std::pow(clamp01(cs), 24.0f)));
    sky = mix(sky, rgb(1.0f, 0.98f, 0.9f), smoothstep(0.9985f, 0.9993f, cs));

    if (d.y > 0.0f) {
        // A flat cloud layer seen in perspective; it thins out towards the
        // horizon, where its texels would shrink to nothing.
        const float k = 1.0f / (d.y + 0.12f);
        const float cx = d.x * k * 1.3f, cz = d.z * k * 1.3f;
        const float n = fbm(cx, cz, 0.5f, 6, 21u);
        const float detail = fbm(cx * 3.0f, cz * 3.0f, 2.5f, 3, 22u);
        const float cover = smoothstep(0.02f, 0.45f, n + 0.15f * detail);
        const float shade = 0.85f + 0.15f * clamp01(detail + 0.5f);
        const float fade = smoothstep(0.0f, 0.25f, d.y);
        sky = mix(sky, scaled(rgb(1.0f, 1.0f, 1.0f), shade), cover * fade * 0.85f);
    }
    // Below the horizon the mud plain runs out into the haze.
    const float g = fbm(d.x * 6.0f, d.y * 6.0f, d.z * 6.0f, 4, 23u);
    const Rgba ground = scaled(earth, 0.85f + 0.3f * g);
    Rgba c = mix(sky, ground, smoothstep(0.0f, -0.12f, d.y));
    c.a = 1.0f;
    return c;
}

} // namespace

Image make_sky_face(Sky sky, const char* face, int size) {
    Image img(size, size);
    const float inv = 1.0f / static_cast<float>(size - 1);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const Vector3 n = sky_face_direction(face, c * inv, 1.0f - r * inv).normalized();
            img.at(c, r) = sky == Sky::nebula ? nebula(n) : daylight(n);
        }
    }
    return img;
}

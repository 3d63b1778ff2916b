// Exhibit geometry. Bodies are lofts: a chain of ellipses (centre and two
// half axes) sampled around and joined into a tube closed at both ends.
// Each part is appended to its model's mesh and then turned outward by its
// own signed volume, so every part winds counter-clockwise from outside.
#include "models.h"

#include "math/scalar.h"
#include "math/spline_basis.h"

#include <cmath>

namespace {

struct Section {
    Vector3 centre, a, b; // the ellipse centre + cos(t) a + sin(t) b
};

void flip_faces_from(Mesh& m, size_t first) {
    for (size_t i = first; i < m.faces.size(); ++i) {
        std::swap(m.faces[i][1], m.faces[i][2]);
    }
}

// Appends a closed tube through the sections, capped by the vertices cap0
// (before the first section) and cap1 (after the last), and turns it outward.
void add_loft(Mesh& m, const std::vector<Section>& sections, int around, const Vector3& cap0,
              const Vector3& cap1) {
    const size_t first_face = m.faces.size();
    const unsigned base = static_cast<unsigned>(m.points.size());
    const unsigned n = static_cast<unsigned>(around);
    for (const Section& s : sections) {
        for (int k = 0; k < around; ++k) {
            const scalar_t t = two_pi * static_cast<scalar_t>(k) / static_cast<scalar_t>(around);
            m.points.push_back(s.centre + std::cos(t) * s.a + std::sin(t) * s.b);
        }
    }
    const unsigned rings = static_cast<unsigned>(sections.size());
    for (unsigned r = 0; r + 1 < rings; ++r) {
        for (unsigned k = 0; k < n; ++k) {
            const unsigned a = base + r * n + k, b = base + r * n + (k + 1) % n;
            m.faces.push_back({a, b, b + n});
            m.faces.push_back({a, b + n, a + n});
        }
    }
    const unsigned start = static_cast<unsigned>(m.points.size()), end = start + 1;
    m.points.push_back(cap0);
    m.points.push_back(cap1);
    const unsigned last = base + (rings - 1) * n;
    for (unsigned k = 0; k < n; ++k) {
        m.faces.push_back({start, base + (k + 1) % n, base + k});
        m.faces.push_back({end, last + k, last + (k + 1) % n});
    }
    if (signed_volume(m, first_face) < 0.0) {
        flip_faces_from(m, first_face);
    }
}

void add_loft(Mesh& m, const std::vector<Section>& sections, int around) {
    add_loft(m, sections, around, sections.front().centre, sections.back().centre);
}

// An ellipsoid as a loft of horizontal rings, closed by its two poles.
void add_ellipsoid(Mesh& m, const Vector3& centre, const Vector3& radii, int rings, int around) {
    std::vector<Section> secs;
    for (int r = 1; r < rings; ++r) {
        const scalar_t phi = pi * static_cast<scalar_t>(r) / static_cast<scalar_t>(rings);
        const scalar_t s = std::sin(phi);
        secs.push_back({centre + Vector3(0, 0, radii.z * std::cos(phi)), Vector3(radii.x * s, 0, 0),
                        Vector3(0, radii.y * s, 0)});
    }
    add_loft(m, secs, around, centre + Vector3(0, 0, radii.z), centre - Vector3(0, 0, radii.z));
}

// A value of a table sampled at equal steps over 0..1, by Catmull-Rom.
scalar_t table_at(const scalar_t* table, int count, scalar_t t) {
    const scalar_t u = clamp(t, 0.0f, 1.0f) * static_cast<scalar_t>(count - 1);
    int i = static_cast<int>(u);
    if (i >= count - 1) {
        i = count - 2;
    }
    auto at = [&](int k) { return table[k < 0 ? 0 : (k >= count ? count - 1 : k)]; };
    return catmull_rom_spline(at(i - 1), at(i), at(i + 1), at(i + 2), u - static_cast<scalar_t>(i));
}

// Moves every point so the bounding box is centred on the origin.
void centre_mesh(Mesh& m) {
    Vector3 lo = m.points.front(), hi = lo;
    for (const Vector3& p : m.points) {
        lo = Vector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = Vector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const Vector3 mid = (lo + hi) * 0.5f;
    for (Vector3& p : m.points) {
        p = p - mid;
    }
}

scalar_t bump(scalar_t x, scalar_t z, scalar_t cx, scalar_t cz, scalar_t sx, scalar_t sz) {
    const scalar_t dx = (x - cx) / sx, dz = (z - cz) / sz;
    return std::exp(-(dx * dx + dz * dz));
}

} // namespace

double signed_volume(const Mesh& mesh, size_t first_face) {
    double v = 0.0;
    for (size_t i = first_face; i < mesh.faces.size(); ++i) {
        const Vector3& a = mesh.points[mesh.faces[i][0]];
        const Vector3& b = mesh.points[mesh.faces[i][1]];
        const Vector3& c = mesh.points[mesh.faces[i][2]];
        v += dot_product(a, cross_product(b, c));
    }
    return v / 6.0;
}

Mesh make_dolphin() {
    Mesh m;
    // Body: half height, half width and centre-line height along the body,
    // from the tail stock (t = 0) to the tip of the beak (t = 1).
    static const scalar_t height[21] = {1.5f,  3.0f,  4.5f,  6.5f,  9.0f,  12.0f, 15.0f,
                                        18.0f, 21.0f, 23.5f, 25.5f, 27.0f, 27.5f, 27.0f,
                                        25.5f, 23.0f, 19.5f, 14.0f, 7.5f,  5.5f,  2.0f};
    static const scalar_t width[21] = {1.5f,  2.5f,  3.5f,  5.0f,  7.0f,  9.0f,  11.5f,
                                       14.0f, 16.0f, 17.8f, 19.0f, 19.8f, 20.0f, 19.6f,
                                       18.6f, 17.0f, 14.5f, 10.5f, 6.5f,  4.5f,  1.8f};
    static const scalar_t lift[21] = {0.0f, 0.5f, 1.0f, 1.5f,  2.0f,  2.5f,  3.0f,
                                      3.0f, 3.0f, 3.0f, 3.0f,  3.0f,  2.8f,  2.5f,
                                      2.0f, 1.2f, 0.0f, -2.0f, -4.5f, -6.0f, -6.5f};
    std::vector<Section> body;
    const int rings = 80;
    for (int r = 0; r <= rings; ++r) {
        const scalar_t t = static_cast<scalar_t>(r) / rings;
        body.push_back({Vector3(-100.0f + 200.0f * t, table_at(lift, 21, t), 0),
                        Vector3(0, table_at(height, 21, t), 0),
                        Vector3(0, 0, table_at(width, 21, t))});
    }
    add_loft(m, body, 24);

    // Dorsal fin, curving backwards as it rises from the back.
    std::vector<Section> fin;
    for (int r = 0; r <= 8; ++r) {
        const scalar_t h = static_cast<scalar_t>(r) / 8;
        fin.push_back({Vector3(5.0f - 28.0f * std::pow(h, 1.5f), 24.0f + 24.0f * h, 0),
                       Vector3(18.0f * (1.0f - h) + 2.0f, 0, 0),
                       Vector3(0, 0, 3.0f * (1.0f - h) + 0.6f)});
    }
    add_loft(m, fin, 16);

    // Flukes: two flat swept blades to either side of the tail stock.
    for (scalar_t side : {-1.0f, 1.0f}) {
        std::vector<Section> fluke;
        for (int r = 0; r <= 8; ++r) {
            const scalar_t s = static_cast<scalar_t>(r) / 8;
            fluke.push_back(
                {Vector3(-97.0f - 14.0f * std::pow(s, 1.3f), 0.5f, side * (1.0f + 27.0f * s)),
                 Vector3(11.0f * (1.0f - s) + 3.0f, 0, 0),
                 Vector3(0, 2.2f * (1.0f - s) + 0.5f, 0)});
        }
        add_loft(m, fluke, 16);
    }

    // Flippers, reaching down, out and back from the chest.
    for (scalar_t side : {-1.0f, 1.0f}) {
        const Vector3 root(36.0f, -8.0f, side * 13.0f);
        const Vector3 dir = Vector3(-0.5f, -0.55f, side * 0.67f).normalized();
        const Vector3 thick = cross_product(dir, Vector3(1, 0, 0)).normalized();
        std::vector<Section> flipper;
        for (int r = 0; r <= 8; ++r) {
            const scalar_t s = static_cast<scalar_t>(r) / 8;
            flipper.push_back({root + dir * (24.0f * s), Vector3(8.0f * (1.0f - s) + 2.0f, 0, 0),
                               thick * (2.0f * (1.0f - s) + 0.5f)});
        }
        add_loft(m, flipper, 16);
    }
    centre_mesh(m);
    return m;
}

Mesh make_duck() {
    Mesh m;
    // Body, with the tail end swept up.
    const size_t body_first = m.points.size();
    add_ellipsoid(m, Vector3(-50, 0, -250), Vector3(600, 480, 330), 24, 40);
    for (size_t i = body_first; i < m.points.size(); ++i) {
        Vector3& p = m.points[i];
        if (p.x < -300.0f) {
            const scalar_t d = (-300.0f - p.x) / 350.0f;
            p.z += 260.0f * d * d * (0.5f + 0.5f * (p.z + 580.0f) / 660.0f);
        }
    }
    add_ellipsoid(m, Vector3(340, 0, 190), Vector3(270, 260, 270), 22, 36); // head
    add_ellipsoid(m, Vector3(640, 0, 135), Vector3(210, 150, 70), 12, 28);  // beak
    for (scalar_t side : {-1.0f, 1.0f}) {
        add_ellipsoid(m, Vector3(540, side * 130, 265), Vector3(45, 45, 50), 8, 14); // eyes
    }
    centre_mesh(m);
    return m;
}

Mesh make_face() {
    Mesh m;
    const int rings = 28, around = 72;
    const scalar_t rx = 45.0f, rz = 50.0f;
    // Depth in front of the mask's rim at (x, z): a half ellipsoid with the
    // features of a face raised and hollowed on it, fading out to the rim.
    auto depth = [&](scalar_t x, scalar_t z) {
        const scalar_t r2 = (x / rx) * (x / rx) + (z / rz) * (z / rz);
        const scalar_t shell = 25.0f * std::sqrt(std::fmax(0.0f, 1.0f - r2));
        const scalar_t inside = std::fmin(1.0f, 4.0f * std::fmax(0.0f, 1.0f - r2));
        scalar_t f = 13.0f * bump(x, z, 0, -2, 5.5f, 11.0f);                       // nose
        f += 6.0f * bump(x, z, 0, -12, 7.0f, 4.0f);                                // nose tip
        f += 4.0f * (bump(x, z, -15, 15, 12, 4) + bump(x, z, 15, 15, 12, 4));      // brows
        f -= 7.0f * (bump(x, z, -15, 6, 7, 5) + bump(x, z, 15, 6, 7, 5));          // eye hollows
        f += 2.0f * (bump(x, z, -15, 6, 3, 2.2f) + bump(x, z, 15, 6, 3, 2.2f));    // eyes
        f += 3.0f * (bump(x, z, -22, -10, 9, 8) + bump(x, z, 22, -10, 9, 8));      // cheeks
        f += 3.0f * (bump(x, z, 0, -21, 11, 2.6f) + bump(x, z, 0, -27, 10, 2.6f)); // lips
        f -= 3.0f * bump(x, z, 0, -24, 10, 1.2f);                                  // mouth
        f += 3.5f * bump(x, z, 0, -38, 10, 6);                                     // chin
        return shell + inside * f;
    };
    m.points.push_back(Vector3(0, depth(0, 0), 0));
    for (int r = 1; r <= rings; ++r) {
        const scalar_t f = static_cast<scalar_t>(r) / rings;
        for (int k = 0; k < around; ++k) {
            const scalar_t t = two_pi * static_cast<scalar_t>(k) / around;
            const scalar_t x = rx * f * std::cos(t), z = rz * f * std::sin(t);
            m.points.push_back(Vector3(x, depth(x, z), z));
        }
    }
    const unsigned n = around;
    for (unsigned k = 0; k < n; ++k) {
        m.faces.push_back({0, 1 + (k + 1) % n, 1 + k});
    }
    for (unsigned r = 0; r + 1 < static_cast<unsigned>(rings); ++r) {
        for (unsigned k = 0; k < n; ++k) {
            const unsigned a = 1 + r * n + k, b = 1 + r * n + (k + 1) % n;
            m.faces.push_back({a, b, b + n});
            m.faces.push_back({a, b + n, a + n});
        }
    }
    // Wind the front (the side facing +y) counter-clockwise.
    double facing = 0.0;
    for (const auto& f : m.faces) {
        facing += cross_product(m.points[f[1]] - m.points[f[0]], m.points[f[2]] - m.points[f[0]]).y;
    }
    if (facing < 0.0) {
        flip_faces_from(m, 0);
    }
    centre_mesh(m);
    return m;
}

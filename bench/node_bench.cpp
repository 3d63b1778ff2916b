// Transform nodes in one run against their peers: a three-level tree whose
// leaves turn by a sine controller, against the same tree of Irrlicht 1.8
// empty scene nodes with rotation animators (null driver, no display); a
// 1000-key track against a flat vector of key times searched with
// std::upper_bound; and a particle's static-time step against a bare vector.
#include "irrlicht_null.h"
#include "korvite/scene/xform_node.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// 10 top-level nodes, 100 middle nodes and 1000 leaves: 1110 nodes in each tree.
const int fanout = 10; // top-level nodes, children of each, leaves of each
// Time advances 16 ms per iteration, so every iteration asks for a new time.
const std::uint32_t frame_ms = 16;

// The nodes are held through unique_ptr, so the raw parent and child pointers stay valid while the
// vector grows.
struct Tree {
    // Depth first, so every parent is evaluated before its children.
    std::vector<std::unique_ptr<XFormNode>> nodes;
};

// A position that varies with the index. For example, i = 4 gives (1, 1, 2).
Vector3 offset(int i) {
    return Vector3(static_cast<scalar_t>(i % 3), 1.0f, static_cast<scalar_t>(i) * 0.5f);
}

// The node is stored first, then given a static position (time_none). A parent link is set in both
// directions, on the child and in the parent's list.
XFormNode* add_node(Tree& tree, XFormNode* parent, int i) {
    tree.nodes.push_back(std::make_unique<XFormNode>());
    XFormNode* node = tree.nodes.back().get();
    node->set_position(offset(i), time_none);
    if (parent) {
        node->parent = parent;
        parent->children.push_back(node);
    }
    return node;
}

// The order is depth first: each top node, then each middle node followed directly by its 10
// leaves. Only the leaves get the sine controller, on the rotation channel.
Tree make_tree() {
    Tree tree;
    MotionController spin(CTRL_SIN, TIME_FREE);
    spin.set_sin_func(0.5f, 3.0f, 0.0f);
    spin.set_control_axis(2);
    for (int i = 0; i < fanout; i++) {
        XFormNode* top = add_node(tree, nullptr, i);
        for (int j = 0; j < fanout; j++) {
            XFormNode* mid = add_node(tree, top, j);
            for (int k = 0; k < fanout; k++) {
                add_node(tree, mid, k)->add_controller(spin, CTRL_ROTATION);
            }
        }
    }
    return tree;
}

// Every iteration evaluates each node's PRS at the new time and builds its matrix. Items are
// iterations × 1110 nodes.
void node_tree(benchmark::State& state) {
    Tree tree = make_tree();
    std::uint32_t t = 0;
    for (auto _ : state) {
        t += frame_ms;
        for (const auto& node : tree.nodes) {
            Matrix4x4 world = node->get_prs(t).get_xform_matrix();
            benchmark::DoNotOptimize(world);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(tree.nodes.size()));
}

// The same 10 × 10 × 10 shape and positions, with a rotation animator on each leaf. The device is
// created per run, and the whole tree is dropped with it at the end.
void irrlicht_tree(benchmark::State& state) {
    using namespace irr;
    IrrlichtDevice* device = create_null_device();
    if (!device) {
        state.SkipWithError("no Irrlicht null device");
        return;
    }
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ISceneNode* root = smgr->getRootSceneNode();
    auto add = [&](scene::ISceneNode* parent, int i) {
        scene::ISceneNode* node = smgr->addEmptySceneNode(parent);
        Vector3 p = offset(i);
        node->setPosition(core::vector3df(p.x, p.y, p.z));
        return node;
    };
    long count = 0;
    for (int i = 0; i < fanout; i++) {
        scene::ISceneNode* top = add(root, i);
        count++;
        for (int j = 0; j < fanout; j++) {
            scene::ISceneNode* mid = add(top, j);
            count++;
            for (int k = 0; k < fanout; k++) {
                scene::ISceneNode* leaf = add(mid, k);
                scene::ISceneNodeAnimator* spin =
                    smgr->createRotationAnimator(core::vector3df(0, 0.5f, 0));
                leaf->addAnimator(spin);
                // addAnimator takes its own reference, so this reference from
                // createRotationAnimator is released here.
                spin->drop();
                count++;
            }
        }
    }
    u32 t = 0;
    for (auto _ : state) {
        t += frame_ms;
        // Animating the root recurses through all 1110 nodes, running the leaf animators and
        // updating absolute transforms.
        root->OnAnimate(t);
        // ClobberMemory stops the compiler from discarding the animation's stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    device->drop();
}

const int key_total = 1000;
const int query_total = 4096;

struct Track {
    std::vector<Keyframe> keys;
    std::vector<std::uint32_t> queries; // random times inside the track
};

// Distinct sorted random times; rotations walk in small random steps, as
// between the keys of an animation.
const Track& track() {
    // Built once. The fixed seed 77 gives every run the same keys and queries.
    static const Track tr = [] {
        Track res;
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<std::uint32_t> times;
        std::uniform_int_distribution<std::uint32_t> time(0, 10000000);
        // A single random time may repeat an earlier one. Sorting and de-duplicating after each
        // push keep going until there are 1000 distinct, sorted times. This cost is paid once, at
        // start-up.
        while (times.size() < key_total) {
            times.push_back(time(rng));
            std::sort(times.begin(), times.end());
            times.erase(std::unique(times.begin(), times.end()), times.end());
        }
        Quaternion rot;
        for (std::uint32_t t : times) {
            // Each key's rotation is the previous one turned by a small random rotation of angle
            // at most 0.3 in magnitude. Renormalizing keeps rounding drift from de-normalizing the
            // chain.
            rot = Quaternion(Vector3(unit(rng), unit(rng), unit(rng)).normalized(),
                             0.3f * unit(rng)) *
                  rot;
            rot.normalize();
            // The position lies within ±100 per axis and the scale within 1.0 to 2.0 per axis.
            PRS prs(Vector3(unit(rng), unit(rng), unit(rng)) * 100, rot,
                    Vector3(1.5f, 1.5f, 1.5f) + Vector3(unit(rng), unit(rng), unit(rng)) * 0.5f,
                    Vector3());
            res.keys.emplace_back(prs, t);
        }
        // Queries fall between the first and last key times inclusive, so none of them uses the
        // clamp before or after the track.
        std::uniform_int_distribution<std::uint32_t> inside(times.front(), times.back());
        for (int i = 0; i < query_total; i++) {
            res.queries.push_back(inside(rng));
        }
        return res;
    }();
    return tr;
}

void node_keys(benchmark::State& state) {
    const Track& tr = track();
    XFormNode node;
    for (const Keyframe& k : tr.keys) {
        node.add_keyframe(k);
    }
    for (auto _ : state) {
        for (std::uint32_t t : tr.queries) {
            PRS prs = node.get_prs(t);
            benchmark::DoNotOptimize(prs);
        }
    }
    state.SetItemsProcessed(state.iterations() * query_total);
}

// The same interpolation written directly over flat arrays.
struct FlatTrack {
    std::vector<std::uint32_t> times;
    std::vector<PRS> prs;

    // upper_bound finds the first key strictly after t. i == 0 means t is before every key. An
    // exact hit, or a t past the last key, returns key k0. Otherwise position and scale are
    // interpolated linearly and rotation with slerp. Example: times {100, 200}, t = 150 gives i =
    // 1, k0 = 0, f = 0.5. prs must not be empty.
    PRS at(std::uint32_t t) const {
        auto i = std::upper_bound(times.begin(), times.end(), t) - times.begin();
        if (i == 0) {
            return prs.front();
        }
        std::size_t k0 = static_cast<std::size_t>(i) - 1;
        if (times[k0] == t || static_cast<std::size_t>(i) == times.size()) {
            return prs[k0];
        }
        const PRS& a = prs[k0];
        const PRS& b = prs[k0 + 1];
        // The division is done in double because times reach 10 000 000, beyond the range where
        // float holds every integer exactly.
        auto f = static_cast<scalar_t>(static_cast<double>(t - times[k0]) /
                                       static_cast<double>(times[k0 + 1] - times[k0]));
        return PRS(a.position + (b.position - a.position) * f, slerp(a.rotation, b.rotation, f),
                   a.scale + (b.scale - a.scale) * f, Vector3());
    }
};

void flat_keys(benchmark::State& state) {
    const Track& tr = track();
    FlatTrack flat;
    for (const Keyframe& k : tr.keys) {
        flat.times.push_back(k.time);
        flat.prs.push_back(k.prs);
    }
    for (auto _ : state) {
        for (std::uint32_t t : tr.queries) {
            PRS prs = flat.at(t);
            benchmark::DoNotOptimize(prs);
        }
    }
    state.SetItemsProcessed(state.iterations() * query_total);
}

// Repeated queries at one time: a copy out of the cache.
void node_keys_cached(benchmark::State& state) {
    const Track& tr = track();
    XFormNode node;
    for (const Keyframe& k : tr.keys) {
        node.add_keyframe(k);
    }
    // The same time is used for every query, so the node sees repeated identical requests.
    std::uint32_t t = tr.queries[0];
    for (auto _ : state) {
        for (int i = 0; i < query_total; i++) {
            PRS prs = node.get_prs(t);
            benchmark::DoNotOptimize(prs);
        }
    }
    state.SetItemsProcessed(state.iterations() * query_total);
}

// One particle step: the static position moved and read back.
const int particle_total = 1000;
const Vector3 velocity(0.01f, -0.02f, 0.005f);

// Nodes are default-constructed. translate with time_none moves the static position, which is then
// read back.
void node_particles(benchmark::State& state) {
    std::vector<XFormNode> particles(particle_total);
    for (auto _ : state) {
        for (XFormNode& p : particles) {
            p.translate(velocity, time_none);
            Vector3 pos = p.get_position(time_none);
            benchmark::DoNotOptimize(pos);
        }
    }
    state.SetItemsProcessed(state.iterations() * particle_total);
}

// The baseline: the same step on plain vectors, with no node.
void flat_particles(benchmark::State& state) {
    std::vector<Vector3> particles(particle_total);
    for (auto _ : state) {
        for (Vector3& p : particles) {
            p += velocity;
            Vector3 pos = p;
            benchmark::DoNotOptimize(pos);
        }
    }
    state.SetItemsProcessed(state.iterations() * particle_total);
}

} // namespace

// All seven are registered here, after the anonymous namespace, and run in this order.
BENCHMARK(node_tree);
BENCHMARK(irrlicht_tree);
BENCHMARK(node_keys);
BENCHMARK(flat_keys);
BENCHMARK(node_keys_cached);
BENCHMARK(node_particles);
BENCHMARK(flat_particles);

BENCHMARK_MAIN();

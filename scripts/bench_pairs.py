"""The benchmark pairs of scripts/bench: runs the binaries and prints the table.

Each pair names a benchmark of the engine and its peer in the same binary,
the measure compared (real or CPU time per iteration, or a counter such as
time per simulated second) and what the peer is:
  peer    a library or textbook form doing the same work
  floor   bare calls doing less than the engine: the least the work can cost
  unlike  different work on each side, shown for information only
"""

import argparse
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

# binary, engine benchmark, peer benchmark, kind, measure
PAIRS = [
    ("math_bench", "engine_mat4_product", "glm_mat4_product", "peer", "cpu"),
    ("math_bench", "engine_mat4_transform", "glm_mat4_transform", "peer", "cpu"),
    ("math_bench", "engine_mat4_inverse", "glm_mat4_inverse", "peer", "cpu"),
    ("math_bench", "engine_quat_slerp", "glm_quat_slerp", "peer", "cpu"),
    ("curve_bench", "BM_CurveByParameter/1000", "BM_VectorByParameter/1000", "peer", "cpu"),
    ("curve_bench", "BM_CurveByArcLength/1000", "BM_VectorByArcLength/1000", "peer", "cpu"),
    ("curve_bench", "BM_CurveTableBuild/1000", "BM_VectorTableBuild/1000", "peer", "cpu"),
    ("music_bench", "BM_callback_path", "BM_bare_ov_read", "floor", "cpu"),
    ("image_bench", "BM_load_image/png_rgb", "BM_stb_image/png_rgb", "peer", "cpu"),
    ("image_bench", "BM_load_image/png_rgba", "BM_stb_image/png_rgba", "peer", "cpu"),
    ("image_bench", "BM_load_image/jpeg", "BM_stb_image/jpeg", "peer", "cpu"),
    ("image_bench", "BM_load_image/png_rgb", "BM_bare_decoder/png_rgb", "floor", "cpu"),
    ("image_bench", "BM_load_image/jpeg", "BM_bare_decoder/jpeg", "floor", "cpu"),
    ("trimesh_bench", "BM_calculate_edges", "BM_map_edges", "peer", "cpu"),
    ("trimesh_bench", "BM_calculate_normals", "BM_listed_normals", "peer", "cpu"),
    ("trimesh_bench", "BM_index_array", "BM_bare_index_copy", "floor", "cpu"),
    ("mesh_gen_bench", "BM_create_sphere", "BM_irrlicht_sphere", "peer", "cpu"),
    ("mesh_gen_bench", "BM_create_cylinder", "BM_irrlicht_cylinder", "peer", "cpu"),
    ("mesh_gen_bench", "BM_create_plane", "BM_irrlicht_plane", "peer", "cpu"),
    ("mesh_gen_bench", "BM_create_teapot", "BM_bernstein_teapot", "peer", "cpu"),
    ("marching_cubes_bench", "BM_ScalarField/23", "BM_SharedTextbook/23", "peer", "cpu"),
    ("marching_cubes_bench", "BM_ScalarField/64", "BM_SharedTextbook/64", "peer", "cpu"),
    ("marching_cubes_bench", "BM_ScalarField/23", "BM_EvaluateOnly/23", "floor", "cpu"),
    ("marching_cubes_bench", "BM_ScalarField/23", "BM_Textbook/23", "unlike", "cpu"),
    ("node_bench", "node_tree", "irrlicht_tree", "peer", "cpu"),
    ("node_bench", "node_keys", "flat_keys", "peer", "cpu"),
    ("node_bench", "node_particles", "flat_particles", "floor", "cpu"),
    ("cull_bench", "cull/sphere_visible", "cull/flat_visible", "peer", "cpu"),
    ("cull_bench", "BM_target_camera_activate/0", "BM_glm_activate", "peer", "cpu"),
    ("cull_bench", "BM_target_camera_activate/1", "BM_glm_activate", "peer", "cpu"),
    ("particles_bench", "BM_korvite_update", "BM_irrlicht_update", "peer", "per_sim_s"),
    ("particles_bench", "BM_korvite_update_draw", "BM_irrlicht_draw_all", "unlike", "real"),
    ("draw_bench", "BM_draw_buffer_object", "BM_bare_buffer_object", "peer", "real"),
    ("draw_bench", "BM_draw_small_meshes", "BM_bare_small_meshes", "peer", "real"),
    ("draw_bench", "BM_draw_points", "BM_bare_immediate_quads", "peer", "real"),
    ("capture_bench", "BM_screen_capture", "BM_bare_read_fwrite", "floor", "real"),
    ("capture_bench", "BM_screen_capture", "BM_bare_tga", "peer", "real"),
    ("object_bench", "BM_object_render", "BM_bare_same_calls", "peer", "real"),
    ("object_bench", "BM_object_render_env_mapped", "BM_bare_same_calls_env_mapped", "peer",
     "real"),
    ("scene_bench", "BM_scene_render", "BM_irrlicht_draw_all", "peer", "real"),
    ("loader_bench", "BM_load_scene_3ds", "BM_assimp/3ds", "peer", "cpu"),
    ("loader_bench", "BM_load_scene_3ds", "BM_lib3ds_load_eval", "peer", "cpu"),
    ("loader_bench", "BM_load_mesh_ply", "BM_assimp/ply", "peer", "cpu"),
    ("loader_bench", "BM_load_mesh_ply", "BM_fgets_strtof_floor", "floor", "cpu"),
]

# A counter shown beside the times where both sides have it.
SIDE_COUNTERS = ["faults"]

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def binaries():
    seen = []
    for p in PAIRS:
        if p[0] not in seen:
            seen.append(p[0])
    return seen


def run_binary(launcher, path, repetitions, min_time):
    """The iterations of one process: {name: [entries of its repetitions]}."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        cmd = [launcher, path, "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_enable_random_interleaving=true",
               "--benchmark_min_time=%g" % min_time,
               "--benchmark_out=" + out.name, "--benchmark_out_format=json",
               "--benchmark_format=console"]
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, cwd=tempfile.gettempdir())
        if done.returncode != 0:
            sys.stderr.write("%s failed (%d):\n%s" % (path, done.returncode, done.stderr))
            return None
        with open(out.name) as f:
            report = json.load(f)
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        runs.setdefault(b["run_name"], []).append(b)
    return runs


def measure(entry, what):
    if what in ("real", "cpu"):
        return entry[what + "_time"] * UNIT_NS[entry["time_unit"]]
    return entry[what] * 1e9  # counters in seconds


def median_of(entries, what):
    values = [measure(e, what) for e in entries if what in ("real", "cpu") or what in e]
    return statistics.median(values) if values else None


def spread_of(entries, what):
    """The repetitions' interquartile range over their median."""
    values = sorted(measure(e, what) for e in entries if what in ("real", "cpu") or what in e)
    if len(values) < 4:
        return (values[-1] - values[0]) / statistics.median(values) if values else 0.0
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / statistics.median(values)


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def build_name(build):
    """The build type and its compiler flags, as the build's CMake cache holds them."""
    cache = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                key, sep, value = line.rstrip("\n").partition("=")
                if sep:
                    cache[key.split(":")[0]] = value
    except OSError:
        return os.path.basename(os.path.normpath(build))
    kind = cache.get("CMAKE_BUILD_TYPE", "")
    flags = " ".join((cache.get("CMAKE_CXX_FLAGS", "") + " " +
                      cache.get("CMAKE_CXX_FLAGS_" + kind.upper(), "")).split())
    return "%s (%s)" % (kind or "no build type", flags) if flags else kind or "no build type"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list-binaries", action="store_true")
    ap.add_argument("--build", action="append", default=[],
                    help="a build directory; given more than once, each build is measured")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--min-time", type=float, default=0.2)
    ap.add_argument("--only", default=".")
    ap.add_argument("--launcher")
    args = ap.parse_args()
    if args.list_binaries:
        print(" ".join(binaries()))
        return 0

    chosen = [b for b in binaries() if re.search(args.only, b)]
    if not chosen:
        sys.stderr.write("no benchmark binary matches %s\n" % args.only)
        return 2
    if not args.build:
        sys.stderr.write("no build directory given\n")
        return 2
    builds = args.build
    names = {build: build_name(build) for build in builds}
    short = {build: names[build].split(" ")[0] for build in builds}
    loads = [load()]
    started = time.strftime("%Y-%m-%d %H:%M")
    # results[build, binary] = one {name: entries} per run. The builds'
    # processes take turns in one shuffled order, so that a change in the
    # machine's load falls on both alike.
    results = {(build, b): [] for build in builds for b in chosen}
    order = list(results)
    rng = random.Random(1)
    for r in range(args.runs):
        rng.shuffle(order)
        for build, b in order:
            sys.stderr.write("run %d/%d: %s %s\n" % (r + 1, args.runs, short[build], b))
            got = run_binary(args.launcher, os.path.join(build, "bench", b), args.repetitions,
                             args.min_time)
            if got is not None:
                results[build, b].append(got)
        loads.append(load())

    measured = " and ".join("%s in %s/" % (names[build], os.path.basename(os.path.normpath(build)))
                            for build in builds)
    print("Ran %s: %s; %d runs of each binary, %d repetitions of each benchmark in a run, "
          "random interleaving; %d cores; load average (1, 5, 15 min) %s at the start, %s at "
          "the end." % (started, measured, args.runs, args.repetitions, os.cpu_count(), loads[0],
                        loads[-1]))
    print()
    print("| binary | engine | peer | kind | measure | build | engine | peer | ratio "
          "| range over runs | spread | faults engine/peer |")
    print("|---|---|---|---|---|---|---:|---:|---:|---|---:|---|")
    for b, engine, peer, kind, what in PAIRS:
        for build in builds:
            if (build, b) in results:
                print(table_row(results[build, b], b, engine, peer, kind, what, short[build]))
    return 0


def table_row(runs, b, engine, peer, kind, what, build):
    """The pair's row: medians, ratio and spreads over the runs of one build."""
    ratios, e_med, p_med, spreads, faults = [], [], [], [], ([], [])
    for run in runs:
        if engine not in run or peer not in run:
            continue
        e = median_of(run[engine], what)
        p = median_of(run[peer], what)
        if e is None or p is None or p == 0:
            continue
        ratios.append(e / p)
        e_med.append(e)
        p_med.append(p)
        spreads.append(max(spread_of(run[engine], what), spread_of(run[peer], what)))
        for side, name in ((0, engine), (1, peer)):
            for c in SIDE_COUNTERS:
                vals = [x[c] for x in run[name] if c in x]
                if vals:
                    faults[side].append(statistics.median(vals))
    measure_name = "time/sim s" if what == "per_sim_s" else what + " time"
    if not ratios:
        return "| %s | %s | %s | %s | %s | %s | - | - | missing | | | |" % (
            b, engine, peer, kind, measure_name, build)
    fault_text = ""
    if faults[0] and faults[1]:
        fault_text = "%.4g / %.4g" % (statistics.median(faults[0]), statistics.median(faults[1]))
    return "| %s | %s | %s | %s | %s | %s | %s | %s | %.2f | %.2f-%.2f | %.0f%% | %s |" % (
        b, engine, peer, kind, measure_name, build, show_time(statistics.median(e_med)),
        show_time(statistics.median(p_med)), statistics.median(ratios), min(ratios),
        max(ratios), 100 * statistics.median(spreads), fault_text)


if __name__ == "__main__":
    sys.exit(main())

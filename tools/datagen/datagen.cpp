// The catalogue of generated files and the driver that writes them: one job
// per file, taken by worker threads in catalogue order (the longest first).
#include "datagen.h"

#include "curve_data.h"
#include "image_writer.h"
#include "lettering.h"
#include "model_writer.h"
#include "models.h"
#include "ogg_writer.h"
#include "report.h"
#include "sky.h"
#include "song.h"
#include "sprites.h"
#include "surfaces.h"
#include "text_files.h"
#include "whole_file.h"

#include "gfx/curve.h"
#include "gfx/curve_file.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Created before any job runs so that each catalogued path's directory exists when the workers
// start writing.
const char* const subdirs[] = {"data", "data/img", "data/geom", "data/music", "data/sdr"};

// The template arguments fix the sky and face, so each face fits in the catalogue as a plain
// function pointer; only the width is passed on and the height is ignored.
template <Sky sky, int face>
Image sky_face(int w, int) {
    return make_sky_face(sky, sky_faces[face], w);
}

// label indexes the four captions; the catalogue's width and height are not passed on to
// make_label.
template <int label>
Image label_image(int, int) {
    static const char* const captions[4] = {"DOLPHIN", "DUCK", "FACE", "TEAPOT"};
    return make_label(captions[label]);
}

// These adapters give the image makers the catalogue's (width, height) signature: the logos and
// screens ignore both sizes, and the square textures use the width only.
Image presents(int, int) {
    return make_presents_logo();
}
Image title(int, int) {
    return make_title_logo();
}
Image greets(int, int) {
    return make_greetings();
}
Image loading(int, int) {
    return make_loading_screen();
}
Image spark(int w, int) {
    return make_spark(w);
}
Image star(int w, int) {
    return make_star(w);
}
Image stone(int w, int) {
    return make_stone(w);
}
Image brick(int w, int) {
    return make_brick(w);
}
Image mud(int w, int) {
    return make_mud(w);
}

// Renders the image at its catalogue size, then encodes it by format: JPEG at quality 90, or PNG
// with or without alpha. The final false covers a format value outside the enum.
bool write_image(const std::string& path, const ImageInfo& info) {
    const Image img = info.make(info.width, info.height);
    switch (info.format) {
    case ImageFormat::jpeg:
        return write_jpeg(path, img, 90);
    case ImageFormat::png_rgb:
        return write_png(path, img, false);
    case ImageFormat::png_rgba:
        return write_png(path, img, true);
    }
    return false;
}

// Formatted by the engine's own writer, so the format is right by
// construction.
bool write_curve_file(const std::string& path, const CurveData& data) {
    // Control points go in the listed order. A failure to format the text is reported here, and
    // write_whole_file handles failures while writing.
    CatmullRomSplineCurve curve;
    curve.set_name(data.name.c_str());
    for (const Vector3& p : data.points) {
        curve.add_control_point(p);
    }
    std::string text;
    if (!curve_text(&curve, &text)) {
        report_error("failed to write %s", path.c_str());
        return false;
    }
    return write_whole_file(path, text);
}

// path stays relative so it can be listed and filtered; write receives it joined to the output
// directory.
struct Job {
    std::string path; // relative to the output directory
    std::function<bool(const std::string& full_path)> write;
};

// Rebuilt on every call. Each lambda captures its inputs by value, so a job stays valid after the
// local tables it came from are gone.
std::vector<Job> jobs() {
    std::vector<Job> list;
    list.push_back({"data/music/tidemoor.ogg",
                    [](const std::string& p) { return write_ogg_vorbis(p, render_song()); }});
    for (const ImageInfo& info : image_catalogue()) {
        list.push_back({info.path, [info](const std::string& p) { return write_image(p, info); }});
    }
    const struct {
        const char* path;
        const char* object;
        Mesh (*make)();
    } models[] = {{"data/geom/dolphin.3ds", "Loft01", make_dolphin},
                  {"data/geom/duck.3ds", "Object03", make_duck},
                  {"data/geom/chrmface.3ds", "0main01", make_face}};
    for (const auto& m : models) {
        list.push_back(
            {m.path, [m](const std::string& p) { return write_3ds(p, m.object, m.make()); }});
    }
    // Text contents are produced here while the list is built, not when a job runs; each job only
    // writes the string it captured.
    const std::pair<const char*, std::string> texts[] = {
        {"korvite.conf", korvite_conf()},
        {"demoscript", demoscript()},
        {"data/tex_list", texture_list()},
        {"data/sdr/xfade.glsl", xfade_shader()},
    };
    for (const auto& t : texts) {
        const std::string contents = t.second;
        list.push_back(
            {t.first, [contents](const std::string& p) { return write_text_file(p, contents); }});
    }
    for (const TextFile& f : particle_files()) {
        const std::string contents = f.contents;
        list.push_back(
            {f.path, [contents](const std::string& p) { return write_text_file(p, contents); }});
    }
    for (const CurveData& c : curve_data()) {
        list.push_back({c.path, [c](const std::string& p) { return write_curve_file(p, c); }});
    }
    return list;
}

} // namespace

// Built once on first use. listed chooses what goes into data/tex_list, and only the loading
// screen is left out.
const std::vector<ImageInfo>& image_catalogue() {
    using F = ImageFormat;
    static const std::vector<ImageInfo> images = {
        {"data/img/nebula_py.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 0>},
        {"data/img/nebula_ny.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 1>},
        {"data/img/nebula_pz.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 2>},
        {"data/img/nebula_nz.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 3>},
        {"data/img/nebula_px.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 4>},
        {"data/img/nebula_nx.jpg", F::jpeg, 512, 512, true, sky_face<Sky::nebula, 5>},
        {"data/img/py.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 0>},
        {"data/img/ny.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 1>},
        {"data/img/pz.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 2>},
        {"data/img/nz.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 3>},
        {"data/img/px.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 4>},
        {"data/img/nx.jpg", F::jpeg, 512, 512, true, sky_face<Sky::daylight, 5>},
        {"data/img/presents.png", F::png_rgba, 512, 128, true, presents},
        {"data/img/title.png", F::png_rgba, 1024, 128, true, title},
        {"data/img/volcano.jpg", F::jpeg, 512, 256, true, make_lava},
        {"data/img/cracks.jpg", F::jpeg, 512, 256, true, make_cracks},
        {"data/img/tavisko.jpg", F::jpeg, 512, 512, true, stone},
        {"data/img/brick1_base1.jpg", F::jpeg, 512, 512, true, brick},
        {"data/img/mud.jpg", F::jpeg, 512, 512, true, mud},
        {"data/img/greets.png", F::png_rgba, 1024, 512, true, greets},
        {"data/img/label_dolphin.png", F::png_rgba, 256, 256, true, label_image<0>},
        {"data/img/label_duck.png", F::png_rgba, 256, 256, true, label_image<1>},
        {"data/img/label_face.png", F::png_rgba, 256, 256, true, label_image<2>},
        {"data/img/label_teapot.png", F::png_rgba, 256, 256, true, label_image<3>},
        {"data/img/spark.png", F::png_rgba, 64, 64, true, spark},
        {"data/img/star.png", F::png_rgba, 32, 32, true, star},
        {"data/img/loading.jpg", F::jpeg, 1024, 512, false, loading},
    };
    return images;
}

// One path per line, each ending in a newline, in catalogue order; with no listed images the
// result is empty.
std::string texture_list() {
    std::string list;
    for (const ImageInfo& info : image_catalogue()) {
        if (info.listed) {
            list += info.path;
            list += '\n';
        }
    }
    return list;
}

// Builds the full job list just to read its paths, so every text, particle file and curve is
// generated along the way; images, models and the song are not.
std::vector<std::string> generated_files() {
    std::vector<std::string> paths;
    for (const Job& job : jobs()) {
        paths.push_back(job.path);
    }
    return paths;
}

bool generate_data(const std::string& outdir, int threads, const FileFilter& select) {
    std::error_code ec;
    // Missing, unusable and non-directory outputs each get their own message, and nothing is
    // created in any of those cases.
    const fs::file_status status = fs::status(outdir, ec);
    if (status.type() == fs::file_type::not_found) {
        report_error("output directory %s does not exist", outdir.c_str());
        return false;
    }
    if (ec) {
        report_error("output directory %s: %s", outdir.c_str(), ec.message().c_str());
        return false;
    }
    if (status.type() != fs::file_type::directory) {
        report_error("output directory %s is not a directory", outdir.c_str());
        return false;
    }
    for (const char* sub : subdirs) {
        const fs::path dir = fs::path(outdir) / sub;
        // create_directories succeeds on a directory that already exists, so running again into
        // the same output works.
        fs::create_directories(dir, ec);
        if (ec) {
            report_error("could not create %s: %s", dir.c_str(), ec.message().c_str());
            return false;
        }
    }
    std::vector<Job> list = jobs();
    // An empty select keeps every job; otherwise only paths it accepts remain, still in catalogue
    // order.
    if (select) {
        std::vector<Job> picked;
        for (Job& job : list) {
            if (select(job.path)) {
                picked.push_back(std::move(job));
            }
        }
        list.swap(picked);
    }
    // next hands out job indices: each increment gives one index to one worker, so no job runs
    // twice, and a worker stops at the first index past the end.
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (size_t i = next++; i < list.size(); i = next++) {
            if (!list[i].write((fs::path(outdir) / list[i].path).string())) {
                // A failed job does not stop the others; every remaining job still runs and the
                // result becomes false.
                ok = false;
            }
        }
    };
    // A count below 1 becomes 1, so the caller runs every job itself.
    if (threads < 1) {
        threads = 1;
    }
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    // The calling thread works as well, so threads counts it: threads - 1 helpers are started and
    // all are joined before the result is read.
    worker();
    for (std::thread& t : pool) {
        t.join();
    }
    return ok;
}

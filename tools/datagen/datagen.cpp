// The catalogue of generated files and the driver that writes them: one job
// per file, taken by worker threads in catalogue order (the longest first).
#include "datagen.h"

#include "image_writer.h"
#include "lettering.h"
#include "ogg_writer.h"
#include "report.h"
#include "sky.h"
#include "song.h"
#include "sprites.h"
#include "surfaces.h"
#include "text_files.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char* const subdirs[] = {"data", "data/img", "data/geom", "data/music", "data/sdr"};

Image make_image(const ImageInfo& info) {
    const std::string name = fs::path(info.path).filename().string();
    const std::string stem = fs::path(info.path).stem().string();
    if (stem.rfind("nebula_", 0) == 0) {
        return make_sky_face(Sky::nebula, stem.c_str() + 7, info.width);
    }
    for (const char* face : sky_faces) {
        if (stem == face) {
            return make_sky_face(Sky::daylight, face, info.width);
        }
    }
    if (name == "presents.png") {
        return make_presents_logo();
    }
    if (name == "title.png") {
        return make_title_logo();
    }
    if (name == "greets.png") {
        return make_greetings();
    }
    if (name == "loading.jpg") {
        return make_loading_screen();
    }
    if (stem.rfind("label_", 0) == 0) {
        std::string caption = stem.substr(6);
        for (char& c : caption) {
            c = static_cast<char>(c - 'a' + 'A');
        }
        return make_label(caption);
    }
    if (name == "spark.png") {
        return make_spark(info.width);
    }
    if (name == "star.png") {
        return make_star(info.width);
    }
    if (name == "volcano.jpg") {
        return make_lava(info.width, info.height);
    }
    if (name == "cracks.jpg") {
        return make_cracks(info.width, info.height);
    }
    if (name == "tavisko.jpg") {
        return make_stone(info.width);
    }
    if (name == "brick1_base1.jpg") {
        return make_brick(info.width);
    }
    return make_mud(info.width);
}

bool write_image(const std::string& path, const ImageInfo& info) {
    const Image img = make_image(info);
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

struct Job {
    std::string path; // relative to the output directory
    std::function<bool(const std::string& full_path)> write;
};

std::vector<Job> jobs() {
    std::vector<Job> list;
    list.push_back({"data/music/tidemoor.ogg",
                    [](const std::string& p) { return write_ogg_vorbis(p, render_song()); }});
    for (const ImageInfo& info : image_catalogue()) {
        list.push_back({info.path, [info](const std::string& p) { return write_image(p, info); }});
    }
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
    return list;
}

} // namespace

const std::vector<ImageInfo>& image_catalogue() {
    using F = ImageFormat;
    static const std::vector<ImageInfo> images = {
        {"data/img/nebula_py.jpg", F::jpeg, 512, 512, true},
        {"data/img/nebula_ny.jpg", F::jpeg, 512, 512, true},
        {"data/img/nebula_pz.jpg", F::jpeg, 512, 512, true},
        {"data/img/nebula_nz.jpg", F::jpeg, 512, 512, true},
        {"data/img/nebula_px.jpg", F::jpeg, 512, 512, true},
        {"data/img/nebula_nx.jpg", F::jpeg, 512, 512, true},
        {"data/img/py.jpg", F::jpeg, 512, 512, true},
        {"data/img/ny.jpg", F::jpeg, 512, 512, true},
        {"data/img/pz.jpg", F::jpeg, 512, 512, true},
        {"data/img/nz.jpg", F::jpeg, 512, 512, true},
        {"data/img/px.jpg", F::jpeg, 512, 512, true},
        {"data/img/nx.jpg", F::jpeg, 512, 512, true},
        {"data/img/presents.png", F::png_rgba, 512, 128, true},
        {"data/img/title.png", F::png_rgba, 1024, 128, true},
        {"data/img/volcano.jpg", F::jpeg, 512, 256, true},
        {"data/img/cracks.jpg", F::jpeg, 512, 256, true},
        {"data/img/tavisko.jpg", F::jpeg, 512, 512, true},
        {"data/img/brick1_base1.jpg", F::jpeg, 512, 512, true},
        {"data/img/mud.jpg", F::jpeg, 512, 512, true},
        {"data/img/greets.png", F::png_rgba, 1024, 512, true},
        {"data/img/label_dolphin.png", F::png_rgba, 256, 256, true},
        {"data/img/label_duck.png", F::png_rgba, 256, 256, true},
        {"data/img/label_face.png", F::png_rgba, 256, 256, true},
        {"data/img/label_teapot.png", F::png_rgba, 256, 256, true},
        {"data/img/spark.png", F::png_rgba, 64, 64, true},
        {"data/img/star.png", F::png_rgba, 32, 32, true},
        {"data/img/loading.jpg", F::jpeg, 1024, 512, false},
    };
    return images;
}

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

std::vector<std::string> generated_files() {
    std::vector<std::string> paths;
    for (const Job& job : jobs()) {
        paths.push_back(job.path);
    }
    return paths;
}

bool generate_data(const std::string& outdir, int threads, const FileFilter& select) {
    std::error_code ec;
    if (!fs::is_directory(outdir, ec)) {
        report_error("output directory %s does not exist", outdir.c_str());
        return false;
    }
    for (const char* sub : subdirs) {
        const fs::path dir = fs::path(outdir) / sub;
        fs::create_directories(dir, ec);
        if (ec) {
            report_error("could not create %s: %s", dir.c_str(), ec.message().c_str());
            return false;
        }
    }
    std::vector<Job> list = jobs();
    if (select) {
        std::vector<Job> picked;
        for (Job& job : list) {
            if (select(job.path)) {
                picked.push_back(std::move(job));
            }
        }
        list.swap(picked);
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (size_t i = next++; i < list.size(); i = next++) {
            if (!list[i].write((fs::path(outdir) / list[i].path).string())) {
                ok = false;
            }
        }
    };
    if (threads < 1) {
        threads = 1;
    }
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    worker();
    for (std::thread& t : pool) {
        t.join();
    }
    return ok;
}

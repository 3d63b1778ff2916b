// Fuzzes the PLY reader: any bytes read as a file through a memory stream,
// with a preset capability record, so that no graphics context is needed. A
// mesh that loads must fit 16-bit indices, name only its own vertices and
// hold only finite positions.
#include "common/log.h"
#include "korvite/scene/ply.h"
#include "korvite/sys_caps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_system_capabilities(SysCaps{});
    // Every malformed file is reported; the messages are formatted and dropped.
    set_verbosity(0);
    set_log_verbosity(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* fp = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!fp) {
        std::abort();
    }
    std::unique_ptr<TriMesh> mesh(read_mesh_ply(fp, "fuzz.ply"));
    std::fclose(fp);
    if (!mesh) {
        return 0;
    }
    const unsigned long vcount = mesh->get_vertex_array()->get_count();
    if (vcount > max_mesh_vertices) {
        std::abort();
    }
    const Vertex* verts = mesh->get_vertex_array()->get_data();
    for (unsigned long v = 0; v < vcount; ++v) {
        if (!std::isfinite(verts[v].pos.x) || !std::isfinite(verts[v].pos.y) ||
            !std::isfinite(verts[v].pos.z)) {
            std::abort();
        }
    }
    const GeometryArray<Triangle>& tris = *mesh->get_triangle_array();
    for (unsigned long t = 0; t < tris.get_count(); ++t) {
        for (std::uint16_t index : tris.get_data()[t].vertices) {
            if (index >= vcount) {
                std::abort();
            }
        }
    }
    return 0;
}

// The point batch: one client vertex array of positions and colours.
#include "korvite/scene/point_batch.h"

#include <GL/gl.h>
#include <vector>

namespace psys {

namespace {

// Position and colour share one struct, so both arrays use its size as their stride; the colour
// array reads four floats from each Color.
struct BatchPoint {
    Vector3 pos;
    Color color;
};

std::vector<BatchPoint> batch;

} // namespace

void begin_point_batch() {
    batch.clear();
}

void add_batch_point(const Vector3& pos, const Color& color) {
    batch.push_back({pos, color});
}

void end_point_batch() {
    // Returning early keeps &batch[0] from being taken on an empty vector and leaves OpenGL state
    // untouched.
    if (batch.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(BatchPoint), &batch[0].pos);
    glColorPointer(4, GL_FLOAT, sizeof(BatchPoint), &batch[0].color);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(batch.size()));
    // Turning both client arrays off restores the state the next batch expects on entry.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace psys

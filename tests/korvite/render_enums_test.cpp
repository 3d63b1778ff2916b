// The render-state enumerators against the OpenGL headers, at compile time:
// this file has no run-time tests.
#include "korvite/render_enums.h"

#include <GL/gl.h>
#include <GL/glext.h>

// Each engine enumerator must equal the OpenGL constant it names, so a value can reach a GL call
// unchanged; a mismatch fails the build rather than a test run.
static_assert(PRIM_TRIANGLES == GL_TRIANGLES && PRIM_QUADS == GL_QUADS);
static_assert(ORDER_CW == GL_CW && ORDER_CCW == GL_CCW);

// BLEND_ZERO and STENCIL_ZERO are both GL_ZERO, so the same number means different things
// depending on which setter receives it.
static_assert(BLEND_ZERO == GL_ZERO && BLEND_ONE == GL_ONE);
static_assert(BLEND_SRC_COLOR == GL_SRC_COLOR);
static_assert(BLEND_ONE_MINUS_SRC_COLOR == GL_ONE_MINUS_SRC_COLOR);
static_assert(BLEND_SRC_ALPHA == GL_SRC_ALPHA);
static_assert(BLEND_ONE_MINUS_SRC_ALPHA == GL_ONE_MINUS_SRC_ALPHA);
static_assert(BLEND_ONE_MINUS_DST_COLOR == GL_ONE_MINUS_DST_COLOR);

// The comparison enumerators serve both set_zfunc and set_stencil_func, so all eight GL comparison
// functions are pinned here.
static_assert(CMP_NEVER == GL_NEVER && CMP_LESS == GL_LESS && CMP_EQUAL == GL_EQUAL);
static_assert(CMP_LEQUAL == GL_LEQUAL && CMP_GREATER == GL_GREATER);
static_assert(CMP_NOTEQUAL == GL_NOTEQUAL && CMP_GEQUAL == GL_GEQUAL && CMP_ALWAYS == GL_ALWAYS);

static_assert(STENCIL_KEEP == GL_KEEP && STENCIL_ZERO == GL_ZERO);
static_assert(STENCIL_REPLACE == GL_REPLACE && STENCIL_INCR == GL_INCR);
static_assert(STENCIL_DECR == GL_DECR && STENCIL_INVERT == GL_INVERT);

static_assert(ADDR_REPEAT == GL_REPEAT && ADDR_CLAMP_TO_EDGE == GL_CLAMP_TO_EDGE);

// GL_REPLACE is shared with STENCIL_REPLACE; the ARB-suffixed constants come from glext.h, the
// texture combiner extension's names.
static_assert(COMBINE_REPLACE == GL_REPLACE && COMBINE_MODULATE == GL_MODULATE);
static_assert(COMBINE_ADD == GL_ADD && COMBINE_INTERPOLATE == GL_INTERPOLATE_ARB);
static_assert(COMBINE_DOT3_RGB == GL_DOT3_RGB_ARB);

// Combiner sources are the values set_texture_unit_color and set_texture_unit_alpha write into the
// texture environment.
static_assert(SOURCE_TEXTURE == GL_TEXTURE && SOURCE_CONSTANT == GL_CONSTANT_ARB);
static_assert(SOURCE_PRIMARY_COLOR == GL_PRIMARY_COLOR_ARB && SOURCE_PREVIOUS == GL_PREVIOUS_ARB);
// The engine's "no third source" follows the combiner sources and is none of them.
static_assert(SOURCE_NONE == GL_PREVIOUS_ARB + 1);

static_assert(SHADE_FLAT == GL_FLAT && SHADE_SMOOTH == GL_SMOOTH);

static_assert(CUBE_POSITIVE_X == GL_TEXTURE_CUBE_MAP_POSITIVE_X);
static_assert(CUBE_NEGATIVE_X == GL_TEXTURE_CUBE_MAP_NEGATIVE_X);
static_assert(CUBE_POSITIVE_Y == GL_TEXTURE_CUBE_MAP_POSITIVE_Y);
static_assert(CUBE_NEGATIVE_Y == GL_TEXTURE_CUBE_MAP_NEGATIVE_Y);
static_assert(CUBE_POSITIVE_Z == GL_TEXTURE_CUBE_MAP_POSITIVE_Z);
static_assert(CUBE_NEGATIVE_Z == GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);

static_assert(TEX_1D == GL_TEXTURE_1D && TEX_2D == GL_TEXTURE_2D);
static_assert(TEX_CUBE_MAP == GL_TEXTURE_CUBE_MAP);

// Filtering and transform types have no GL counterpart, so they are pinned to consecutive numbers
// from 0 instead of to a header constant.
static_assert(FILTER_POINT == 0 && FILTER_BILINEAR == 1 && FILTER_TRILINEAR == 2);
static_assert(XFORM_WORLD == 0 && XFORM_VIEW == 1 && XFORM_PROJECTION == 2 && XFORM_TEXTURE == 3);

// Face index 0 to 5 maps onto the faces in the order +X, -X, +Y, -Y, +Z, -Z.
constexpr bool cube_faces_follow_index() {
    // With the face pins above, this proves GL's face constants are consecutive, so a face can be
    // computed as CUBE_POSITIVE_X plus an index.
    const CubeMapFace faces[] = {CUBE_POSITIVE_X, CUBE_NEGATIVE_X, CUBE_POSITIVE_Y,
                                 CUBE_NEGATIVE_Y, CUBE_POSITIVE_Z, CUBE_NEGATIVE_Z};
    for (int i = 0; i < 6; i++) {
        if (CUBE_POSITIVE_X + i != faces[i]) {
            return false;
        }
    }
    return true;
}
// Runs at compile time: an out-of-order face breaks the build.
static_assert(cube_faces_follow_index());

// The graphics core's names for fixed-function state. Most values are the
// OpenGL constants themselves, so a setter hands them to OpenGL unchanged and
// a value read back compares equal; the rest are marked as the engine's own.
// Needs no OpenGL header.
#ifndef KORVITE_RENDER_ENUMS_H
#define KORVITE_RENDER_ENUMS_H

enum PrimitiveType {
    PRIM_TRIANGLES = 0x0004, // GL_TRIANGLES
    PRIM_QUADS = 0x0007      // GL_QUADS
};

enum FaceOrder {
    ORDER_CW = 0x0900, // GL_CW
    ORDER_CCW = 0x0901 // GL_CCW
};

enum BlendingFactor {
    BLEND_ZERO = 0,                     // GL_ZERO
    BLEND_ONE = 1,                      // GL_ONE
    BLEND_SRC_COLOR = 0x0300,           // GL_SRC_COLOR
    BLEND_ONE_MINUS_SRC_COLOR = 0x0301, // GL_ONE_MINUS_SRC_COLOR
    BLEND_SRC_ALPHA = 0x0302,           // GL_SRC_ALPHA
    BLEND_ONE_MINUS_SRC_ALPHA = 0x0303, // GL_ONE_MINUS_SRC_ALPHA
    BLEND_ONE_MINUS_DST_COLOR = 0x0307  // GL_ONE_MINUS_DST_COLOR
};

enum CmpFunc {
    CMP_NEVER = 0x0200,    // GL_NEVER
    CMP_LESS = 0x0201,     // GL_LESS
    CMP_EQUAL = 0x0202,    // GL_EQUAL
    CMP_LEQUAL = 0x0203,   // GL_LEQUAL
    CMP_GREATER = 0x0204,  // GL_GREATER
    CMP_NOTEQUAL = 0x0205, // GL_NOTEQUAL
    CMP_GEQUAL = 0x0206,   // GL_GEQUAL
    CMP_ALWAYS = 0x0207    // GL_ALWAYS
};

enum StencilOp {
    STENCIL_KEEP = 0x1E00,    // GL_KEEP
    STENCIL_ZERO = 0,         // GL_ZERO
    STENCIL_REPLACE = 0x1E01, // GL_REPLACE
    STENCIL_INCR = 0x1E02,    // GL_INCR
    STENCIL_DECR = 0x1E03,    // GL_DECR
    STENCIL_INVERT = 0x150A   // GL_INVERT
};

enum TextureAddressing {
    ADDR_REPEAT = 0x2901,       // GL_REPEAT
    ADDR_CLAMP_TO_EDGE = 0x812F // GL_CLAMP_TO_EDGE
};

enum TextureBlendFunction {
    COMBINE_REPLACE = 0x1E01,     // GL_REPLACE
    COMBINE_MODULATE = 0x2100,    // GL_MODULATE
    COMBINE_ADD = 0x0104,         // GL_ADD
    COMBINE_INTERPOLATE = 0x8575, // GL_INTERPOLATE_ARB
    COMBINE_DOT3_RGB = 0x86AE     // GL_DOT3_RGB_ARB
};

enum TextureBlendArgument {
    SOURCE_TEXTURE = 0x1702,       // GL_TEXTURE
    SOURCE_CONSTANT = 0x8576,      // GL_CONSTANT_ARB
    SOURCE_PRIMARY_COLOR = 0x8577, // GL_PRIMARY_COLOR_ARB
    SOURCE_PREVIOUS = 0x8578,      // GL_PREVIOUS_ARB
    SOURCE_NONE = 0x8579           // the engine's own: no third source
};

enum ShadeMode {
    SHADE_FLAT = 0x1D00,  // GL_FLAT
    SHADE_SMOOTH = 0x1D01 // GL_SMOOTH
};

// Consecutive in this order, so face index i (0 to 5) is CUBE_POSITIVE_X + i.
enum CubeMapFace {
    CUBE_POSITIVE_X = 0x8515, // GL_TEXTURE_CUBE_MAP_POSITIVE_X
    CUBE_NEGATIVE_X = 0x8516, // GL_TEXTURE_CUBE_MAP_NEGATIVE_X
    CUBE_POSITIVE_Y = 0x8517, // GL_TEXTURE_CUBE_MAP_POSITIVE_Y
    CUBE_NEGATIVE_Y = 0x8518, // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y
    CUBE_POSITIVE_Z = 0x8519, // GL_TEXTURE_CUBE_MAP_POSITIVE_Z
    CUBE_NEGATIVE_Z = 0x851A  // GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
};

// A texture's dimension doubles as the target it binds to.
enum TextureDim {
    TEX_1D = 0x0DE0,      // GL_TEXTURE_1D
    TEX_2D = 0x0DE1,      // GL_TEXTURE_2D
    TEX_CUBE_MAP = 0x8513 // GL_TEXTURE_CUBE_MAP
};

// The engine's own; any value other than 0 and 1 filters as FILTER_TRILINEAR.
enum TextureFilteringType {
    FILTER_POINT = 0,
    FILTER_BILINEAR = 1,
    FILTER_TRILINEAR = 2
};

// The engine's own: which matrix set_matrix and get_matrix address.
enum TransformType {
    XFORM_WORLD = 0,
    XFORM_VIEW = 1,
    XFORM_PROJECTION = 2,
    XFORM_TEXTURE = 3
};

#endif

// Matrices built by static initialisers of another translation unit, which
// may run before or after the math library's own statics.
#include "math/matrix.h"

Matrix4x4 copy_identity_at_startup() {
    return Matrix4x4::identity_matrix;
}

Matrix4x4 static_default_matrix;
Matrix3x3 static_default_matrix3;
// Dynamic initialisation that reads the library's identity.
Matrix4x4 static_copied_identity = copy_identity_at_startup();

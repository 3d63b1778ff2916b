# The system libraries the programs link, as imported targets:
# PkgConfig::SDL, OpenGL::GL, PNG::PNG, JPEG::JPEG, PkgConfig::VORBISFILE,
# PkgConfig::VORBISENC and lib3ds::lib3ds; for the tests and benchmarks also
# Irrlicht::Irrlicht and assimp::assimp, the peers they compare against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
# The music module also reads Ogg pages itself, with libogg.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile ogg)
# An encoder calls libvorbis and libogg directly too.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

find_path(LIB3DS_INCLUDE_DIR lib3ds/types.h REQUIRED)
find_library(LIB3DS_LIBRARY 3ds REQUIRED)
add_library(lib3ds::lib3ds UNKNOWN IMPORTED)
set_target_properties(lib3ds::lib3ds PROPERTIES
    IMPORTED_LOCATION ${LIB3DS_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LIB3DS_INCLUDE_DIR})

if(KORVITE_TESTS OR KORVITE_BENCH)
    # Debian's Irrlicht 1.8 ships neither a pkg-config nor a CMake file.
    find_path(IRRLICHT_INCLUDE_DIR irrlicht/irrlicht.h REQUIRED)
    find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
    add_library(Irrlicht::Irrlicht UNKNOWN IMPORTED)
    set_target_properties(Irrlicht::Irrlicht PROPERTIES
        IMPORTED_LOCATION ${IRRLICHT_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${IRRLICHT_INCLUDE_DIR})
    find_package(assimp REQUIRED)
endif()

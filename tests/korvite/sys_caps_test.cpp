/*
 * Tests the capability helpers with no GL context. parse_sys_caps turns an extension string and a
 * texture-unit count into a SysCaps record, meets_min_requirements judges that record, and
 * extension_log_text formats the extension list for the log. set_system_capabilities presets the
 * record that get_system_capabilities then returns, and it also copies that record into
 * korvite_state::sys_caps.
 */
#include "korvite/sys_caps.h"

#include "korvite/render_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SysCaps, EachFlagComesFromItsExtension) {
    // A pointer-to-member table lets one loop check each flag against its extension name.
    struct Case {
        const char* extension;
        bool SysCaps::*flag;
    };
    const Case cases[] = {
        {"GL_ARB_transpose_matrix", &SysCaps::transpose_matrix},
        {"GL_SGIS_generate_mipmap", &SysCaps::sgis_mipmap},
        {"GL_ARB_texture_env_combine", &SysCaps::env_combine},
        {"GL_ARB_texture_env_dot3", &SysCaps::env_dot3},
        {"GL_ATI_envmap_bumpmap", &SysCaps::ati_envmap_bump},
        {"GL_ARB_vertex_buffer_object", &SysCaps::vertex_buffers},
        {"GL_ARB_depth_texture", &SysCaps::depth_texture},
        {"GL_ARB_shadow", &SysCaps::shadow},
        {"GL_ARB_point_sprite", &SysCaps::point_sprites},
        {"GL_ARB_point_parameters", &SysCaps::point_params},
        {"GL_ARB_shader_objects", &SysCaps::shader_objects},
        {"GL_ARB_fragment_program", &SysCaps::fragment_program},
        {"GL_ARB_vertex_program", &SysCaps::vertex_program},
        {"GL_ARB_shading_language_100", &SysCaps::glsl_100},
        {"GL_ARB_fragment_shader", &SysCaps::fragment_shader},
        {"GL_ARB_vertex_shader", &SysCaps::vertex_shader},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extension);
        // Placing the name between two other extensions checks that it is found in the middle of
        // the string, not only at either end.
        std::string ext = std::string("GL_EXT_other ") + k.extension + " GL_EXT_last ";
        SysCaps caps = parse_sys_caps(ext.c_str(), 4);
        EXPECT_TRUE(caps.*k.flag);
        EXPECT_EQ(caps.max_texture_units, 4);
        // No other flag is set by this one name.
        for (const Case& other : cases) {
            if (other.flag != k.flag) {
                EXPECT_FALSE(caps.*other.flag) << other.extension;
            }
        }
    }
}

TEST(SysCaps, NamesMatchAsSubstrings) {
    // A longer extension whose name begins with a tested one counts for it.
    SysCaps caps = parse_sys_caps("GL_ARB_shadow_ambient GL_ARB_point_sprites_x", 2);
    EXPECT_TRUE(caps.shadow);
    EXPECT_TRUE(caps.point_sprites);
    // An empty extension string sets no flag.
    EXPECT_FALSE(parse_sys_caps("", 2).shadow);
}

TEST(SysCaps, AtLeastTwoTextureUnitsAreRequired) {
    struct Case {
        int units;
        bool ok;
    };
    // The boundary is two units: 1 fails and 2 passes, and negative or zero counts fail too.
    const Case cases[] = {{-1, false}, {0, false}, {1, false}, {2, true}, {8, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.units);
        EXPECT_EQ(meets_min_requirements(parse_sys_caps("", k.units)), k.ok);
    }
}

TEST(SysCaps, ExtensionLogHoldsTheWholeList) {
    // A trailing space in the input gives an empty final line, so the text ends in a blank line;
    // with no trailing space there is no blank line.
    EXPECT_EQ(extension_log_text("GL_A GL_B "),
              "I: Supported extensions:\n-------------\nGL_A\nGL_B\n\n");
    EXPECT_EQ(extension_log_text("GL_A"), "I: Supported extensions:\n-------------\nGL_A\n");

    // Far longer than one logger message (4092 characters).
    std::string ext, lines;
    // The input comes to 21890 characters: ten names of 20 characters, ninety of 21 and nine
    // hundred of 22, each including its space. That is over five times one logger message.
    for (int i = 0; i < 1000; ++i) {
        std::string name = "GL_TEST_extension_" + std::to_string(i);
        ext += name + " ";
        lines += name + "\n";
    }
    EXPECT_EQ(extension_log_text(ext.c_str()),
              "I: Supported extensions:\n-------------\n" + lines + "\n");
}

// Without a context a probe would end the process: a preset record stands in.
TEST(SysCaps, PresetRecordIsReturnedWithoutProbing) {
    SysCaps caps = parse_sys_caps("GL_ARB_point_sprite", 3);
    // Once a record is preset, every call returns it, as the two iterations check.
    set_system_capabilities(caps);
    for (int call = 0; call < 2; ++call) {
        SysCaps got = get_system_capabilities();
        EXPECT_TRUE(got.point_sprites);
        EXPECT_FALSE(got.vertex_buffers);
        EXPECT_EQ(got.max_texture_units, 3);
    }
    EXPECT_EQ(korvite_state::sys_caps.max_texture_units, 3);
}

} // namespace

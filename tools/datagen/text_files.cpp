// Contents of the demo's text files. Particle files keep every number
// starting with a digit (the option parser reads no sign or leading point)
// and every colour with its alpha.
#include "text_files.h"

#include "whole_file.h"

// Builds the configuration text from one concatenated literal on each call, every line ending in
// LF; the leading line that starts with a semicolon carries no key = value pair.
std::string korvite_conf() {
    return "; graphics configuration of kelvara\n"
           "fullscreen = false\n"
           "resolution = 800x600\n"
           "bpp = 32\n"
           "zbuffer = 24\n"
           "stencil = 8\n";
}

// Times are absolute demo times. The distortion part sorts before the scene
// parts by name, so it is renamed before it ever runs: running parts draw in
// name order and it must draw after the part that feeds render target 0.
// Each flash line comes at least half a duration before the flash's peak.
std::string demoscript() {
    // Each line is a start time in ms, a command and its arguments, and the lines run in time
    // order. A flash is issued early enough for its rise, for example 12000 against a 12566 peak
    // of a 1000 ms flash (566 ≥ 500), or 43600 against 44000 with 800 (400 ≥ 400). The render
    // target of space is switched to t0 at the moment zdistort starts and back to fb when it ends
    // at 53425. It goes to t1 for the 2000 ms overlay from 58000 and back to fb when space ends.
    // The final 91000 must stay equal to demo_end_ms.
    return "# kelvara demo script; times in ms of demo time\n"
           "# pipes 0-37 s | space 37-60 s (distorted 44-53.4 s) | temple 58-91 s\n"
           "0      RENAME_PART distort zdistort\n"
           "0      SET_CLEAR pipes true\n"
           "0      START_PART pipes\n"
           "0      FX fade 0 3000 <0,0,0,1> 0 <0,0,0,0>\n"
           "12000  FX flash 12566 1000 <1,1,1>\n"
           "17500  FX flash 17907 600 <1,0.9,0.6>\n"
           "34000  FX neg 34000 120\n"
           "35500  FX fade 35500 1500 <0,0,0,0> 0 <0,0,0,1>\n"
           "37000  END_PART pipes\n"
           "37000  START_PART space\n"
           "37000  FX fade 37000 1500 <0,0,0,1> 0 <0,0,0,0>\n"
           "43600  FX flash 44000 800 <1,1,1>\n"
           "44000  SET_RTARGET space t0\n"
           "44000  START_PART zdistort\n"
           "53425  END_PART zdistort\n"
           "53425  SET_RTARGET space fb\n"
           "58000  SET_RTARGET space t1\n"
           "58000  START_PART temple\n"
           "58000  FX overlay 58000 2000 t1 data/sdr/xfade.glsl\n"
           "60000  END_PART space\n"
           "60000  SET_RTARGET space fb\n"
           "75700  FX flash 76000 600 <1,1,1>\n"
           "88000  FX fade 88000 3000 <0,0,0,0> 0 <0,0,0,1>\n"
           "91000  END_PART temple\n"
           "91000  END\n";
}

// The render target's own alpha is ignored: whether the window has alpha
// bits depends on the visual.
std::string xfade_shader() {
    // The alpha is (1 - t) times the vertex colour's alpha, so the overlay runs from fully
    // covering at t = 0 to gone at t = 1. For example, t = 0.25 with a vertex alpha of 1 gives
    // 0.75. The demo script loads this text from data/sdr/xfade.glsl.
    return "/* fades the overlaid texture out over the effect's window */\n"
           "uniform sampler2D tex;\n"
           "uniform float t;\n"
           "\n"
           "void main()\n"
           "{\n"
           "    vec3 c = texture2D(tex, gl_TexCoord[0].st).rgb;\n"
           "    gl_FragColor = vec4(c, (1.0 - t) * gl_Color.a);\n"
           "}\n";
}

// Each entry pairs a path with key:value lines after a leading # note. Vectors are written as
// comma-separated triples and colours as four components. Every color_end ends in an alpha of 0,
// so the particles of all five systems fade out by the end of their life.
std::vector<TextFile> particle_files() {
    return {
        {"data/orvane.psys", "# pipes title streams: the part sets the spawn curve and its range,\n"
                             "# and from the burst on the launch velocity\n"
                             "psize:70\n"
                             "life:1.2\n"
                             "life-r:0.6\n"
                             "birth-rate:450\n"
                             "grav:0,0.004,0\n"
                             "shoot:0,0,0\n"
                             "shoot-r:0.06,0.06,0.06\n"
                             "friction:0.97\n"
                             "spawn_off-r:1.5,1.5,1.5\n"
                             "tex:data/img/spark.png\n"
                             "color_start:1,0.85,0.5,1\n"
                             "color_end:1,0.25,0.05,0\n"},
        {"data/galaxy.psys", "# one spiral galaxy: particles born along a two-armed curve\n"
                             "psize:90\n"
                             "life:2.5\n"
                             "life-r:1\n"
                             "birth-rate:700\n"
                             "shoot-r:0.04,0.02,0.04\n"
                             "friction:0.98\n"
                             "spawn_off-r:8,3,8\n"
                             "spawn_offset_curve:data/galaxy.curve\n"
                             "tex:data/img/star.png\n"
                             "color_start:0.55,0.65,1,1\n"
                             "color_end:0.9,0.4,0.8,0\n"},
        {"data/stars.psys", "# a slowly renewed field of distant stars around the galaxies\n"
                            "psize:40\n"
                            "life:6\n"
                            "life-r:2\n"
                            "birth-rate:900\n"
                            "spawn_off-r:880,880,880\n"
                            "friction:1\n"
                            "tex:data/img/star.png\n"
                            "color_start:1,1,1,1\n"
                            "color_end:0.7,0.8,1,0\n"},
        {"data/exibit.psys",
         "# exhibit labels: the part sets the halo image and lifts the spawn point\n"
         "psize:80\n"
         "life:2.5\n"
         "birth-rate:30\n"
         "shoot-r:0.08,0.05,0.08\n"
         "friction:0.98\n"
         "tex:data/img/spark.png\n"
         "color_start:0.6,0.8,1,0.9\n"
         "color_end:0.3,0.4,1,0\n"
         "halo_size:2400\n"
         "halo_color:1,1,1,1\n"},
        {"data/test2.psys", "# sparks trailing the emitter that circles each exhibit\n"
                            "psize:110\n"
                            "life:0.7\n"
                            "life-r:0.3\n"
                            "birth-rate:160\n"
                            "grav:0,-0.012,0\n"
                            "shoot:0,0.15,0\n"
                            "shoot-r:0.35,0.35,0.35\n"
                            "friction:0.96\n"
                            "tex:data/img/spark.png\n"
                            "color_start:1,0.9,0.5,1\n"
                            "color_end:1,0.3,0.05,0\n"},
    };
}

// The std::string converts to the string_view that write_whole_file takes. The text therefore goes
// to a temporary file beside the path and replaces any earlier file only once every byte is on
// disk. On failure the message has already been reported and the earlier file is left untouched.
bool write_text_file(const std::string& path, const std::string& contents) {
    return write_whole_file(path, contents);
}

// The demo system: the registry of parts and the set of running ones (both by
// name), the four render-target textures, the demo clock (real time, or a
// fixed step per frame in sequence mode) and the composition of one frame.
#ifndef DSYS_DEMOSYS_H
#define DSYS_DEMOSYS_H

#include "dsys/bstree.h"
#include "dsys/part.h"
#include "dsys/script.h"

#include <cstdint>

class Texture;

namespace dsys {

extern Texture* tex[4]; // the render targets t0 to t3, made by init
extern int rtex_size_x, rtex_size_y;

// Render targets sized to the window, the script name "demoscript" and the
// command table; always true.
bool init();
// Deletes the render targets.
void clean_up();

// The script that the next start opens. A name of 256 characters or more
// (or null) is refused with an error and the old name kept.
bool set_demo_script(const char* name);

// The sequence time in sequence mode, else the demo clock.
std::uint32_t get_demo_time();

// Neither set owns the parts, and neither reads them when it is destroyed.
// A part with a name that is already in the set is not added; a part with no
// name is refused with an error.
void add_part(Part* part);
// Removes the part with this part's name.
void remove_part(Part* part);
// Adds the part to the running set, then starts it (also when it was already
// running, which resets its local time).
void start_part(Part* part);
// Stops the part, then removes the part with its name from the running set.
void stop_part(Part* part);
// Renames a part in the registry and, when it is running, in the running set,
// where it keeps its local time and draws in the place of its new name. A
// running part is not renamed onto the name of another running part (false,
// logged). Onto the name of another registered part, the renamed part is left
// out of the registry.
bool rename_part(Part* part, const char* name);

Part* get_part(const char* name);
Part* get_running(const char* name);

// Opens the script and starts the demo clock at 0; false when the script
// cannot be opened.
bool start_demo();
// Opens the script and starts sequence mode: frame n is drawn at demo time
// n * (1000 / fps) and captured to the next numbered image file. fps must lie
// in 1..1000 (false, logged, otherwise). path is not used.
bool render_demo(int fps, const char* path);
// Closes the script and ends the demo.
void end_demo();

// One frame: 1 when the demo is not running (nothing done), -1 when it ended
// in this frame, 0 after a drawn frame. A script that ends without END gets
// a warning. In sequence mode -2 when the sequence is not the whole demo:
// the frame could not be written to its file (the demo has ended then,
// unpresented), or the script that ended in this frame had invalid lines or
// no END (the frames before are written whole).
int update_graphics();

} // namespace dsys

// The largest power of two not above n, within 64..2048.
int best_tex_size(int n);
// Draws the part of a node of the running set.
void update_node(BSTreeNode<dsys::Part*>* node);
// Runs the next command due at time: 1 when none is due, -1 at the end of the
// script or once a command has ended the demo, else 0. A command that fails
// is logged with the script's name, the line number and the line.
int execute_script(DemoScript* ds, std::uint32_t time);

#endif

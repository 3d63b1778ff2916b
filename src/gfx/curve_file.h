// The "curve_korvite" text file of one curve: its name, kind and control
// points. Both programs share this code; each picks where its messages go.
#ifndef GFX_CURVE_FILE_H
#define GFX_CURVE_FILE_H

#include "gfx/curve.h"

#include <string>

// Receives each message of the curve-file functions as one formatted text
// with no prefix and no line end of its own. A failure to open or to save
// a file puts the file and the system's reason after it, on a line of their
// own ("failed to save the curve NAME\nPATH: REASON").
typedef void (*CurveMessageSink)(const char* text);

// The default sink: the logger's error().
void curve_message_to_log(const char* text);
// The text to standard error, ended by a line end (the curve editor's sink).
void curve_message_to_stderr(const char* text);
// Chosen once at start-up; null restores the default.
void set_curve_message_sink(CurveMessageSink sink);

// Writes a B-spline, Catmull-Rom or Bezier curve. The file is written beside
// the target under a temporary name and renamed over it only when every
// write succeeded, so a failed save leaves an existing file as it was. An
// existing file that the user may not write is refused and left as it is. A
// file with more than one name, or one beside which no temporary file can be
// made, is rewritten in place with every write checked. A name that, its
// links followed, is no regular file (a directory, a device, a FIFO, whose
// open would wait for a reader) is refused; a new name or a dangling link
// is created.
bool save_curve(char const* path, Curve const* curve);

// The text save_curve writes for the curve, for a writer of its own; false
// for a kind of curve the format has no word for. Reports nothing.
bool curve_text(Curve const* curve, std::string* text);

// The most control points a curve file may announce: each point read costs
// far more memory than its line, so the count is bounded, not the file.
inline constexpr long max_curve_points = 65536;

// A new BSplineCurve or CatmullRomSplineCurve with the stored name and points,
// arc-length parametrisation off, owned by the caller; null after a message,
// also for a count above max_curve_points.
Curve* load_curve(char const* path);

#endif

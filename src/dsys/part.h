// The base of every part the demo script drives: a name, the demo time of the
// last start, a local time, a render target and a clear flag. Each draw is
// framed by the switch to its target, the clear, the local-time update, and
// the switch back to the frame buffer with a reset of the lights.
#ifndef DSYS_PART_H
#define DSYS_PART_H

#include <cstdint>

namespace dsys {

// 0 to 3 select the render-target texture dsys::tex of that number, 4 the
// frame buffer.
enum RenderTarget {
    RT_TEX0 = 0,
    RT_TEX1 = 1,
    RT_TEX2 = 2,
    RT_TEX3 = 3,
    RT_FB = 4
};

class Part {
protected:
    char* name;               // own heap copy, or null
    std::uint32_t start_time; // demo time (ms) of the last start
    std::uint32_t time;       // ms since that start, updated before each draw
    RenderTarget target;
    bool clear; // clear the target before drawing

    // Switches to the target, clears when asked, sets the local time.
    virtual void pre_draw();
    virtual void draw_part() = 0;
    // Back to the frame buffer; all eight lights off, black ambient light.
    virtual void post_draw();

public:
    // A null name is kept as null; such a part cannot be registered or started.
    explicit Part(const char* name = nullptr);
    virtual ~Part();
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    virtual void set_clear(bool enable);
    // start_time becomes the demo time.
    virtual void start();
    virtual void stop();
    virtual void set_target(RenderTarget target);
    // pre_draw, draw_part, post_draw.
    virtual void update_graphics();

    // Takes its own copy of the name. The demo system orders its parts by
    // name, so a registered or running part is renamed through
    // dsys::rename_part.
    void set_name(const char* name);
    const char* get_name() const { return name; }
    // Byte-wise comparison of the names.
    bool operator<(const Part& other) const;
};

} // namespace dsys

#endif

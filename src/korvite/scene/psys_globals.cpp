// The particle clock and the per-draw flags of the particle systems.
#include "korvite/scene/psys_globals.h"

namespace psys {

float global_time = 0;
bool use_psprites = true;
bool volatile_particles = false;

void set_global_time(std::uint32_t msec) {
    // Rounded once, from the exact quotient.
    global_time = static_cast<float>(msec / 1000.0);
}

} // namespace psys

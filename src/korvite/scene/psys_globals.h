// The particle systems' shared state: the particle clock, which the scene sets
// once per frame and every particle computation reads, and two flags that a
// system's draw sets for its particles' draws.
#ifndef KORVITE_SCENE_PSYS_GLOBALS_H
#define KORVITE_SCENE_PSYS_GLOBALS_H

#include <cstdint>

namespace psys {

extern float global_time;       // seconds; set only by set_global_time
extern bool use_psprites;       // the draw in progress uses point sprites
extern bool volatile_particles; // its particles differ in size or angle: each is drawn alone

// global_time = msec / 1000, in float.
void set_global_time(std::uint32_t msec);

} // namespace psys

#endif

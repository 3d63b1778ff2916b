// Scenes read from 3DS files.
#ifndef KORVITE_SCENE_LOADER_H
#define KORVITE_SCENE_LOADER_H

class Scene;

// A new scene owned by the caller, or null (logged) when the file does not
// load.
Scene* load_scene(const char* fname);

#endif

// Images that the demo's parts load once and keep until the end of the run.
#ifndef PARTS_MANAGED_TEXTURE_H
#define PARTS_MANAGED_TEXTURE_H

class Texture;

// The image file loaded into a new texture and registered with the texture
// manager under a generated name, so that the manager frees it with the
// graphics context (the name never finds it again: each call loads its own
// copy). Null, with the loader's message and nothing registered, when the
// file does not load.
Texture* load_managed_texture(const char* path);

#endif

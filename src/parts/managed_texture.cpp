/*
 * Loads an image texture and registers it with the texture manager if it loaded.
 */
#include "parts/managed_texture.h"

#include "korvite/texman.h"

Texture* load_managed_texture(const char* path) {
    Texture* texture = get_texture(path);
    if (texture) {
        add_texture(texture, nullptr);
    }
    return texture;
}

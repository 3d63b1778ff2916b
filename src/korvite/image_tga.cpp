// TGA files: the reader takes uncompressed true-colour pictures (image type 2)
// ending in the TGA 2.0 footer; the writer stores 24-bit pictures, or 32-bit
// ones with the alpha save flag, with that footer. Header fields are
// little-endian and go through the byte-order helpers.
#include "korvite/image_tga.h"

#include "common/log.h"
#include "korvite/byte_order.h"
#include "korvite/image.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The last 18 bytes of a TGA 2.0 file; the reader compares the first 17.
const char footer_signature[] = "TRUEVISION-XFILE.";
constexpr std::size_t footer_signature_size = sizeof footer_signature;
static_assert(footer_signature_size == 18, "signature and its terminating zero");

constexpr int image_type_true_color = 2;
constexpr int descriptor_alpha_bits = 0x0F;
constexpr int descriptor_top_first = 0x20;

struct TgaHeader {
    int id_length;
    int color_map_type;
    int image_type;
    int color_map_length;
    int color_map_entry_bits;
    unsigned int width;
    unsigned int height;
    int descriptor;
};

TgaHeader read_header(FILE* fp) {
    TgaHeader h;
    h.id_length = static_cast<std::uint8_t>(read_int8(fp));
    h.color_map_type = static_cast<std::uint8_t>(read_int8(fp));
    h.image_type = static_cast<std::uint8_t>(read_int8(fp));
    read_int16(fp); // first colour map entry
    h.color_map_length = static_cast<std::uint16_t>(read_int16(fp));
    h.color_map_entry_bits = static_cast<std::uint8_t>(read_int8(fp));
    read_int16(fp); // x origin
    read_int16(fp); // y origin
    h.width = static_cast<std::uint16_t>(read_int16(fp));
    h.height = static_cast<std::uint16_t>(read_int16(fp));
    read_int8(fp); // pixel depth: the descriptor's alpha bits decide the pixel size
    h.descriptor = static_cast<std::uint8_t>(read_int8(fp));
    return h;
}

constexpr long header_size = 18;
constexpr long footer_size = 26;

// Bytes of the image ID and of a colour map of type 1.
long bytes_before_pixels(const TgaHeader& h) {
    long skip = h.id_length;
    if (h.color_map_type == 1) {
        skip += static_cast<long>(h.color_map_length) * h.color_map_entry_bits / 8;
    }
    return skip;
}

// Only a crafted file has its footer without all of its pixels (a file cut
// short loses the footer first), so one shorter than its header, colour map,
// pixels and footer take is refused before anything is allocated for it.
bool file_holds_picture(FILE* fp, const TgaHeader& h, bool alpha) {
    const long pos = std::ftell(fp);
    if (pos < 0 || std::fseek(fp, 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(fp);
    if (length < 0 || std::fseek(fp, pos, SEEK_SET) != 0) {
        return false;
    }
    const unsigned long long before = header_size + bytes_before_pixels(h);
    if (before + footer_size > static_cast<unsigned long long>(length)) {
        error("Image loading error: the TGA file ends inside its image ID or colour map");
        return false;
    }
    const unsigned long long pixel_bytes =
        static_cast<unsigned long long>(h.width) * h.height * (alpha ? 4 : 3);
    if (before + pixel_bytes + footer_size > static_cast<unsigned long long>(length)) {
        error("Image loading error: a TGA file of %ld bytes is too short for its %ux%u picture",
              length, h.width, h.height);
        return false;
    }
    return true;
}

void expand_bgr(const unsigned char* bgr, std::uint32_t* dst, std::size_t count) {
    for (std::size_t j = 0; j < count; j++, bgr += 3) {
        dst[j] = 0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
    }
}

// Reads the file rows into their picture rows until the file ends.
void read_pixels(FILE* fp, const TgaHeader& h, std::uint32_t* pixels, unsigned char* bgr_row) {
    const std::size_t w = h.width;
    const bool top_first = (h.descriptor & descriptor_top_first) != 0;
    for (std::size_t i = 0; i < h.height; i++) {
        std::uint32_t* dst = pixels + (top_first ? i : h.height - 1 - i) * w;
        std::size_t got;
        if (!bgr_row) {
            // B, G, R, A file bytes are the word's bytes in memory
            got = std::fread(dst, 4, w, fp);
        } else {
            got = std::fread(bgr_row, 3, w, fp);
            expand_bgr(bgr_row, dst, got);
        }
        if (got < w) {
            return;
        }
    }
}

// The B, G and R bytes of n 0xAARRGGBB words. Two words at a time as one
// 64-bit word (the host is little-endian, as image.h requires): dropping
// each alpha byte leaves six bytes, and two such halves make twelve.
void pack_bgr(const std::uint32_t* src, std::size_t n, unsigned char* dst) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4, src += 4, dst += 12) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 2, 8);
        a = (a & 0xFFFFFF) | (a >> 8 & 0xFFFFFF000000u);
        b = (b & 0xFFFFFF) | (b >> 8 & 0xFFFFFF000000u);
        const std::uint64_t low = a | b << 48;
        const auto high = static_cast<std::uint32_t>(b >> 16);
        std::memcpy(dst, &low, 8);
        std::memcpy(dst + 8, &high, 4);
    }
    for (; i < n; i++, src++, dst += 3) {
        dst[0] = static_cast<unsigned char>(*src);
        dst[1] = static_cast<unsigned char>(*src >> 8);
        dst[2] = static_cast<unsigned char>(*src >> 16);
    }
}

} // namespace

bool check_tga(FILE* fp) {
    char tail[footer_signature_size];
    if (std::fseek(fp, -static_cast<long>(footer_signature_size), SEEK_END) != 0 ||
        std::fread(tail, 1, sizeof tail, fp) != sizeof tail) {
        return false;
    }
    return std::memcmp(tail, footer_signature, footer_signature_size - 1) == 0;
}

void* load_tga(FILE* fp, int* width, int* height) {
    if (std::fseek(fp, 0, SEEK_SET) != 0) {
        std::fclose(fp);
        return nullptr;
    }
    TgaHeader h = read_header(fp);
    if (std::feof(fp) || std::ferror(fp)) {
        std::fclose(fp);
        return nullptr;
    }
    if (h.image_type != image_type_true_color) {
        std::fclose(fp);
        std::fputs("only true color tga images supported\n", stderr);
        return nullptr;
    }
    const bool alpha = (h.descriptor & descriptor_alpha_bits) != 0;
    if (!image_size_ok(h.width, h.height) || !file_holds_picture(fp, h, alpha) ||
        std::fseek(fp, bytes_before_pixels(h), SEEK_CUR) != 0) {
        std::fclose(fp);
        return nullptr;
    }

    // Zeroed, so that pixels lost to a read error stay defined.
    auto* pixels = static_cast<std::uint32_t*>(std::calloc(std::size_t(h.width) * h.height, 4));
    auto* bgr_row = alpha ? nullptr : static_cast<unsigned char*>(std::malloc(h.width * 3));
    if (!pixels || (!alpha && !bgr_row)) {
        std::free(pixels);
        std::free(bgr_row);
        std::fclose(fp);
        return nullptr;
    }
    read_pixels(fp, h, pixels, bgr_row);
    std::free(bgr_row);
    std::fclose(fp);
    *width = static_cast<int>(h.width);
    *height = static_cast<int>(h.height);
    return pixels;
}

int save_tga(FILE* fp, void* pixels, int width, int height) {
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) {
        std::fclose(fp);
        errno = EINVAL; // the header's 16-bit fields cannot hold the size
        return -1;
    }
    const unsigned int flags = get_image_save_flags();
    const bool alpha = (flags & IMG_SAVE_ALPHA) != 0;
    int descriptor = alpha ? 0x28 : 0x20;
    if (flags & IMG_SAVE_INVERT) {
        descriptor &= ~descriptor_top_first;
    }

    write_int8(fp, 0); // no image ID
    write_int8(fp, 0); // no colour map
    write_int8(fp, image_type_true_color);
    write_int16(fp, 0);
    write_int16(fp, 0);
    write_int8(fp, 0);
    write_int16(fp, 0); // x origin
    write_int16(fp, 0); // y origin
    write_int16(fp, width);
    write_int16(fp, height);
    write_int8(fp, alpha ? 32 : 24);
    write_int8(fp, descriptor);

    const std::size_t count = std::size_t(width) * height;
    const auto* src = static_cast<const std::uint32_t*>(pixels);
    if (alpha) {
        std::fwrite(src, 4, count, fp);
    } else {
        // Rows and pixels go out in memory order, so the block is packed in
        // chunks regardless of rows. Each write costs the system far more than
        // the bytes in it, so a chunk holds a whole screen; the buffer is the
        // writer's own, kept for the next picture (saves come from one thread).
        constexpr std::size_t chunk_pixels = std::size_t(1) << 19;
        static unsigned char chunk[3 * chunk_pixels];
        for (std::size_t done = 0; done < count;) {
            std::size_t n = count - done < chunk_pixels ? count - done : chunk_pixels;
            pack_bgr(src + done, n, chunk);
            std::fwrite(chunk, 3, n, fp);
            done += n;
        }
    }

    write_int32(fp, 0); // extension area offset
    write_int32(fp, 0); // developer directory offset
    std::fwrite(footer_signature, 1, footer_signature_size, fp);
    bool ok = !std::ferror(fp);
    ok = std::fclose(fp) == 0 && ok;
    return ok ? 0 : -1;
}

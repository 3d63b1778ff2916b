// The image front end: opens the file, tests the signatures in the order PNG,
// JPEG, TGA and hands the file to the first reader that recognises it; saving
// dispatches on the format. Each reader and the TGA writer close the file they
// are given, so the front end closes it only where none of them ran. Only
// regular files are read.
#include "korvite/image.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"
#include "korvite/image_jpeg.h"
#include "korvite/image_png.h"
#include "korvite/image_tga.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned int save_flags = 0;

// The file that the save in progress writes, for remove_unfinished_image,
// which may run in a signal handler.
char unfinished_name[PATH_MAX];
volatile std::sig_atomic_t unfinished = 0;

// The file that load_image is reading, whether a decoding library has
// printed a message about it, and the message it handed over unprinted.
const char* loading_path = nullptr;
bool library_message = false;
std::string library_text;
// The files whose picture loaded with a library's warning: a file loaded
// again (a listed image is decoded at start-up and again by its part) is not
// reported again.
std::set<std::string> warned_files;

// Only a regular file that the user may write, or a symbolic link, is
// replaced; a new name is created. 0 when the save may go ahead, otherwise
// the reason, for data_file_strerror.
int may_replace(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISLNK(st.st_mode)) {
        return 0;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return data_file_not_regular;
    }
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A new file in the directory of path, ".<name>.XXXXXX" with six random
// letters, made as fopen would make path (mode 0666 less the umask) but never
// through a link or over a file that exists; its name is in unfinished_name.
// Null with errno when none can be made.
std::FILE* create_beside(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const int dir_len = slash ? static_cast<int>(slash - path + 1) : 0;
    const int len = std::snprintf(unfinished_name, sizeof unfinished_name, "%.*s.%s.XXXXXX",
                                  dir_len, path, path + dir_len);
    if (len < 0 || static_cast<std::size_t>(len) >= sizeof unfinished_name) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* suffix = unfinished_name + len - 6;
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            return nullptr;
        }
        for (int i = 0; i < 6; i++) {
            suffix[i] = letters[random[i] % (sizeof letters - 1)];
        }
        // The file and its record are made as one step: a signal that ends
        // the process at once removes the file recorded, so none may come
        // in between.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        int fd = open(unfinished_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int reason = errno;
        if (fd >= 0) {
            unfinished = 1;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (fd < 0) {
            if (reason == EEXIST) {
                continue;
            }
            errno = reason;
            return nullptr;
        }
        std::FILE* fp = fdopen(fd, "wb");
        if (!fp) {
            const int fdopen_reason = errno;
            close(fd);
            unlink(unfinished_name);
            unfinished = 0;
            errno = fdopen_reason;
        }
        return fp;
    }
    errno = EEXIST;
    return nullptr;
}

// The readers close the file they are given.
void* read_image(FILE* fp, const char* path, int* width, int* height) {
    if (check_png(fp)) {
        return load_png(fp, width, height);
    }
    if (check_jpeg(fp)) {
        return load_jpeg(fp, width, height);
    }
    if (check_tga(fp)) {
        return load_tga(fp, width, height);
    }
    std::fclose(fp);
    error("Image loading error: %s is not a PNG, JFIF JPEG or TGA 2.0 file",
          Printable(path).c_str());
    return nullptr;
}

} // namespace

const char* image_file_name() {
    return loading_path ? loading_path : "the image file";
}

void note_image_library_message() {
    library_message = true;
}

void note_image_library_text(const char* text) {
    if (!loading_path) {
        warning("Image loading warning: %s: %s", Printable(image_file_name()).c_str(),
                Printable(text).c_str());
        return;
    }
    library_text = text;
}

bool image_size_ok(unsigned long width, unsigned long height) {
    if (width >= 1 && height >= 1 && width <= max_image_side && height <= max_image_side &&
        width * height <= max_image_pixels) {
        return true;
    }
    error("Image loading error: %s: a picture of %lux%lu pixels is not supported (at most %lu "
          "a side and %lu in all)",
          Printable(image_file_name()).c_str(), width, height, max_image_side, max_image_pixels);
    return false;
}

void* load_image(const char* path, int* width, int* height) {
    FILE* fp = open_data_file(path);
    if (!fp) {
        const int reason = errno;
        std::fprintf(stderr, "Image loading error: could not open file %s\n",
                     Printable(path).c_str());
        error("Image loading error: %s: %s", Printable(path).c_str(), data_file_strerror(reason));
        return nullptr;
    }
    loading_path = path;
    library_message = false;
    library_text.clear();
    void* pixels = read_image(fp, path, width, height);
    if (!library_text.empty() && pixels) {
        if (warned_files.insert(path).second) {
            warning("Image loading warning: %s: %s", Printable(path).c_str(),
                    Printable(library_text.c_str()).c_str());
        }
    } else if (!library_text.empty()) {
        error("Image loading error: %s: %s; it gives no picture", Printable(path).c_str(),
              Printable(library_text.c_str()).c_str());
    } else if (library_message && pixels) {
        // libpng's own messages name no file.
        warning("Image loading warning: the message above is about %s", Printable(path).c_str());
    } else if (library_message) {
        error("Image loading error: the message above is about %s, which gives no picture",
              Printable(path).c_str());
    }
    loading_path = nullptr;
    return pixels;
}

void free_image(void* pixels) {
    std::free(pixels);
}

int save_image(const char* path, void* pixels, int width, int height, int format) {
    const int refused = may_replace(path);
    std::FILE* fp = refused ? nullptr : create_beside(path);
    if (!fp) {
        const int reason = refused ? refused : errno;
        std::fprintf(stderr, "Image saving error: could not open file %s for writing\n", path);
        error("Image saving error: %s: %s", Printable(path).c_str(), data_file_strerror(reason));
        return -1;
    }
    bool written = true;
    switch (format) {
    case IMG_FMT_TGA:
        written = save_tga(fp, pixels, width, height) == 0;
        break;
    case IMG_FMT_PNG:
        save_png(fp, pixels, width, height);
        written = std::fclose(fp) == 0;
        break;
    case IMG_FMT_JPEG:
        save_jpeg(fp, pixels, width, height);
        written = std::fclose(fp) == 0;
        break;
    default:
        std::fprintf(stderr, "Image saving error: error saving %s, invalid format specification",
                     path);
        written = std::fclose(fp) == 0;
        break;
    }
    // A full disk or the file-size limit leaves no part of the picture to
    // pass for a whole one, and the name keeps what it held.
    written = written && std::rename(unfinished_name, path) == 0;
    const int reason = errno;
    if (!written) {
        unlink(unfinished_name);
    }
    unfinished = 0;
    if (!written) {
        std::fprintf(stderr, "Image saving error: could not write file %s: %s\n", path,
                     std::strerror(reason));
        return -1;
    }
    return 0;
}

void remove_unfinished_image() {
    if (unfinished) {
        unlink(unfinished_name);
    }
}

void set_image_save_flags(unsigned int flags) {
    save_flags = flags;
}

unsigned int get_image_save_flags() {
    return save_flags;
}

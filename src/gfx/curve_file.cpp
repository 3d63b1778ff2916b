// Curve files: a line-oriented reader with the format's strict point-line
// rule, and a writer that replaces the target only after a complete write
// where it can, and otherwise rewrites it with every write checked.
// Numbers are read and written in the C locale whatever the process locale.
#include "gfx/curve_file.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char magic_line[] = "curve_korvite\n";

// Lines are read in pieces of at most 255 characters; the rest of a longer
// line counts as the next line.
constexpr int line_buffer_size = 256;

CurveMessageSink message_sink = curve_message_to_log;

KORVITE_PRINTF(1, 2) void report(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list measure;
    va_copy(measure, ap);
    int len = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    std::string text(len > 0 ? len : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, fmt, ap);
    va_end(ap);
    message_sink(text.c_str());
}

// Makes "." the decimal separator of this thread's number conversions for
// the lifetime of the object.
class CNumericScope {
public:
    CNumericScope() {
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        previous = c_locale ? uselocale(c_locale) : static_cast<locale_t>(0);
    }
    ~CNumericScope() {
        if (previous) {
            uselocale(previous);
        }
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t previous;
};

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The next piece of a line, its line feed included when it fits; "" at the
// end of the file or on a read error.
const char* read_line(std::FILE* fp, char (&buf)[line_buffer_size]) {
    if (!std::fgets(buf, sizeof buf, fp)) {
        buf[0] = '\0';
    }
    return buf;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool starts_number(char c) {
    return is_digit(c) || c == '.' || c == '-';
}

// The longest leading part of the text that reads as a number; a value that
// is not finite (or does not fit a float) is refused.
bool read_number(const char* text, scalar_t* value) {
    *value = std::strtof(text, nullptr);
    return std::isfinite(*value);
}

// x from the line's start, y after the first blank, z after the next one;
// each must start with a digit, "." or "-". Anything after z is ignored.
bool parse_point(const char* line, Vector3* point) {
    if (!starts_number(line[0])) {
        return false;
    }
    const char* y = std::strchr(line, ' ');
    if (!y || !starts_number(y[1])) {
        return false;
    }
    const char* z = std::strchr(y + 1, ' ');
    if (!z || !starts_number(z[1])) {
        return false;
    }
    return read_number(line, &point->x) && read_number(y + 1, &point->y) &&
           read_number(z + 1, &point->z);
}

// The kind line's word, by the dynamic type in this order; null for any
// other kind of curve.
const char* kind_name(const Curve* curve) {
    if (dynamic_cast<const BSplineCurve*>(curve)) {
        return "bspline";
    }
    if (dynamic_cast<const CatmullRomSplineCurve*>(curve)) {
        return "catmullrom";
    }
    if (dynamic_cast<const BezierSpline*>(curve)) {
        return "bezier";
    }
    return nullptr;
}

bool write_curve(std::FILE* fp, const char* kind, const Curve* curve) {
    CNumericScope c_numbers;
    if (std::fprintf(fp, "%s%s\n%s\n%d\n", magic_line, curve->get_name(), kind,
                     curve->get_point_count()) < 0) {
        return false;
    }
    for (const ListNode<Vector3>* n = curve->get_control_points().begin(); n; n = n->next) {
        if (std::fprintf(fp, "%f %f %f\n", n->data.x, n->data.y, n->data.z) < 0) {
            return false;
        }
    }
    return std::fflush(fp) == 0 && !std::ferror(fp);
}

// Where a save goes. A regular file with one name (or a new file) is
// replaced through a temporary file beside it; a symbolic link is followed,
// so the link stays and the file it names is replaced. A file with more
// names is rewritten in place, so that they all keep naming it. Anything
// that is no regular file (a directory, a device, a pipe, whose open could
// wait for a reader for good) is refused.
struct SaveTarget {
    std::string path;
    bool exists = false;
    bool in_place = false;
    mode_t mode = 0;
};

// Follows symbolic links (a bounded number of them, as the system does) to
// the file they name, which need not exist yet.
std::string resolve_links(const char* path) {
    std::string resolved = path;
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string link(st.st_size > 0 ? st.st_size : 4096, '\0');
        ssize_t len = readlink(resolved.c_str(), link.data(), link.size());
        if (len <= 0 || static_cast<size_t>(len) > link.size()) {
            break;
        }
        link.resize(len);
        size_t slash = resolved.rfind('/');
        resolved = link[0] == '/' || slash == std::string::npos
                       ? link
                       : resolved.substr(0, slash + 1) + link;
    }
    return resolved;
}

// The reason a file of this kind is not saved to.
int not_regular_error(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : data_file_not_regular;
}

// 0, or the errno that refuses the target.
int save_target(const char* path, SaveTarget* target) {
    target->path = resolve_links(path);
    struct stat st;
    if (stat(target->path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return not_regular_error(st.st_mode);
        }
        target->exists = true;
        target->in_place = st.st_nlink > 1;
        target->mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    } else {
        // A new file gets the permissions fopen would have given it.
        mode_t mask = umask(0);
        umask(mask);
        target->mode = 0666 & ~mask;
    }
    return 0;
}

// An open temporary file in the target's directory, with the target's
// permissions; its name is left in temp_path. Null with errno otherwise.
File open_temporary(const SaveTarget& target, std::string* temp_path) {
    std::string name = target.path + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* fp = fchmod(fd, target.mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (!fp) {
        const int err = errno;
        close(fd);
        unlink(name.c_str());
        errno = err;
        return nullptr;
    }
    *temp_path = name;
    return File(fp);
}

// The target itself, opened for writing without truncating it yet: a save
// refused for the curve's kind must not cut the file short first. The open
// does not wait, and what it opened must be a regular file, so that a pipe
// put there since the check cannot hold the editor up. Null with errno.
File open_in_place(const SaveTarget& target) {
    int fd = open(target.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = not_regular_error(st.st_mode);
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            err = errno;
        }
    }
    std::FILE* fp = err ? nullptr : fdopen(fd, "w");
    if (!fp) {
        err = err ? err : errno;
        close(fd);
        errno = err;
    }
    return File(fp);
}

// The message, then the file and the reason on a line of their own.
void report_save_failure(const Curve* curve, const char* path, int err) {
    report("failed to save the curve %s\n%s: %s", Printable(curve->get_name()).c_str(),
           Printable(path).c_str(), data_file_strerror(err));
}

} // namespace

void curve_message_to_log(const char* text) {
    error("%s", text);
}

void curve_message_to_stderr(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

void set_curve_message_sink(CurveMessageSink sink) {
    message_sink = sink ? sink : curve_message_to_log;
}

bool save_curve(char const* path, Curve const* curve) {
    SaveTarget target;
    if (int err = save_target(path, &target)) {
        report_save_failure(curve, path, err);
        return false;
    }
    // Renaming over a file needs only the directory's permission: a file that
    // the user may not write is refused, not replaced behind its back.
    if (target.exists && faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        report_save_failure(curve, path, errno);
        return false;
    }
    std::string temp_path;
    File file;
    if (!target.in_place) {
        file = open_temporary(target, &temp_path);
        // No temporary file beside it (a directory the user cannot write
        // to): the file itself is rewritten.
        target.in_place = !file;
    }
    if (target.in_place) {
        file = open_in_place(target);
    }
    if (!file) {
        report_save_failure(curve, path, errno);
        return false;
    }

    const char* kind = kind_name(curve);
    if (!kind) {
        report("unknown spline type, save failed %s\n%s: not saved, the file format has no "
               "word for this kind of curve",
               Printable(curve->get_name()).c_str(), Printable(path).c_str());
        file.reset();
        if (!temp_path.empty()) {
            unlink(temp_path.c_str());
        }
        unlink(path);
        return false;
    }

    // errno of the first failing step.
    int err = 0;
    if (target.in_place && ftruncate(fileno(file.get()), 0) != 0) {
        err = errno;
    }
    errno = 0;
    if (!err && !write_curve(file.get(), kind, curve)) {
        err = errno ? errno : EIO;
    }
    // On disk before it replaces the old file.
    if (!err && !target.in_place && fsync(fileno(file.get())) != 0) {
        err = errno;
    }
    if (std::fclose(file.release()) != 0 && !err) {
        err = errno;
    }
    if (!err && !target.in_place && std::rename(temp_path.c_str(), target.path.c_str()) != 0) {
        err = errno;
    }
    if (err) {
        if (!target.in_place) {
            unlink(temp_path.c_str());
        }
        report_save_failure(curve, path, err);
        return false;
    }
    return true;
}

bool curve_text(Curve const* curve, std::string* text) {
    const char* kind = kind_name(curve);
    if (!kind) {
        return false;
    }
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* fp = open_memstream(&buf, &size);
    if (!fp) {
        return false;
    }
    const bool written = write_curve(fp, kind, curve);
    const bool ok = std::fclose(fp) == 0 && written;
    if (ok) {
        text->assign(buf, size);
    }
    std::free(buf);
    return ok;
}

Curve* load_curve(char const* path) {
    File file(open_data_file(path));
    if (!file) {
        const int err = errno;
        report("failed to open file %s\n%s: %s", Printable(path).c_str(), Printable(path).c_str(),
               data_file_strerror(err));
        return nullptr;
    }
    std::FILE* fp = file.get();
    CNumericScope c_numbers;
    char line[line_buffer_size];

    if (std::strcmp(read_line(fp, line), magic_line) != 0) {
        report("load_curve failed, %s is not a curve file", Printable(path).c_str());
        return nullptr;
    }

    std::string name = read_line(fp, line);
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }

    std::unique_ptr<Curve> curve;
    read_line(fp, line);
    if (std::strcmp(line, "bspline\n") == 0) {
        curve = std::make_unique<BSplineCurve>();
    } else if (std::strcmp(line, "catmullrom\n") == 0) {
        curve = std::make_unique<CatmullRomSplineCurve>();
    } else {
        report("unsupported curve type (%s) or not a curve file", Printable::line(line).c_str());
        return nullptr;
    }
    curve->set_name(name.c_str());

    read_line(fp, line);
    if (!is_digit(line[0])) {
        report("load_curve failed, %s is not a valid curve file (count: %s)",
               Printable(path).c_str(), Printable::line(line).c_str());
        return nullptr;
    }
    // Saturates for absurd counts, which are refused before any point is read.
    long count = std::strtol(line, nullptr, 10);
    if (count > max_curve_points) {
        report("load_curve failed, %s is not a valid curve file (it announces %ld points, more "
               "than the %ld a curve may have)",
               Printable(path).c_str(), count, max_curve_points);
        return nullptr;
    }

    long points = 0;
    for (; points < count; points++) {
        Vector3 point;
        if (!std::fgets(line, sizeof line, fp) || !parse_point(line, &point)) {
            break;
        }
        curve->add_control_point(point);
    }
    if (points < count) {
        report("load_curve failed to read the data, %s is not a valid curve file (%ld of %ld "
               "points read)",
               Printable(path).c_str(), points, count);
        return nullptr;
    }
    return curve.release();
}

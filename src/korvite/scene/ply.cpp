// PLY reading: the header line by line into elements and properties, then the
// vertex and face lines of an ASCII file. Lines are read whole, up to a
// length no sane file comes near, into storage reused from line to line.
// Counts and indices are checked against the 16-bit mesh before anything is
// reserved or stored.
#include "korvite/scene/ply.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

std::string ply_filename;

namespace {

const char* const blanks = " \t\n";

// Storage reserved for triangles up front, whatever the header announces.
const unsigned long max_triangles_reserved = 2 * max_mesh_vertices;

// The longest line that is read, line feed included: far beyond any
// vertex, face or header line, and a bound on what a file without line
// feeds (a run of zeros) costs.
constexpr std::size_t max_line_size = std::size_t(1) << 16;

// One line at a time, line feed included, into storage reused from line to
// line; null at the end of the file, and (logged) at a line longer than
// max_line_size.
class LineReader {
public:
    explicit LineReader(std::FILE* fp) : fp(fp) {}

    char* next() {
        std::size_t len = 0;
        for (int c; (c = getc_unlocked(fp)) != EOF;) {
            if (len == max_line_size) {
                too_long();
                return nullptr;
            }
            if (len + 1 >= buf.size()) {
                buf.resize(std::min(2 * buf.size(), max_line_size + 1));
            }
            buf[len++] = static_cast<char>(c);
            if (c == '\n') {
                break;
            }
        }
        if (len == 0) {
            return nullptr;
        }
        buf[len] = '\0';
        return buf.data();
    }

private:
    void too_long() const;

    std::FILE* fp;
    std::vector<char> buf = std::vector<char>(256);
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Splits the line in place at blanks, tabs and line feeds into at most max
// words; how many it found. Written out rather than with strtok_r, which
// takes a quarter of the time of reading a large file.
int split_words(char* line, char* words[], int max) {
    int n = 0;
    char* p = line;
    while (n < max) {
        while (is_blank(*p)) {
            ++p;
        }
        if (!*p) {
            break;
        }
        words[n++] = p;
        while (*p && !is_blank(*p)) {
            ++p;
        }
        if (!*p) {
            break;
        }
        *p++ = '\0';
    }
    return n;
}

// The line's first word is word (the line is left as it is).
bool first_word_is(const char* line, const char* word) {
    line += std::strspn(line, blanks);
    std::size_t len = std::strcspn(line, blanks);
    return len == std::strlen(word) && std::strncmp(line, word, len) == 0;
}

const char* name() {
    return ply_filename.c_str();
}

void LineReader::too_long() const {
    struct stat st;
    const long long size = fstat(fileno(fp), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    error("ply(%s): a line longer than %zu bytes; the file holds %lld bytes", name(), max_line_size,
          size);
}

// A property line of the element; false (logged) when it is not one.
bool read_property(char* line, Element* elem) {
    char* w[3];
    int n = split_words(line, w, 3);
    if (n == 0 || std::strcmp(w[0], "property") != 0) {
        error("ply(%s): looking for \"propery\", got \"%s\"", name(),
              n ? Printable(w[0]).c_str() : "NULL");
        return false;
    }
    if (n < 2) {
        error("ply(%s): invalid property entry, no type specified", name());
        return false;
    }
    Property prop;
    prop.type = prop_match(w[1]);
    const char* looked_up = w[1];
    if (prop.type == PROP_LIST) {
        if (n < 3) {
            error("ply(%s): invalid property entry, no list subtype specified", name());
            return false;
        }
        prop.list_type = prop_match(w[2]);
        looked_up = w[2];
        prop.size = prop_size(prop.list_type);
    } else {
        prop.size = prop_size(prop.type);
    }
    if (prop.size == 0) {
        error("ply(%s): unknown property type \"%s\"", name(), Printable(looked_up).c_str());
        return false;
    }
    elem->props.push_back(prop);
    return true;
}

// The element count: the leading integer of a word that begins with a digit.
bool read_count(const char* word, int* count) {
    if (!word || !std::isdigit(static_cast<unsigned char>(word[0]))) {
        error("ply(%s): element not followed by a count", name());
        return false;
    }
    errno = 0;
    long n = std::strtol(word, nullptr, 10);
    if (errno == ERANGE || n > INT_MAX) {
        error("ply(%s): element count out of range", name());
        return false;
    }
    *count = static_cast<int>(n);
    return true;
}

// Vertex lines: the first three words are x, y and z; z changes sign. A
// coordinate of nan or inf, or one beyond float's range, would spread through
// the normals and the bounds: the file is refused.
bool read_vertices(LineReader* reader, int count, std::vector<Vertex>* verts) {
    verts->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        char* line = reader->next();
        char* w[3];
        if (!line || split_words(line, w, 3) < 3) {
            error("ply(%s): vertex data loading failed, format inconsistent", name());
            return false;
        }
        const float x = std::strtof(w[0], nullptr), y = std::strtof(w[1], nullptr),
                    z = std::strtof(w[2], nullptr);
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            error("ply(%s): vertex %d has a coordinate that is not a finite number", name(), i);
            return false;
        }
        Vertex v;
        v.pos = Vector3(x, y, -z);
        verts->push_back(v);
    }
    return true;
}

// Face lines: a corner count of 3 or 4, then the corner indices. Reversed to
// keep each face's side after the mirror in z: (a, c, b), and for a quad
// also (a, d, c). A closed mesh wound counter-clockwise seen from outside
// then shows its outside under the cameras' clockwise front face.
bool read_faces(LineReader* reader, int count, std::size_t vcount, std::vector<Triangle>* tris) {
    tris->reserve(std::min(static_cast<unsigned long>(count), max_triangles_reserved));
    for (int i = 0; i < count; ++i) {
        char* line = reader->next();
        char* w[5];
        int n = line ? split_words(line, w, 5) : 0;
        if (n == 0) {
            error("ply(%s): inconsistent face list data", name());
            return false;
        }
        long corners = std::strtol(w[0], nullptr, 10);
        if (corners != 3 && corners != 4) {
            error("ply(%s): only triangles and quads are supported", name());
            return false;
        }
        if (n < 1 + corners) {
            error("ply(%s): inconsistent face list data", name());
            return false;
        }
        std::uint16_t index[4];
        for (int k = 0; k < corners; ++k) {
            long v = std::strtol(w[1 + k], nullptr, 10);
            if (v < 0 || static_cast<unsigned long>(v) >= vcount) {
                error("ply(%s): face index out of range", name());
                return false;
            }
            index[k] = static_cast<std::uint16_t>(v);
        }
        tris->emplace_back(index[0], index[2], index[1]);
        if (corners == 4) {
            tris->emplace_back(index[0], index[3], index[2]);
        }
    }
    return true;
}

} // namespace

int prop_match(const char* word) {
    struct Word {
        const char* word;
        int type;
    };
    static const Word words[] = {
        {"float", PROP_FLOAT}, {"float32", PROP_FLOAT}, {"char", PROP_INT8},
        {"uchar", PROP_INT8},  {"int8", PROP_INT8},     {"uint8", PROP_INT8},
        {"int16", PROP_INT16}, {"uint16", PROP_INT16},  {"int", PROP_INT32},
        {"int32", PROP_INT32}, {"uint", PROP_INT32},    {"uint32", PROP_INT32},
        {"list", PROP_LIST},
    };
    for (const Word& w : words) {
        if (std::strcmp(word, w.word) == 0) {
            return w.type;
        }
    }
    return PROP_UNKNOWN;
}

int prop_size(int type) {
    switch (type) {
    case PROP_FLOAT:
    case PROP_INT32:
        return 32;
    case PROP_INT8:
        return 8;
    case PROP_INT16:
        return 16;
    default:
        return 0;
    }
}

bool file_is_ply(std::FILE* fp) {
    std::rewind(fp);
    char line[8];
    return std::fgets(line, sizeof line, fp) && std::strcmp(line, "ply\n") == 0;
}

std::unique_ptr<Ply> read_header(std::FILE* fp) {
    std::rewind(fp);
    auto ply = std::make_unique<Ply>();
    ply->fp = fp;
    bool have_vertex = false, have_face = false;
    LineReader reader(fp);
    char* line = reader.next();
    while (line) {
        char* w[3];
        int n = split_words(line, w, 3);
        if (n == 0) {
            line = reader.next();
        } else if (std::strcmp(w[0], "format") == 0) {
            if (n > 1 && std::strcmp(w[1], "ascii") == 0) {
                ply->format = PLY_ASCII;
            } else if (n > 1 && std::strcmp(w[1], "binary_little_endian") == 0) {
                ply->format = PLY_BINARY_LE;
            } else if (n > 1 && std::strcmp(w[1], "binary_big_endian") == 0) {
                ply->format = PLY_BINARY_BE;
            } else {
                error("ply(%s): invalid format field", name());
                return nullptr;
            }
            line = reader.next();
        } else if (std::strcmp(w[0], "element") == 0) {
            if (n < 2) {
                warning("ply(%s): invalid element definition", name());
                line = reader.next();
                continue;
            }
            Element elem;
            if (!read_count(n > 2 ? w[2] : nullptr, &elem.count)) {
                return nullptr;
            }
            elem.type = std::strcmp(w[1], "vertex") == 0 ? ELEM_VERTEX
                        : std::strcmp(w[1], "face") == 0 ? ELEM_FACE
                                                         : ELEM_OTHER;
            // The property lines that follow; comments among them are
            // skipped. The first other line is read again as a header line.
            for (;;) {
                line = reader.next();
                if (!line) {
                    error("ply(%s): unexpected end of file while reading element properties",
                          name());
                    return nullptr;
                }
                if (first_word_is(line, "comment") || first_word_is(line, "obj_info")) {
                    continue;
                }
                if (line[0] != 'p') {
                    break;
                }
                if (!read_property(line, &elem)) {
                    return nullptr;
                }
            }
            have_vertex |= elem.type == ELEM_VERTEX;
            have_face |= elem.type == ELEM_FACE;
            ply->elements.push_back(std::move(elem));
        } else if (std::strcmp(w[0], "end_header") == 0) {
            if (!have_vertex || !have_face) {
                error("ply(%s): some important element is unspecified (vertex or face list)",
                      name());
                return nullptr;
            }
            ply->data_offset = std::ftell(fp);
            return ply;
        } else {
            line = reader.next();
        }
    }
    error("ply(%s): unexpected end of file in the header", name());
    return nullptr;
}

Element* seek_elem(Ply* ply, ElementType type) {
    if (ply->format != PLY_ASCII) {
        error("ply(%s): seek failed, binary ply loading not implemented yet", name());
        return nullptr;
    }
    if (ply->data_offset < 0 || std::fseek(ply->fp, ply->data_offset, SEEK_SET) != 0) {
        return nullptr;
    }
    LineReader skip(ply->fp);
    for (Element& elem : ply->elements) {
        if (elem.type == type) {
            return &elem;
        }
        for (int i = 0; i < elem.count && skip.next(); ++i) {
        }
    }
    return nullptr;
}

TriMesh* read_mesh_ply(std::FILE* fp, const char* file_name) {
    ply_filename = file_name;
    if (!file_is_ply(fp)) {
        // Any other file is left to the caller, but an empty one is a model
        // that was cut or never written.
        if (std::fseek(fp, 0, SEEK_END) == 0 && std::ftell(fp) == 0) {
            error("ply(%s): the file is empty", name());
        }
        return nullptr;
    }
    std::unique_ptr<Ply> ply = read_header(fp);
    if (!ply) {
        return nullptr;
    }

    Element* elem = seek_elem(ply.get(), ELEM_VERTEX);
    if (!elem) {
        error("ply(%s): failed to locate vertex data", name());
        return nullptr;
    }
    if (elem->props.size() < 3 ||
        std::any_of(elem->props.begin(), elem->props.begin() + 3,
                    [](const Property& p) { return p.type != PROP_FLOAT; })) {
        error("ply(%s): weird vertex format, didn't find 3 floats", name());
        return nullptr;
    }
    if (static_cast<unsigned long>(elem->count) > max_mesh_vertices) {
        error("ply(%s): more than 65536 vertices", name());
        return nullptr;
    }
    std::vector<Vertex> verts;
    LineReader reader(fp);
    if (!read_vertices(&reader, elem->count, &verts)) {
        return nullptr;
    }

    elem = seek_elem(ply.get(), ELEM_FACE);
    if (!elem) {
        error("ply(%s): failed to locate face data", name());
        return nullptr;
    }
    if (elem->props.empty() || elem->props[0].type != PROP_LIST) {
        error("ply(%s): weird face format, didn't find an index list", name());
        return nullptr;
    }
    std::vector<Triangle> tris;
    if (!read_faces(&reader, elem->count, verts.size(), &tris)) {
        return nullptr;
    }

    auto* mesh = new TriMesh(verts.data(), verts.size(), tris.data(), tris.size());
    mesh->calculate_normals();
    return mesh;
}

TriMesh* load_mesh_ply(const char* path) {
    std::FILE* fp = open_data_file(path);
    if (!fp) {
        return nullptr;
    }
    TriMesh* mesh = read_mesh_ply(fp, path);
    std::fclose(fp);
    return mesh;
}

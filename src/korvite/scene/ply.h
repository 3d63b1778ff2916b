// The PLY mesh reader: the ASCII form of the format into a TriMesh, with the
// first three float properties of each vertex as its position and the
// triangles and quads of the face list as triangles. Binary files are
// recognised in the header and refused. Every message goes through the
// logger and begins with "ply(" and the file name.
#ifndef KORVITE_SCENE_PLY_H
#define KORVITE_SCENE_PLY_H

#include "korvite/trimesh.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum ElementType {
    ELEM_OTHER = 0,
    ELEM_VERTEX = 1,
    ELEM_FACE = 2,
};

// Property type codes, as prop_match gives them.
enum {
    PROP_UNKNOWN = -1,
    PROP_FLOAT = 0,
    PROP_INT8 = 1,
    PROP_INT16 = 2,
    PROP_INT32 = 3,
    PROP_LIST = 4,
};

// Formats.
enum {
    PLY_ASCII = 0,
    PLY_BINARY_LE = 1,
    PLY_BINARY_BE = 2,
};

struct Property {
    std::string name; // not read: left empty
    int type = PROP_UNKNOWN;
    int list_type = PROP_UNKNOWN; // for lists
    int size = 0;                 // bits; a list takes its subtype's size
};

struct Element {
    ElementType type = ELEM_OTHER;
    int count = 0;
    std::vector<Property> props; // in header order
};

// The parsed header.
struct Ply {
    int format = PLY_ASCII;
    std::vector<Element> elements; // in header order
    std::FILE* fp = nullptr;       // not owned
    long data_offset = 0;          // just after the end_header line
};

// The file being read, named in every message.
extern std::string ply_filename;

// The type code of a word (exact, case-sensitive), PROP_UNKNOWN for any other
// word, double and short among them.
int prop_match(const char* word);
// Bits of a type code: 0 for a list and for unknown codes.
int prop_size(int type);

// Rewinds and reads the first line: true when it is exactly "ply" and a line
// feed.
bool file_is_ply(std::FILE* fp);
// Rewinds and parses the header up to end_header, which must follow both a
// vertex and a face element; null (logged) after an error.
std::unique_ptr<Ply> read_header(std::FILE* fp);
// Positions the file at the first data line of the first element of the
// type, skipping one line per item of each earlier element; null when no
// element has it, or (logged) for a binary file.
Element* seek_elem(Ply* ply, ElementType type);

// A new mesh owned by the caller, or null: silently for a file that cannot
// be opened or is no PLY file, else (an empty file included) after a logged
// error. Positions are
// (x, y, -z) with the faces reversed to match, so a mesh whose faces wind
// counter-clockwise seen from outside keeps its outward normals.
TriMesh* load_mesh_ply(const char* path);
// The same from an open file, which stays open; name is used in the
// messages.
TriMesh* read_mesh_ply(std::FILE* fp, const char* name);

#endif

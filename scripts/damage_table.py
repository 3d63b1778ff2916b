"""The runs of scripts/damage-table: one data set, then one run of kelvara per
data file and kind of damage, on a copy of the set with only that file
damaged; prints a Markdown table of the results on standard output.

With --hostile it runs instead the hostile cases below: files small enough
to pass a size check whose declared sizes or counts cost minutes or
gigabytes, each at the size that showed the cost and at the largest size the
readers accept (BOUNDS)."""

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HUGE = 2 << 30
TIMEOUT_S = 180
MESSAGE_WIDTH = 220
FRAME_NAME = re.compile(r"korvite_shot[0-9]{4}\.tga")

# The largest sizes and counts the readers accept, for the rows "at the
# bound"; --bound NAME=VALUE overrides one.
BOUNDS = {
    "window": "8192x8192",  # 2^26 pixels, the bound of an image
    "3ds-keys": 20000,  # keys in one track
    "3ds-meshes": 4096,  # meshes in one file
    "3ds-nodes": 8192,  # keyframer nodes in one file
    "curve-points": 65536,  # the most a curve file may declare
    "psys-psize": 1000000,  # the largest size a particle is born with
    # seconds: no bound, a particle is born with the file's life, so the rows
    # at the bound take the largest float that the hostile rows take (1e38)
    "psys-life": "none",
    "psys-birth-rate": 10000,  # births a second: at -f 1, the most made in one update
}
# A bound of the readers that no row sets but rows reach, for the header.
REACHED = {"psys-live": 65536}  # the most particles a system holds

# Ogg page headers with nothing after them: "OggS", version 0, no flags, a
# zero granule position, serial and sequence number, a checksum that fits no
# page, and 255 lacing values of 255, so that each declares 65,025 bytes of
# body that the headers after it are read as.
FAKE_OGG_PAGE = b"OggS\0\0" + bytes(16) + b"\xde\xad\xbe\xef" + b"\xff" * 256
assert len(FAKE_OGG_PAGE) == 282

MIB = 1 << 20


def ogg_crc(page):
    """The CRC of an Ogg page (its checksum field zero): polynomial
    0x04c11db7, not reflected, starting from 0."""
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def largest_3ds(data):
    """The main chunk declares 0xFFFFFFFF bytes."""
    return data[:2] + struct.pack("<I", 0xFFFFFFFF) + data[6:], "main chunk of 0xFFFFFFFF bytes"


def largest_png(data):
    """IHDR's width and height at 2^31 - 1, its CRC made good again."""
    assert data[12:16] == b"IHDR"
    body = data[12:16] + struct.pack(">II", 0x7FFFFFFF, 0x7FFFFFFF) + data[24:29]
    crc = struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return data[:12] + body + crc + data[33:], "IHDR of 2147483647x2147483647"


def jpeg_frame_at(data):
    """The offset of the frame header's marker."""
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            break
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2 : at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return at
        at += 2 + length
    raise ValueError("no frame header")


def set_jpeg_size(data, width, height):
    """The frame header's width and height set, the rest unchanged."""
    fields = jpeg_frame_at(data) + 5
    return data[:fields] + struct.pack(">HH", height, width) + data[fields + 4 :]


def largest_jpeg(data):
    """The frame header's height and width at 65535."""
    return set_jpeg_size(data, 0xFFFF, 0xFFFF), "frame of 65535x65535"


def largest_ogg(data):
    """The Vorbis identification header's sample rate at 2^32 - 1, the
    page's checksum made good again."""
    assert data[:4] == b"OggS"
    segments = data[26]
    start = 27 + segments
    size = start + sum(data[27:start])
    packet = data[start:size]
    assert packet[:7] == b"\x01vorbis"
    rate_at = start + 7 + 4 + 1
    page = bytearray(data[:size])
    page[rate_at : rate_at + 4] = struct.pack("<I", 0xFFFFFFFF)
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", ogg_crc(page))
    return bytes(page) + data[size:], "sample rate of 4294967295 Hz"


def largest_curve(data):
    """The point count at the largest int."""
    lines = data.split(b"\n")
    lines[3] = b"2147483647"
    return b"\n".join(lines), "count of 2147483647 points"


def largest_psys(data):
    """The birth rate (births a second) at the largest float."""
    return data + b"birth-rate:340282346638528859811704183484516925440\n", "birth rate of FLT_MAX"


def largest_conf(data):
    """The window size at the largest int on each side."""
    text = re.sub(rb"(?m)^resolution.*$", b"resolution = 2147483647x2147483647", data)
    return text, "resolution of 2147483647x2147483647"


def largest_value(path):
    """The damage of the second kind for the file, or None where no field
    of the format declares a size or a count."""
    name = os.path.basename(path)
    if name.endswith(".3ds"):
        return largest_3ds
    if name.endswith(".png"):
        return largest_png
    if name.endswith(".jpg"):
        return largest_jpeg
    if name.endswith(".ogg"):
        return largest_ogg
    if name.endswith(".psys"):
        return largest_psys
    if name == "korvite.conf":
        return largest_conf
    if name.startswith("curve") or name.endswith(".curve"):
        return largest_curve
    return None


def run(kelvara, cwd, music, timeout=TIMEOUT_S):
    """Runs the program in cwd: seconds, peak resident MB, status text, the
    standard error and output."""
    args = [kelvara, "-r", "-f", "1"] + ([] if music else ["-m"])
    out = open(os.path.join(cwd, "run.out"), "wb")
    err = open(os.path.join(cwd, "run.err"), "wb")
    start = time.monotonic()
    child = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=err, start_new_session=True)
    deadline = start + timeout
    status = None
    frames = set()

    def keep_last_frame():
        # The frames of a huge window take gigabytes each: only the newest
        # whole one stays (a frame's name appears once it is complete).
        names = sorted(n for n in os.listdir(cwd) if FRAME_NAME.fullmatch(n))
        frames.update(names)
        for n in names[:-1]:
            os.remove(os.path.join(cwd, n))

    while status is None:
        keep_last_frame()
        pid, raw, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            status = os.waitstatus_to_exitcode(raw)
            break
        if time.monotonic() > deadline:
            os.killpg(child.pid, signal.SIGKILL)
            _, raw, usage = os.wait4(child.pid, 0)
            status = "killed after %d s" % timeout
            break
        time.sleep(0.02)
    seconds = time.monotonic() - start
    out.close()
    err.close()
    with open(os.path.join(cwd, "run.err"), "rb") as f:
        err_text = f.read().decode("utf-8", "replace")
    with open(os.path.join(cwd, "run.out"), "rb") as f:
        out_text = f.read().decode("utf-8", "replace")
    keep_last_frame()
    return seconds, usage.ru_maxrss // 1024, str(status), len(frames), err_text, out_text


def messages(path, err_text, first=1, count_rest=False):
    """The error and warning lines that name the file, else the first
    `first` errors and warnings; with count_rest, how many more there were."""
    lines = [l for l in err_text.splitlines() if l.startswith(("E: ", "W: "))]
    named = [l for l in lines if path in l]
    picked = named[:3] if named else lines[:first]
    text = " / ".join(l[:MESSAGE_WIDTH] for l in picked) or "-"
    if count_rest and len(lines) > len(picked):
        text += " (and %d more error and warning lines)" % (len(lines) - len(picked))
    return text.replace("|", "\\|")


def print_row(path, label, result, text):
    """A table row: the run's time, peak, status and frames, then text."""
    s, rss, status, frames = result[:4]
    print("| %s | %s | %.1f | %d | %s | %d | %s |" % (path, label, s, rss, status, frames, text))
    sys.stdout.flush()


def data_files(root):
    """Every file of the set but the program's own output, in path order."""
    found = []
    for dirpath, _, names in os.walk(root):
        for n in names:
            found.append(os.path.relpath(os.path.join(dirpath, n), root))
    return sorted(found)


def small_jpeg(work, progressive):
    """An 8x8 mid-grey JPEG as libjpeg writes it by default (4:2:0, the
    standard Huffman tables), made by ImageMagick: 629 bytes when baseline."""
    path = os.path.join(work, "small-%s.jpg" % ("progressive" if progressive else "baseline"))
    args = ["convert", "-size", "8x8", "xc:#808080", "-type", "TrueColor",
            "-sampling-factor", "2x2", "-quality", "75", "-strip"]
    args += ["-interlace", "JPEG"] if progressive else ["-define", "jpeg:optimize-coding=false"]
    subprocess.run(args + [path], check=True)
    with open(path, "rb") as f:
        return f.read()


def ogg_pages(data):
    """The (start, end) offsets of the file's pages, up to the first bytes
    that are no whole page."""
    pages = []
    at = 0
    while len(data) - at >= 27 and data[at : at + 4] == b"OggS":
        count = data[at + 26]
        end = at + 27 + count + sum(data[at + 27 : at + 27 + count])
        if end > len(data):
            break
        pages.append((at, end))
        at = end
    return pages


def fake_ogg_pages(mib):
    """As many fake page headers as fill the MiB, whole."""
    count = int(mib * MIB) // len(FAKE_OGG_PAGE)

    def damage(data):
        return data + FAKE_OGG_PAGE * count

    return damage, "followed by %s fake page headers (%g MiB)" % (f"{count:,}", mib)


def ogg_cut_in_half(data):
    """The track up to the end of the page that holds its middle byte."""
    pages = ogg_pages(data)
    index = next(i for i, (_, end) in enumerate(pages) if end >= len(data) // 2)
    end = pages[index][1]
    label = "cut after page %d of %d, at byte %s of %s" % (
        index + 1, len(pages), f"{end:,}", f"{len(data):,}")
    return data[:end], label


def set_resolution(size):
    def damage(data):
        return re.sub(rb"(?m)^resolution.*$", b"resolution = " + size.encode(), data)

    return damage, "resolution = %s" % size


# Chunks that hold nothing but sub-chunks: the main chunk, the mesh and
# keyframer sections, and the keyframer's nodes.
CONTAINERS_3DS = {0x4D4D, 0x3D3D, 0xB000} | set(range(0xB001, 0xB008))


class Chunk3ds:
    """A chunk of a 3DS file: its id and either its data or, for a
    container, its sub-chunks."""

    def __init__(self, cid, data=b"", kids=None):
        self.cid, self.data, self.kids = cid, data, kids

    def child(self, cid):
        return next(k for k in self.kids if k.cid == cid)

    def encode(self):
        body = self.data if self.kids is None else b"".join(k.encode() for k in self.kids)
        return chunk_3ds(self.cid, body)


def chunk_3ds(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body


def parse_3ds(data, at=0, end=None):
    end = len(data) if end is None else end
    chunks = []
    while end - at >= 6:
        cid, size = struct.unpack("<HI", data[at : at + 6])
        body = data[at + 6 : at + size]
        if cid in CONTAINERS_3DS:
            chunks.append(Chunk3ds(cid, kids=parse_3ds(body)))
        else:
            chunks.append(Chunk3ds(cid, body))
        at += size
    return chunks


def first_mesh_3ds(mdata):
    """The first mesh's points, faces, matrix chunk and material name."""
    obj = mdata.child(0x4000).data
    mesh = {k.cid: k.data for k in parse_3ds(obj, obj.index(b"\0") + 1)}[0x4100]
    parts = {k.cid: k.data for k in parse_3ds(mesh)}
    points_data, faces_data = parts[0x4110], parts[0x4120]
    (point_count,) = struct.unpack("<H", points_data[:2])
    points = [points_data[2 + 12 * i : 14 + 12 * i] for i in range(point_count)]
    (face_count,) = struct.unpack("<H", faces_data[:2])
    faces = [struct.unpack("<3H", faces_data[2 + 8 * i : 8 + 8 * i]) for i in range(face_count)]
    groups = parse_3ds(faces_data, 2 + 8 * face_count)
    group = next(g.data for g in groups if g.cid == 0x4130)
    return points, faces, parts[0x4160], group[: group.index(b"\0")]


def one_face_meshes_3ds(data, count, with_nodes):
    """The file's first mesh followed by meshes of one face each (its faces
    in turn), `count` in all, named in ascending order (the order lib3ds
    walks its sorted lists furthest for); each with a node (the first mesh
    its own, the others copies of it under their names) or none at all."""
    main = parse_3ds(data)[0]
    mdata, kfdata = main.child(0x3D3D), main.child(0xB000)
    points, faces, matrix, material = first_mesh_3ds(mdata)
    template = kfdata.child(0xB002)
    meshes = [mdata.child(0x4000)]
    nodes = [template]
    for i in range(1, count):
        name = b"m%06d" % i
        face = faces[i % len(faces)]
        tri = (chunk_3ds(0x4110, struct.pack("<H", 3) + b"".join(points[p] for p in face))
               + chunk_3ds(0x4160, matrix)
               + chunk_3ds(0x4120, struct.pack("<5H", 1, 0, 1, 2, 7)
                           + chunk_3ds(0x4130, material + b"\0" + struct.pack("<HH", 1, 0))
                           + chunk_3ds(0x4150, struct.pack("<I", 1))))
        meshes.append(Chunk3ds(0x4000, name + b"\0" + chunk_3ds(0x4100, tri)))
        if with_nodes:
            kids = []
            for k in template.kids:
                if k.cid == 0xB030:
                    k = Chunk3ds(0xB030, struct.pack("<H", i & 0xFFFF))
                elif k.cid == 0xB010:
                    flags = k.data[k.data.index(b"\0") + 1 :][:4]
                    k = Chunk3ds(0xB010, name + b"\0" + flags + struct.pack("<H", 0xFFFF))
                kids.append(k)
            nodes.append(Chunk3ds(0xB002, kids=kids))
    mdata.kids = [k for k in mdata.kids if k.cid != 0x4000] + meshes
    kfdata.kids = [k for k in kfdata.kids if not 0xB001 <= k.cid <= 0xB007]
    if with_nodes:
        kfdata.kids += nodes
    return main.encode()


def meshes_3ds(count, with_nodes):
    def damage(data):
        return one_face_meshes_3ds(data, count, with_nodes)

    return damage, "%s meshes (the duck and %s of one face), %s" % (
        f"{count:,}", f"{count - 1:,}", "each with its node" if with_nodes else "no nodes")


def position_keys_3ds(count):
    """The first node's position track holds `count` keys, at frames 0, 1,
    2, ... (ascending, the order lib3ds's sorted insertion walks furthest
    for), each with the track's first value."""

    def damage(data):
        main = parse_3ds(data)[0]
        node = main.child(0xB000).child(0xB002)
        track = node.child(0xB020)
        (flags,) = struct.unpack("<H", track.data[18:20])
        value_at = 20 + 4 * bin(flags & 0x1F).count("1")
        value = track.data[value_at : value_at + 12]
        keys = b"".join(struct.pack("<IH", frame, 0) + value for frame in range(count))
        track.data = track.data[:10] + struct.pack("<I", count) + keys
        return main.encode()

    return damage, "one position track of %s keys" % f"{count:,}"


def curve_points(count, kind):
    """`count` points spread evenly along the curve's own control polygon,
    of the kind named."""

    def damage(data):
        lines = data.split(b"\n")
        polygon = [tuple(float(v) for v in l.split()[:3]) for l in lines[4:] if l.strip()]
        out = lines[:2] + [kind.encode(), b"%d" % count]
        for i in range(count):
            t = i * (len(polygon) - 1) / (count - 1)
            j = min(int(t), len(polygon) - 2)
            a, b = polygon[j], polygon[j + 1]
            f = t - j
            out.append(b"%f %f %f" % tuple(a[k] + (b[k] - a[k]) * f for k in range(3)))
        return b"\n".join(out) + b"\n"

    return damage, "%s points, %s" % (f"{count:,}", kind)


def psys_values(values):
    """Each key's line set to the value (appended where the file has no
    such line)."""

    def damage(data):
        for key, value in values:
            line = ("%s:%s" % (key, value)).encode()
            pattern = rb"(?m)^" + re.escape(key.encode()) + rb":.*$"
            if re.search(pattern, data):
                data = re.sub(pattern, lambda _: line, data)
            else:
                data = data.rstrip(b"\n") + b"\n" + line + b"\n"
        return data

    return damage, ", ".join("%s %s" % kv for kv in values)


def hostile_cases(bounds, jpegs):
    """(file, damage, label, music) for each case: first those that showed
    the cost, then those at the readers' bounds. A case at its bound that
    is also one of the first is marked there. A damage takes the file's
    bytes and gives the new ones, or, where the label depends on the file
    (its label None here), the new bytes and the label."""
    at_cost = []
    for name in ("mud.jpg", "loading.jpg"):
        for kind in ("baseline", "progressive"):
            small = jpegs[kind]

            def damage(_, small=small):
                return set_jpeg_size(small, 16384, 4096)

            label = "a %d-byte 8x8 %s JPEG, its frame set to 16384x4096" % (len(small), kind)
            at_cost.append(("data/img/" + name, damage, label, False))
    for mib in (0.25, 4, 15):
        at_cost.append(("data/music/tidemoor.ogg",) + fake_ogg_pages(mib) + (True,))
    at_cost.append(("data/music/tidemoor.ogg", ogg_cut_in_half, None, True))
    at_cost.append(("korvite.conf",) + set_resolution("16384x16384") + (False,))
    duck = "data/geom/duck.3ds"
    for keys in (100000, 1000000):
        at_cost.append((duck,) + position_keys_3ds(keys) + (False,))
    at_cost.append((duck,) + meshes_3ds(60000, False) + (False,))
    at_cost.append((duck,) + meshes_3ds(40000, True) + (False,))
    for count in (65536, 4096):
        for kind in ("catmullrom", "bspline"):
            at_cost.append(("data/curve00",) + curve_points(count, kind) + (False,))
    huge = "1e38"
    psys = "data/orvane.psys"
    at_cost.append((psys,) + psys_values([("birth-rate", huge), ("life", huge), ("psize", huge)])
                   + (False,))
    at_cost.append((psys,) + psys_values([("birth-rate", huge), ("life", huge)]) + (False,))

    at_bound = [("korvite.conf",) + set_resolution(bounds["window"]) + (False,),
                (duck,) + position_keys_3ds(int(bounds["3ds-keys"])) + (False,),
                (duck,) + meshes_3ds(int(bounds["3ds-meshes"]), False) + (False,),
                (duck,) + meshes_3ds(min(int(bounds["3ds-meshes"]), int(bounds["3ds-nodes"])),
                                     True) + (False,)]
    for kind in ("catmullrom", "bspline"):
        at_bound.append(("data/curve00",) + curve_points(int(bounds["curve-points"]), kind)
                        + (False,))
    life = huge if bounds["psys-life"] == "none" else bounds["psys-life"]
    at_bound.append((psys,)
                    + psys_values([("birth-rate", bounds["psys-birth-rate"]),
                                   ("life", life), ("psize", bounds["psys-psize"])])
                    + (False,))

    cases = list(at_cost)
    for path, damage, label, music in at_bound:
        same = [i for i, c in enumerate(cases) if c[0] == path and c[2] == label]
        if same:
            c = cases[same[0]]
            cases[same[0]] = (c[0], c[1], c[2] + " (also the bound)", c[3])
        else:
            cases.append((path, damage, label + " (at the bound)", music))
    return cases


def parse_bounds(texts):
    bounds = dict(BOUNDS)
    for text in texts:
        name, _, value = text.partition("=")
        if name not in bounds or not value:
            raise SystemExit("--bound takes NAME=VALUE, NAME one of: " + ", ".join(bounds))
        bounds[name] = value
    return bounds


def main():
    build = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    # No abbreviations: the wrapper checks the options before it builds.
    parser = argparse.ArgumentParser(prog="scripts/damage-table", allow_abbrev=False)
    parser.add_argument("--kelvara", metavar="PATH", default=os.path.join(build, "src", "kelvara"),
                        help="the kelvara to run (default the one in build/)")
    parser.add_argument("--datagen", metavar="PATH",
                        default=os.path.join(build, "tools", "datagen", "datagen"),
                        help="the datagen to run (default the one in build/)")
    parser.add_argument("--only", metavar="REGEX", default="",
                        help="a regular expression on the file paths (with --hostile, on "
                        "\"path: damage\")")
    parser.add_argument("--hostile", action="store_true",
                        help="run the hostile cases instead of the two kinds of damage")
    parser.add_argument("--bound", action="append", default=[], metavar="NAME=VALUE",
                        help="the largest size a reader accepts, for the rows at the bound: "
                        + ", ".join("%s (%s)" % kv for kv in BOUNDS.items()))
    parser.add_argument("--timeout", metavar="S", type=float, default=TIMEOUT_S,
                        help="seconds after which a run is killed (default %d)" % TIMEOUT_S)
    options = parser.parse_args()
    # The runs start in the data set's copy: a relative path would be taken from there.
    for name in ("kelvara", "datagen"):
        path = getattr(options, name)
        if os.sep in path:
            setattr(options, name, os.path.abspath(path))
    bounds = parse_bounds(options.bound)
    timeout = options.timeout

    work = tempfile.mkdtemp(prefix="damage-table-")
    try:
        original = os.path.join(work, "original")
        os.mkdir(original)
        subprocess.run([options.datagen, original], check=True, stdout=subprocess.DEVNULL)
        copy = os.path.join(work, "run")

        def fresh():
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(original, copy)

        if options.hostile:
            jpegs = {kind: small_jpeg(work, kind == "progressive")
                     for kind in ("baseline", "progressive")}
            cases = [c for c in hostile_cases(bounds, jpegs)
                     if re.search(options.only, "%s: %s" % (c[0], c[2] or ""))]
            print("Bounds: " + ", ".join("%s %s" % kv for kv in {**bounds, **REACHED}.items())
                  + "; timeout %g s; %s" % (timeout, os.path.basename(options.kelvara)))
            print()
        else:
            files = [f for f in data_files(original) if re.search(options.only, f)]

        print("| file | damage | time (s) | peak RSS (MB) | status | frames | messages naming the file |")
        print("|---|---|---|---|---|---|---|")
        for music in (False, True):
            fresh()
            result = run(options.kelvara, copy, music, timeout)
            print_row("(none)", "none, music %s" % ("on" if music else "off"), result,
                      messages("\0", result[4]))

        if options.hostile:
            for path, damage, label, music in cases:
                fresh()
                target = os.path.join(copy, path)
                with open(target, "rb") as f:
                    data = damage(f.read())
                if isinstance(data, tuple):
                    data, label = data
                with open(target, "wb") as f:
                    f.write(data)
                result = run(options.kelvara, copy, music, timeout)
                print_row(path, label, result,
                          messages(path, result[4], first=3, count_rest=True))
            print()
            print("%d cores, load average %s at the end" % (
                os.cpu_count(), " ".join("%.1f" % l for l in os.getloadavg())))
            return

        for path in files:
            music = path.endswith(".ogg")
            damages = [("zeros to 2 GB", None)]
            largest = largest_value(path)
            if largest:
                damages.append(("largest", largest))
            for kind, damage in damages:
                fresh()
                target = os.path.join(copy, path)
                if damage is None:
                    os.truncate(target, HUGE)
                    label = kind
                else:
                    with open(target, "rb") as f:
                        data, label = damage(f.read())
                    with open(target, "wb") as f:
                        f.write(data)
                result = run(options.kelvara, copy, music, timeout)
                print_row(path, label, result, messages(path, result[4]))
            if not largest:
                print("| %s | largest: no field declares a size or count | | | | | |" % path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

"""The runs of scripts/damage-table: one data set, then one run of kelvara per
data file and kind of damage, on a copy of the set with only that file
damaged; prints a Markdown table of the results on standard output."""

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


def largest_jpeg(data):
    """The frame header's height and width at 65535."""
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ValueError("no frame header")
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2 : at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            fields = at + 5
            return (
                data[:fields] + struct.pack(">HH", 0xFFFF, 0xFFFF) + data[fields + 4 :],
                "frame of 65535x65535",
            )
        at += 2 + length
    raise ValueError("no frame header")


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


def run(kelvara, cwd, music):
    """Runs the program in cwd: seconds, peak resident MB, status text, the
    standard error and output."""
    args = [kelvara, "-r", "-f", "1"] + ([] if music else ["-m"])
    out = open(os.path.join(cwd, "run.out"), "wb")
    err = open(os.path.join(cwd, "run.err"), "wb")
    start = time.monotonic()
    child = subprocess.Popen(args, cwd=cwd, stdout=out, stderr=err, start_new_session=True)
    deadline = start + TIMEOUT_S
    status = None
    while status is None:
        pid, raw, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            status = os.waitstatus_to_exitcode(raw)
            break
        if time.monotonic() > deadline:
            os.killpg(child.pid, signal.SIGKILL)
            _, raw, usage = os.wait4(child.pid, 0)
            status = "killed after %d s" % TIMEOUT_S
            break
        time.sleep(0.02)
    seconds = time.monotonic() - start
    out.close()
    err.close()
    with open(os.path.join(cwd, "run.err"), "rb") as f:
        err_text = f.read().decode("utf-8", "replace")
    with open(os.path.join(cwd, "run.out"), "rb") as f:
        out_text = f.read().decode("utf-8", "replace")
    frames = len([n for n in os.listdir(cwd) if n.startswith("korvite_shot")])
    return seconds, usage.ru_maxrss // 1024, str(status), frames, err_text, out_text


def messages(path, err_text):
    """The error and warning lines that name the file, else the first error."""
    lines = [l for l in err_text.splitlines() if l.startswith(("E: ", "W: "))]
    named = [l for l in lines if path in l]
    picked = named[:3] if named else lines[:1]
    text = " / ".join(l[:MESSAGE_WIDTH] for l in picked) or "-"
    return text.replace("|", "\\|")


def data_files(root):
    """Every file of the set but the program's own output, in path order."""
    found = []
    for dirpath, _, names in os.walk(root):
        for n in names:
            found.append(os.path.relpath(os.path.join(dirpath, n), root))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelvara", required=True)
    parser.add_argument("--datagen", required=True)
    parser.add_argument("--only", default="", help="a regular expression on the file paths")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="damage-table-")
    try:
        original = os.path.join(work, "original")
        os.mkdir(original)
        subprocess.run([options.datagen, original], check=True, stdout=subprocess.DEVNULL)
        files = [f for f in data_files(original) if re.search(options.only, f)]
        copy = os.path.join(work, "run")

        def fresh():
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(original, copy)

        print("| file | damage | time (s) | peak RSS (MB) | status | frames | messages naming the file |")
        print("|---|---|---|---|---|---|---|")
        for music in (False, True):
            fresh()
            s, rss, status, frames, err, _ = run(options.kelvara, copy, music)
            print("| (none) | none, music %s | %.1f | %d | %s | %d | %s |"
                  % ("on" if music else "off", s, rss, status, frames, messages("\0", err)))
            sys.stdout.flush()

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
                s, rss, status, frames, err, _ = run(options.kelvara, copy, music)
                print("| %s | %s | %.1f | %d | %s | %d | %s |"
                      % (path, label, s, rss, status, frames, messages(path, err)))
                sys.stdout.flush()
            if not largest:
                print("| %s | largest: no field declares a size or count | | | | | |" % path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

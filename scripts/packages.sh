# Sourced by the set-up scripts: the Debian 12 packages the project builds,
# tests and runs with, a function that installs those that are missing, and
# the scripts' shared pieces of set-up.

# What building and playing the demo (kelvara and datagen) needs.
korvite_demo_packages=(
    # toolchain
    build-essential cmake pkg-config
    # libraries the programs link
    libsdl1.2-dev lib3ds-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev libgl-dev
    # headless OpenGL: X server and Mesa's software renderer
    xvfb xauth libgl1-mesa-dri libglx-mesa0
)

# What the tests, benchmarks, fuzzing and profiling add.
korvite_test_packages=(
    # the fuzz targets' compiler and its runtime (libFuzzer, the sanitizers)
    clang-14 libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libstb-dev
    imagemagick xdotool locales
    # peers of the benchmarks and independent readers of the tests' files
    libirrlicht-dev libassimp-dev assimp-utils
    # real 3DS and PLY files that the loaders' tests read
    assimp-testmodels
    # the benchmark table (scripts/bench)
    python3
    # memory checking of whole demo runs
    valgrind
    # profiling of whole demo runs (scripts/perf-demo)
    linux-perf
)

# Installs the missing packages of both lists, or with "demo" of the demo's.
install_missing_packages() {
    local wanted=("${korvite_demo_packages[@]}") missing=() p
    [ "${1:-}" = demo ] || wanted+=("${korvite_test_packages[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "missing packages (${missing[*]}) and not root: install them as root" >&2
            return 1
        }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Runs a command with an X display: the current one, or a private Xvfb
# screen of the kind the demo and the GL tests expect.
with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"
    fi
}

# Prints the running script's header comment, its usage.
script_usage() {
    awk 'NR > 1 { if (!/^#/) exit; sub(/^# ?/, ""); print }' "$0"
}

# Sourced by the scripts that run the demo: building its programs in build/,
# a fresh data set, and the changes a measuring run makes to that set.
# Needs packages.sh sourced first and $root set to the source tree.

# Installs every package, configures build/ (RelWithDebInfo) with the tests
# and benchmarks, whatever an earlier configure chose, and builds the targets
# named.
build_targets() {
    install_missing_packages
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKORVITE_TESTS=ON -DKORVITE_BENCH=ON
    cmake --build "$root/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "$@"
}

# Builds kelvara and datagen in build/ with the demo's packages alone. A new
# build/ leaves out the tests and benchmarks, which would look for the
# others; one that has them (scripts/test made it, and installed what they
# need) keeps them, so that it stays whole and nothing is built again.
build_demo() {
    install_missing_packages demo
    local options=()
    [ -f "$root/build/CMakeCache.txt" ] || options=(-DKORVITE_TESTS=OFF -DKORVITE_BENCH=OFF)
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
    cmake --build "$root/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target kelvara datagen
}

# Writes a new data set into the directory, which must exist.
fresh_data_set() {
    "$root/build/tools/datagen/datagen" "$1"
}

# Sets the window size WxH in the data set's korvite.conf.
set_window_size() {
    [[ $2 =~ ^[0-9]+x[0-9]+$ ]] || {
        echo "a window size is WIDTHxHEIGHT, not \"$2\"" >&2
        return 1
    }
    sed -i "s/^resolution = .*/resolution = $2/" "$1/korvite.conf"
}

# Ends the data set's demo script at the given second: the commands due
# before it are kept, and an END follows them.
cut_script() {
    [[ $2 =~ ^[0-9]+$ ]] || {
        echo "a script end is whole seconds, not \"$2\"" >&2
        return 1
    }
    local script=$1/demoscript
    awk -v end="$(($2 * 1000))" '
        /^[ \t]*(#|$)/ { print; next }
        {
            t = $1 + 0
            if ($1 ~ /s$/) t *= 1000
            if (t < end) print
        }
        END { print end " END" }' "$script" >"$script.cut"
    mv "$script.cut" "$script"
}

# Makes the data set's demo script play its whole timeline the given number
# of times over, each play starting where the one before ends (at its END),
# with the effects' start times moved along. A part is renamed once, in the
# first play, and only the last play ends the demo.
repeat_script() {
    [[ $2 =~ ^[1-9][0-9]*$ ]] || {
        echo "a number of plays is a whole number from 1, not \"$2\"" >&2
        return 1
    }
    local script=$1/demoscript
    awk -v plays="$2" '
        function ms(word) { return word ~ /^[0-9]+s/ ? word * 1000 : word + 0 }
        /^[ \t]*(#|$)/ { next }
        { line[++n] = $0; t[n] = ms($1) }
        $2 == "END" && end == "" { end = t[n] }
        END {
            if (end == "") {
                print "the demo script has no END" >"/dev/stderr"
                exit 1
            }
            for (p = 0; p < plays; p++) {
                for (i = 1; i <= n; i++) {
                    $0 = line[i]
                    if (($2 == "RENAME_PART" && p > 0) || ($2 == "END" && p < plays - 1))
                        continue
                    $1 = t[i] + p * end
                    if ($2 == "FX" && $4 ~ /^[0-9]/)
                        $4 = ms($4) + p * end
                    print
                }
            }
        }' "$script" >"$script.loop"
    mv "$script.loop" "$script"
}

# Runs the command with the demo's video driver and, unless a sound device
# or driver is there, SDL's dummy audio driver, which plays in real time.
with_demo_drivers() {
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}
    if [ -z "${SDL_AUDIODRIVER:-}" ] && [ -z "${PULSE_SERVER:-}" ] &&
        ! compgen -G '/dev/snd/pcmC*' >/dev/null; then
        export SDL_AUDIODRIVER=dummy
    fi
    "$@"
}

# Runs the command in the data set's directory with the demo's drivers on a
# display; its output goes to kelvara.out there. The command's status.
run_in_data_set() {
    local dir=$1
    shift
    (
        cd "$dir" || exit
        with_demo_drivers with_display "$@"
    ) >"$dir/kelvara.out" 2>&1
}

# After a failed run in the data set: the end of its output, then the
# message, on stderr.
show_failed_run() {
    tail -n 20 "$1/kelvara.out" >&2
    echo "$2" >&2
}

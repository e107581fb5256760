#!/usr/bin/env bash
# Makes sure that the tools and libraries named on the command line are there.
# Each is named by its Debian package (g++, cmake, make, libgtest-dev, ...),
# but is looked for as a command or a library, so that tools installed in any
# other way count too. When all are there it does nothing and prints nothing.
# What is missing is installed with apt-get on Debian or Ubuntu, as root or
# with a working sudo, after one line that names it; anywhere else it prints
# what to install and fails. The installs print nothing unless they fail.
#
#   setup.sh NEED...            installs what is missing
#   setup.sh --quiet NEED...    the same without the line, which the caller has said
#   setup.sh --missing NEED...  only prints what is missing, one need a line
set -euo pipefail

mode=install
case ${1:-} in
--quiet | --missing)
    mode=${1#--}
    shift
    ;;
esac

min_cmake=3.21
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT

# The compiler CMake picks: $CXX, or else the first C++ compiler on the path.
compiler() {
    if [ -n "${CXX:-}" ]; then
        echo "$CXX"
        return
    fi
    local c
    for c in c++ g++ clang++; do
        if command -v "$c" >/dev/null; then
            echo "$c"
            return
        fi
    done
    return 1
}

# Compiles and links standard input as C++20 with the given compiler and flags.
builds() {
    local cxx=$1
    shift
    cat >"$probe_dir/probe.cpp"
    # shellcheck disable=SC2086  # $CXX may hold a launcher and its flags
    $cxx -std=c++20 "$probe_dir/probe.cpp" -o "$probe_dir/probe" "$@" >/dev/null 2>&1
}

cmake_recent() {
    command -v cmake >/dev/null || return 1
    local version
    version=$(cmake --version | sed -n 's/^cmake version \([0-9][0-9.]*\).*/\1/p')
    [ -n "$version" ] && [ "$(printf '%s\n%s\n' "$min_cmake" "$version" | sort -V | head -n 1)" = "$min_cmake" ]
}

# Whether the need named $1 is met.
present() {
    local cxx
    case $1 in
    g++)
        cxx=$(compiler) || return 1
        builds "$cxx" <<'EOF'
#if __cplusplus < 202002L
#error not C++20
#endif
int main() {}
EOF
        ;;
    cmake) cmake_recent ;;
    make) command -v make >/dev/null ;;
    clang) command -v clang++ >/dev/null ;;
    clang-format) command -v clang-format >/dev/null ;;
    groff-base | groff) command -v groff >/dev/null && groff -man -z </dev/null >/dev/null 2>&1 ;;
    man-db) command -v man >/dev/null ;;
    libgtest-dev)
        cxx=$(compiler) || return 1
        builds "$cxx" -lgtest_main -lgtest -pthread <<<'#include <gtest/gtest.h>'
        ;;
    libexpat1-dev)
        cxx=$(compiler) || return 1
        builds "$cxx" -lexpat <<'EOF'
#include <expat.h>
int main() { XML_ParserFree(XML_ParserCreate(nullptr)); }
EOF
        ;;
    libmpfr-dev)
        cxx=$(compiler) || return 1
        builds "$cxx" -lmpfr -lgmp <<'EOF'
#include <mpfr.h>
int main() { return mpfr_get_version() == nullptr; }
EOF
        ;;
    librsvg2-bin) command -v rsvg-convert >/dev/null ;;
    emscripten) command -v emcmake >/dev/null && command -v em++ >/dev/null ;;
    chromium) command -v chromium >/dev/null ;;
    libpng-dev)
        cxx=$(compiler) || return 1
        builds "$cxx" -lpng <<'EOF'
#include <png.h>
int main() { return png_access_version_number() == 0; }
EOF
        ;;
    # GNU parallel, not the parallel of moreutils.
    parallel) command -v parallel >/dev/null && [[ "$(parallel --version 2>/dev/null)" == *"GNU parallel"* ]] ;;
    # Slurm's controller, node daemon and clients, for the job array test.
    # The daemons are in /usr/sbin, which may not be on the path of a user.
    slurm-wlm)
        local c
        for c in slurmctld slurmd sbatch; do PATH=$PATH:/usr/sbin command -v "$c" >/dev/null || return 1; done
        ;;
    munge) PATH=$PATH:/usr/sbin command -v munged >/dev/null ;;
    libbenchmark-dev)
        cxx=$(compiler) || return 1
        builds "$cxx" -lbenchmark -pthread <<'EOF'
#include <benchmark/benchmark.h>
int main(int argc, char** argv) { benchmark::Initialize(&argc, argv); }
EOF
        ;;
    libclang-rt-*-dev)
        command -v clang++ >/dev/null || return 1
        builds clang++ -fsanitize=address,undefined,fuzzer <<'EOF'
extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }
EOF
        ;;
    *) command -v dpkg-query >/dev/null &&
        dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' ;;
    esac
}

# What the need named $1 is, for someone who installs it by hand.
describe() {
    case $1 in
    g++) echo "a C++20 compiler: GCC 12 or Clang 14 or later" ;;
    cmake) echo "CMake $min_cmake or later" ;;
    make) echo "make" ;;
    clang) echo "Clang (clang++)" ;;
    clang-format) echo "clang-format" ;;
    groff-base | groff) echo "groff, with its man macros" ;;
    man-db) echo "man" ;;
    libgtest-dev) echo "GoogleTest headers and libraries, for the tests" ;;
    libexpat1-dev) echo "expat headers and library, for the tests" ;;
    libmpfr-dev) echo "MPFR headers and library, the exact arithmetic of the tests" ;;
    librsvg2-bin) echo "rsvg-convert, which renders the pictures of the tests" ;;
    emscripten) echo "emscripten (emcmake, em++), which builds the explorer page" ;;
    node-acorn) echo "node's acorn module, which emscripten's optimiser needs" ;;
    chromium) echo "chromium, for the tests of the explorer page" ;;
    libpng-dev) echo "libpng headers and library, for descent-map" ;;
    parallel) echo "GNU parallel, for the tests" ;;
    slurm-wlm) echo "Slurm (slurmctld, slurmd, sbatch), for the job array test" ;;
    munge) echo "MUNGE (munged), Slurm's authentication, for the job array test" ;;
    libbenchmark-dev) echo "Google Benchmark headers and library" ;;
    libclang-rt-*-dev) echo "Clang's sanitizer and libFuzzer run-time libraries" ;;
    *) echo "the package $1" ;;
    esac
}

missing() {
    local need
    for need in "$@"; do
        present "$need" || echo "$need"
    done
}

report() {
    local why=$1
    shift
    {
        echo "$why; these are needed and not found:"
        local need
        for need in "$@"; do
            echo "  - $(describe "$need") (Debian and Ubuntu: $need)"
        done
        echo "Install them with this system's package manager, then run the command again."
    } >&2
    exit 1
}

mapfile -t absent < <(missing "$@")
if [ "$mode" = missing ]; then
    ((${#absent[@]} == 0)) || printf '%s\n' "${absent[@]}"
    exit 0
fi
((${#absent[@]})) || exit 0

os=$(. /etc/os-release 2>/dev/null && echo "${ID:-} ${ID_LIKE:-}" || true)
case " $os " in
*" debian "* | *" ubuntu "*) ;;
*) report "This is not Debian or Ubuntu, so nothing is installed" "${absent[@]}" ;;
esac
command -v apt-get >/dev/null || report "apt-get is not found" "${absent[@]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    # sudo may ask for a password, but only when someone can type it.
    if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
        sudo=(sudo)
    else
        report "Not root and no working sudo, so nothing is installed (as root: apt-get install ${absent[*]})" \
            "${absent[@]}"
    fi
fi
[ "$mode" = quiet ] || echo "installing: ${absent[*]}" >&2
# apt-get and debconf talk even when asked to be quiet ("delaying package
# configuration, since apt-utils is not installed"): what they say is kept
# apart and shown only when the install fails.
log="$probe_dir/apt.log"
apt_get() {
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq "$@" >>"$log" 2>&1 || {
        echo "apt-get $1 failed:" >&2
        cat "$log" >&2
        exit 1
    }
}
apt_get update
apt_get install -y --no-install-recommends "${absent[@]}"
mapfile -t still < <(missing "${absent[@]}")
((${#still[@]} == 0)) || report "Installed, but still not usable" "${still[@]}"

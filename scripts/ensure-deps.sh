#!/bin/sh
# Installs, from Debian's packages, what the command at hand needs when it is
# missing; as root with apt-get, otherwise it names what is missing and fails.
#   ensure-deps.sh NEED...
# NEED, any of:
#   build   a C++20 compiler with OpenMP, make, CMake, pkg-config, FFTW3, fast_float
#   tests   GoogleTest (its headers are needed to configure the build tree too)
#   plots   python3 with numpy and matplotlib (the tools, the demo's plots, their tests)
#   man     help2man (the man pages)
#   bench   Google Benchmark
#   fuzz    clang with the libFuzzer runtime and OpenMP of its own version
#   mpi     Open MPI (the optional MPI build)
# Without a NEED: build and tests.
[ $# -gt 0 ] || set -- build tests
missing=""
need() {  # package, then the test that says it is there
  package=$1; shift
  "$@" >/dev/null 2>&1 || case " $missing " in *" $package "*) ;; *) missing="$missing $package" ;; esac
}
python_has() { /usr/bin/python3 -c "import $1"; }
clang_version() { clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -1; }

for what in "$@"; do
  case $what in
    build)
      need cmake command -v cmake
      need g++ command -v g++
      need make command -v make
      need pkg-config command -v pkg-config
      need libfftw3-dev test -f /usr/include/fftw3.h
      need libfast-float-dev test -f /usr/include/fast_float/fast_float.h ;;
    tests)
      need libgtest-dev test -f /usr/include/gtest/gtest.h ;;
    plots)
      need python3 test -x /usr/bin/python3
      need python3-numpy python_has numpy
      need python3-matplotlib python_has matplotlib ;;
    man)
      need help2man command -v help2man ;;
    bench)
      need libbenchmark-dev test -f /usr/include/benchmark/benchmark.h ;;
    fuzz)
      # Debian's default clang with the runtimes of the same version.
      need clang command -v clang++
      need libclang-rt-dev command -v clang++
      need libomp-dev command -v clang++ ;;
    mpi)
      need libopenmpi-dev command -v mpicxx
      need openmpi-bin command -v mpirun ;;
    *)
      echo "ensure-deps.sh: unknown need '$what' (build, tests, plots, man, bench, fuzz, mpi)" >&2
      exit 2 ;;
  esac
done

# A clang already there needs the runtimes of its own version
# (libclang-rt-14-dev and libomp-14-dev for clang 14, and so on).
fuzzer_runtimes() {
  v=$(clang_version)
  [ -n "$v" ] || return 0
  ls /usr/lib/llvm-"$v"/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
    printf ' %s' "libclang-rt-$v-dev"
  ls /usr/lib/llvm-"$v"/lib/libomp.so >/dev/null 2>&1 || printf ' %s' "libomp-$v-dev"
}
wants_fuzz=""
for what in "$@"; do [ "$what" = fuzz ] && wants_fuzz=yes; done
[ -n "$wants_fuzz" ] && missing="$missing$(fuzzer_runtimes)"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "missing:$missing" >&2
  echo "not root: please install these Debian packages (apt-get install$missing)" >&2
  exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq && apt-get install -y -qq $missing >/dev/null

#!/bin/sh
# Installs what the build, the tests and the tools need when it is missing,
# from Debian's packages: a C++20 compiler with OpenMP, CMake, GoogleTest and
# Google Benchmark, FFTW3, fast_float, numpy and matplotlib for the Python
# readers and plots, help2man for the man pages, clang for the fuzzers.
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
[ -f /usr/include/fftw3.h ] || missing="$missing libfftw3-dev"
[ -f /usr/include/fast_float/fast_float.h ] || missing="$missing libfast-float-dev"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1 || missing="$missing python3-numpy"
/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1 || missing="$missing python3-matplotlib"
command -v help2man >/dev/null 2>&1 || missing="$missing help2man"
command -v clang++ >/dev/null 2>&1 || missing="$missing clang"
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || missing="$missing libclang-rt-14-dev"
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" != 0 ]; then
  echo "not root: please install these Debian packages:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq && apt-get install -y -qq $missing >/dev/null

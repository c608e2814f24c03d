#!/usr/bin/env python3
"""Whole runs of eccpeaks, incpeaks or properfreq on a generated history:
without a budget, with --memory BUDGET, and (with the MPI build) under
mpirun with K ranks on this machine, each rank given cores/K threads. Every
run's console and files must be those of the run without a budget; each
repetition makes the runs back to back, and the medians of their wall times
and peak resident memory (the largest process of the run) are printed with
their ratios to the run without a budget. The machine may be shared: the
ratios measured side by side are what counts.

    scale_runs.py [--program eccpeaks] [--objects 4100] [--epochs 5100]
                  [--budget 64M] [--ranks 1,2,4] [--repetitions 3]
                  [--history FILE] BUILD_DIR [MPI_BIN_DIR]

BUILD_DIR is the ordinary build (its bin/ and bench/make_full_history);
without MPI_BIN_DIR (build-mpi/bin) no mpirun runs are made.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(command, directory, env):
    for name in os.listdir(directory):
        if name != "orbitas.sal":
            os.remove(os.path.join(directory, name))
    start = time.monotonic()
    with open(os.path.join(directory, "console"), "wb") as out:
        p = subprocess.Popen(command, cwd=directory, env=env, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)}: exit status {os.waitstatus_to_exitcode(status)}")
    files = {}
    for name in sorted(os.listdir(directory)):
        if name != "orbitas.sal":
            with open(os.path.join(directory, name), "rb") as f:
                files[name] = f.read()
    return wall, usage.ru_maxrss * 1024, files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="eccpeaks")
    ap.add_argument("--objects", type=int, default=4100)
    ap.add_argument("--epochs", type=int, default=5100)
    ap.add_argument("--budget", default="64M")
    ap.add_argument("--ranks", default="1,2,4")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--history")
    ap.add_argument("build")
    ap.add_argument("mpi_bin", nargs="?")
    a = ap.parse_args()
    cores = os.cpu_count() or 1
    a.build = os.path.abspath(a.build)
    a.mpi_bin = a.mpi_bin and os.path.abspath(a.mpi_bin)
    program = os.path.join(a.build, "bin", a.program)
    with tempfile.TemporaryDirectory() as d:
        history = os.path.join(d, "orbitas.sal")
        if a.history:
            os.symlink(os.path.abspath(a.history), history)
        else:
            subprocess.run([os.path.join(a.build, "bench", "make_full_history"), history, str(a.objects),
                            str(a.epochs)], check=True)
        env = dict(os.environ)
        env.pop("OMP_NUM_THREADS", None)
        runs = [("no budget", [program], env), (f"--memory {a.budget}", [program, "--memory", a.budget], env)]
        mpirun = shutil.which("mpirun")
        if a.mpi_bin and mpirun:
            root = ["--allow-run-as-root"] if os.geteuid() == 0 else []
            for k in (int(x) for x in a.ranks.split(",")):
                threads = max(cores // k, 1)
                runs.append((f"mpirun -np {k}, {threads} threads each",
                             [mpirun, *root, "--quiet", "--oversubscribe", "--bind-to", "none", "-np", str(k),
                              os.path.join(a.mpi_bin, a.program)],
                             dict(env, OMP_NUM_THREADS=str(threads))))
        walls = {name: [] for name, _, _ in runs}
        peaks = {name: [] for name, _, _ in runs}
        reference = None
        for _ in range(a.repetitions):
            for name, command, run_env in runs:
                wall, peak, files = run(command, d, run_env)
                if reference is None:
                    reference = files
                elif files != reference:
                    sys.exit(f"{name}: not the files of the run without a budget")
                walls[name].append(wall)
                peaks[name].append(peak)
        size = os.path.getsize(history)
        base = statistics.median(walls["no budget"])
        print(f"{a.program} on {size / 1e9:.2f} GB ({a.objects} x {a.epochs}), {cores} cores, "
              f"load {os.getloadavg()[0]:.0f}; medians of {a.repetitions}")
        for name, _, _ in runs:
            w = statistics.median(walls[name])
            print(f"  {name:36s} {w:7.2f} s  {w / base:5.2f} x  peak {statistics.median(peaks[name]) / 2**20:7.1f} MiB")


if __name__ == "__main__":
    main()

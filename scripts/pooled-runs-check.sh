#!/usr/bin/env bash
# Flies the default mission headless on pools of workers, several runs started at once, and
# compares each with the unpooled run of the same sensor seed: every recording's stamps in order
# and on the clock's ticks, the nodes stepping on their own ticks, the same waypoint outcomes and
# end, the distance between the two flights, the filter's error against the true state, and
# which seeded recordings are the same to the byte.
#
# Usage: scripts/pooled-runs-check.sh [--runs N] [--at-once K] [--workers "2 4"]
#                                     [--estimate|--true-state] [--burn N] [--binary PATH]
#   --runs      pooled runs in all (20)
#   --at-once   pooled runs started together in one round, beside the round's unpooled run (4)
#   --workers   worker counts, taken in turn (2 4)
#   --estimate  fly on the filter's estimate (use_real_state false); the default is the true state
#   --burn      processes that keep a processor busy for the whole check, to load the machine (0)
#   --binary    the program (build/bin/aerovant)
# Each round uses its own sensor seed (42, 43, ...). Every run must have used the pool it was given
# (as its config_used.json records it); the programs' standard error is shown. Exits 1 when a
# pooled run fails a check.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 - "$ROOT" "$@" <<'PY'
import glob, json, math, os, shutil, subprocess, sys, tempfile, threading, time

root = sys.argv[1]
args = sys.argv[2:]
runs, at_once, workers, estimate, burn = 20, 4, [2, 4], False, 0
binary = os.path.join(root, "build", "bin", "aerovant")
i = 0
while i < len(args):
    a = args[i]
    if a == "--runs": runs = int(args[i + 1]); i += 2
    elif a == "--at-once": at_once = int(args[i + 1]); i += 2
    elif a == "--workers": workers = [int(w) for w in args[i + 1].split()]; i += 2
    elif a == "--estimate": estimate = True; i += 1
    elif a == "--true-state": estimate = False; i += 1
    elif a == "--burn": burn = int(args[i + 1]); i += 2
    elif a == "--binary": binary = args[i + 1]; i += 2
    else: sys.exit("unknown argument " + a)

STEP_US = 667  # the clock's step with the shipped rates
# Recordings that hold the motor model's noise, drawn from a non-deterministic device.
MOTOR_NOISE = {"actuator.csv", "battery.csv", "monitor.csv"}
# Node rates of the shipped configuration, and the file (and pid loop) each one's steps stamp.
GRIDS = [("state.csv", None, 500), ("imu.csv", None, 300), ("gps.csv", None, 10), ("magnetometer.csv", None, 10),
         ("barometer.csv", None, 10), ("pid.csv", "pos", 150), ("pid.csv", "att", 300)]

def make_root(threads, seed):
    with open(os.path.join(root, "resources", "config.json"), encoding="utf-8") as f:
        config = json.load(f)
    config["general"].update(gui_enabled=False, central_thread_number=threads, sensor_seed=seed,
                             use_real_state=not estimate)
    path = tempfile.mkdtemp(prefix="aerovant-pooled-")
    os.makedirs(os.path.join(path, "resources"))
    with open(os.path.join(path, "resources", "config.json"), "w", encoding="utf-8") as f:
        json.dump(config, f, indent=4)
    return path

def rows(path):
    with open(path, encoding="utf-8") as f:
        return [line.split(",") for line in f.read().splitlines()[1:] if line]

def gate_ticks(rate, first, last):
    period = int(1.0 / rate * 1e6)
    ticks, previous, t = [], -1000000, 0
    while t <= last:
        if t - previous >= period:
            previous = t
            if t >= first: ticks.append(t)
        t += STEP_US
    return ticks

def stamp_faults(run):
    faults = []
    for path in sorted(glob.glob(os.path.join(run, "*.csv"))):
        name = os.path.basename(path)
        stamps = [int(r[0]) for r in rows(path)]
        back = [(a, b) for a, b in zip(stamps, stamps[1:]) if b < a]
        if back:
            worst = max(a - b for a, b in back)
            faults.append("%s: %d stamps go back, up to %.1f ms" % (name, len(back), worst / 1000.0))
        if any(s % STEP_US for s in stamps):
            faults.append("%s: stamps off the clock's ticks" % name)
    for name, tag, rate in GRIDS:
        stamps = [int(r[0]) for r in rows(os.path.join(run, name)) if tag is None or r[1] == tag]
        if stamps and stamps != gate_ticks(rate, stamps[0], stamps[-1]):
            faults.append("%s%s: not on the %d Hz node's ticks" % (name, " " + tag if tag else "", rate))
    return faults

def positions(run, name):
    return {int(r[0]): (float(r[1]), float(r[2]), float(r[3])) for r in rows(os.path.join(run, name))}

def filter_error(run):
    truth = positions(run, "state.csv")
    stamps = sorted(truth)
    total, count = 0.0, 0
    for stamp, p in positions(run, "estimate.csv").items():
        # the true state the filter last saw: the latest one at or before the estimate's stamp
        lo, hi = 0, len(stamps)
        while lo < hi:
            mid = (lo + hi) // 2
            if stamps[mid] <= stamp: lo = mid + 1
            else: hi = mid
        if lo == 0: continue
        total += math.dist(p, truth[stamps[lo - 1]]) ** 2
        count += 1
    return math.sqrt(total / count) if count else float("nan")

def summary(run):
    with open(os.path.join(run, "summary.json"), encoding="utf-8") as f:
        return json.load(f)

def pool_size(run):
    with open(os.path.join(run, "config_used.json"), encoding="utf-8") as f:
        return json.load(f)["general"]["central_thread_number"]

def final_position(run):
    last = rows(os.path.join(run, "state.csv"))[-1]
    return int(last[0]), (float(last[1]), float(last[2]), float(last[3]))

def run_folder(path):
    folders = sorted(glob.glob(os.path.join(path, "runs", "*", "")))
    return folders[0] if folders else None

burners = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(burn)]
print("binary %s, %s, %d pooled runs, %d at once, workers %s, %d burners" %
      (binary, "on the estimate" if estimate else "on the true state", runs, at_once, workers, burn))
results, made = [], []
try:
    index = 0
    for round_number in range((runs + at_once - 1) // at_once):
        seed = 42 + round_number
        count = min(at_once, runs - index)
        reference_root = make_root(0, seed)
        pooled = []
        for k in range(count):
            threads = workers[(index + k) % len(workers)]
            pooled.append((threads, make_root(threads, seed)))
        made += [reference_root] + [p for _, p in pooled]
        started = time.time()
        # Each program's standard error is kept beside its root and shown: a warning there may say
        # that the run did not use what it was given.
        errors = [open(path + ".err", "w+", encoding="utf-8") for path in [reference_root] + [p for _, p in pooled]]
        processes = [subprocess.Popen([binary, "--root", path], stdout=subprocess.DEVNULL, stderr=err)
                     for path, err in zip([reference_root] + [p for _, p in pooled], errors)]
        walls = [0.0] * len(processes)
        def wait(k):
            processes[k].wait()
            walls[k] = time.time() - started
        waiters = [threading.Thread(target=wait, args=(k,)) for k in range(len(processes))]
        for w in waiters: w.start()
        for w in waiters: w.join()
        codes = [p.returncode for p in processes]
        said = []
        for err in errors:
            err.seek(0)
            said.append(err.read())
            err.close()
            os.remove(err.name)
        load = os.getloadavg()[0]
        for label, text in zip(["unpooled"] + ["run %d" % (index + k + 1) for k in range(count)], said):
            for line in text.splitlines():
                print("seed %d %s, standard error: %s" % (seed, label, line))
        reference = run_folder(reference_root)
        ref_threads = pool_size(reference)
        ref_summary = summary(reference)
        ref_end, ref_final = final_position(reference)
        ref_states = positions(reference, "state.csv")
        ref_error = filter_error(reference)
        for (threads, path), code, wall in zip(pooled, codes[1:], walls[1:]):
            run = run_folder(path)
            faults = [] if code == 0 else ["exit code %d" % code]
            # The pool the run was built with, as it recorded it: a refused size runs unpooled.
            used = pool_size(run)
            if used != threads: faults.append("asked for %d workers, ran on %s" % (threads, used or "no pool"))
            if ref_threads != 0: faults.append("the unpooled run ran on %d workers" % ref_threads)
            faults += stamp_faults(run)
            s = summary(run)
            outcome = [w["status"] for w in s["FlightManager"]["waypoints"]]
            ref_outcome = [w["status"] for w in ref_summary["FlightManager"]["waypoints"]]
            if outcome != ref_outcome or s["metadata"].get("milestone_trigger") != ref_summary["metadata"].get("milestone_trigger"):
                faults.append("outcome %s %s, unpooled %s %s" % (outcome, s["metadata"].get("milestone_trigger"),
                                                                  ref_outcome, ref_summary["metadata"].get("milestone_trigger")))
            end, final = final_position(run)
            end_offset = math.dist(final, ref_final)
            states = positions(run, "state.csv")
            common = [t for t in states if t in ref_states]
            worst = max((math.dist(states[t], ref_states[t]) for t in common), default=float("nan"))
            error = filter_error(run)
            if end_offset > 0.2: faults.append("ends %.3f m from the unpooled end" % end_offset)
            if estimate and not error <= 1.2 * ref_error: faults.append("filter error %.3f m, unpooled %.3f m" % (error, ref_error))
            same = [n for n in sorted(os.listdir(reference)) if n.endswith(".csv") and n not in MOTOR_NOISE]
            differing = [n for n in same if open(os.path.join(run, n), "rb").read() != open(os.path.join(reference, n), "rb").read()]
            results.append(not faults)
            print("run %2d seed %d workers %d: end %.4f s (unpooled %.4f s), end offset %.4f m, largest offset %.4f m, "
                  "filter error %.3f m RMS (unpooled %.3f m), seeded files differing %d of %d, load %.1f, "
                  "wall %.0f s (unpooled %.0f s): %s"
                  % (index + 1, seed, threads, end / 1e6, ref_end / 1e6, end_offset, worst, error, ref_error,
                     len(differing), len(same), load, wall, walls[0], "; ".join(faults) if faults else "ok"))
            index += 1
        sys.stdout.flush()
finally:
    for b in burners: b.kill()
    for path in made: shutil.rmtree(path, ignore_errors=True)
print("%d of %d pooled runs passed" % (sum(results), len(results)))
sys.exit(0 if all(results) else 1)
PY

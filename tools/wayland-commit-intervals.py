#!/usr/bin/env python3
"""The intervals between a Wayland client's commits of its window, for the demo and weston's own
weston-simple-shm side by side on one compositor: how evenly each presents in step with the
compositor's frames. Each client runs with WAYLAND_DEBUG=client, whose timestamped request log is
the probe; the surface counted is the one the client commits most (its window, not its cursor or
its frame's parts).

    tools/xvfb.sh run --size 1400x800 --weston tools/wayland-commit-intervals.py BUILD_DIR [SECONDS]
"""
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

COMMIT = re.compile(r'^\[\s*(\d+\.\d+)\]\s+(?:\{[^}]*\}\s+)?-> wl_surface@(\d+)\.commit\(\)')


def commit_times(log_path):
    by_surface = {}
    with open(log_path, errors='replace') as log:
        for line in log:
            match = COMMIT.match(line)
            if match:
                by_surface.setdefault(match.group(2), []).append(float(match.group(1)))
    return max(by_surface.values(), key=len) if by_surface else []


def figures(name, times, skip_seconds=1.0):
    times = [t for t in times if t - times[0] >= skip_seconds * 1000]
    intervals = [b - a for a, b in zip(times, times[1:])]
    if len(intervals) < 10:
        return f'{name}: too few commits ({len(intervals) + 1})'
    mean = statistics.fmean(intervals)
    deviation = statistics.pstdev(intervals)
    ordered = sorted(intervals)
    p5 = ordered[len(ordered) * 5 // 100]
    p95 = ordered[len(ordered) * 95 // 100]
    return (f'{name}: {len(intervals)} intervals, mean {mean:.2f} ms, standard deviation {deviation:.2f} ms '
            f'({deviation / mean:.1%} of the mean), 5th to 95th percentile {p5:.2f} to {p95:.2f} ms '
            f'({p5 / mean:.2f} to {p95 / mean:.2f} x the mean)')


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build/release'
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    demo = os.path.abspath(os.path.join(build, 'demo', 'lightdemo'))
    environment = dict(os.environ, WAYLAND_DEBUG='client')
    environment.pop('DISPLAY', None)
    environment.pop('SDL_VIDEODRIVER', None)
    with tempfile.TemporaryDirectory() as folder:
        runs = {'lightdemo': ([demo], build), 'weston-simple-shm': (['weston-simple-shm'], folder)}
        started = {}
        for name, (argv, directory) in runs.items():
            log = open(os.path.join(folder, name + '.log'), 'w')
            started[name] = (subprocess.Popen(argv, cwd=directory, env=environment, stderr=log, stdout=subprocess.DEVNULL), log)
        time.sleep(seconds)
        for process, log in started.values():
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
            log.close()
        for name in runs:
            print(figures(name, commit_times(os.path.join(folder, name + '.log'))))


if __name__ == '__main__':
    main()

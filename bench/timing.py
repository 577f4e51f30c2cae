"""What the benchmarks share: real-time priority where the system allows
it, and the ratio of two peers' medians with a 95 % bootstrap interval
(rounds resampled whole, so the pairing stays)."""
import os
import random
import statistics
import subprocess
import sys

REALTIME_MARK = "QUILLO_BENCH_REALTIME"


def realtime_priority(no_realtime):
    """Runs the benchmark again at real-time priority (`chrt -f 1`, inherited
    by every child) if the system lets it; True when it runs so."""
    if not no_realtime and os.environ.get(REALTIME_MARK) is None:
        if subprocess.run(["chrt", "-f", "1", "true"], stderr=subprocess.DEVNULL).returncode == 0:
            os.environ[REALTIME_MARK] = "1"
            os.execvp("chrt", ["chrt", "-f", "1", sys.executable] + sys.argv)
        os.environ[REALTIME_MARK] = "0"
    return os.environ.get(REALTIME_MARK) == "1" and not no_realtime


def interval(times, a, b, resamples=2000):
    rng = random.Random(1996)
    n = len(times[a])
    ratios = []
    for _ in range(resamples):
        picks = [rng.randrange(n) for _ in range(n)]
        ratios.append(statistics.median(times[a][i] for i in picks) / statistics.median(times[b][i] for i in picks))
    ratios.sort()
    return ratios[int(0.025 * resamples)], ratios[int(0.975 * resamples) - 1]


def print_ratio(times, a, b, target=None):
    """Peer a's median over peer b's, with its interval and, given a target,
    whether it is met; nothing where either peer was left out."""
    if a not in times or b not in times:
        return
    value = statistics.median(times[a]) / statistics.median(times[b])
    low, high = interval(times, a, b)
    verdict = "" if target is None else f"  (target at most {target}: {'met' if high <= target else 'met by the median, not by the whole interval' if value <= target else 'NOT met'})"
    print(f"  {a} / {b} = {value:.3f} [{low:.3f} to {high:.3f}]{verdict}")

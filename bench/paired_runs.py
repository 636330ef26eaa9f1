#!/usr/bin/env python3
"""Times commands against each other in rounds, on a machine others load too.

hyperfine runs all runs of one command before the next command, so a load
that comes and goes on a shared machine lands on one command and not on
another.  Here every round runs each command once, in a fresh order, each
after the same preparation; a program's figure is the median over the
rounds of its time divided by its base's time in the same round, with the
middle half of those ratios as the spread.

  paired_runs.py --prepare CMD --rounds N --ratio PROG:BASE[+BASE]:GOAL:TEXT ... NAME=CMD ...

Times are wall-clock times of `sh -c CMD`, less the median time of
`sh -c true` (the shell's own start, as hyperfine subtracts it).
"""
import argparse
import random
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    subprocess.run(["sh", "-c", cmd], check=False, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def quartiles(values):
    values = sorted(values)
    q = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 else values * 3
    return q[0], statistics.median(values), q[2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prepare", default="true")
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--ratio", action="append", default=[])
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = dict(item.split("=", 1) for item in args.commands)
    ratios = [item.split(":", 3) for item in args.ratio]

    shell = statistics.median(run("true") for _ in range(20))
    times = {name: [] for name in commands}
    for round_no in range(args.warmup + args.rounds):
        order = list(commands)
        random.shuffle(order)
        for name in order:
            subprocess.run(["sh", "-c", args.prepare], check=True)
            t = max(run(commands[name]) - shell, 1e-6)
            if round_no >= args.warmup:
                times[name].append(t)

    print(f"{args.rounds} rounds, each command once a round in a fresh order; seconds: median (quartiles)")
    for name, ts in times.items():
        lo, mid, hi = quartiles(ts)
        print(f"  {name:10s} {mid:8.4f}  ({lo:.4f} to {hi:.4f})")
    print(f"  {'':44s} {'ratio':>7s} {'middle half':>15s} {'goal':>5s}")
    for prog, base, goal, text in ratios:
        per_round = [times[prog][i] / sum(times[b][i] for b in base.split("+")) for i in range(args.rounds)]
        lo, mid, hi = quartiles(per_round)
        met = mid <= float(goal)
        print(f"  {text:44s} {mid:7.3f} {lo:7.3f}-{hi:.3f} {goal:>5s}{'' if met else '  (not met)'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Times the built quiz against floors that make the same system calls and
nothing else, or only that and storing the line, in turn, several times, and
prints the median time ratios and the quiz's peak memory.

With --web, also times the node host of the WebAssembly build against the native
QUORBEL on the same two workloads, and prints the module's size.

Usage: compare.py QUORBEL FLOOR [--runs N] [--scaling] [--web NODE_HOST]
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time

RIGHT = ["A", "D", "A", "C", "C", "A", "D", "B", "D", "B"]
MIB = 1 << 20


def answers_with_long_line(path, length):
    """One line of `length` bytes as the first answer, then the right answers."""
    with open(path, "wb") as f:
        block = b"x" * MIB
        for _ in range(length // MIB):
            f.write(block)
        f.write(b"x" * (length % MIB))
        f.write(("\n" + "\n".join(RIGHT) + "\n\n").encode())


def answers_with_flood(path, count):
    """Three wrong answers, `count` more in the further attempts, then the right ones."""
    with open(path, "wb") as f:
        f.write(b"B\n" * (3 + count))
        f.write(("\n".join(RIGHT) + "\n\n").encode())


# Both programs run on one processor, the same one, so that they compare.
CPU = max(os.sched_getaffinity(0))


def run(command, stdin_path):
    """Seconds taken and peak resident memory in bytes of one run."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdin=stdin, stdout=devnull,
                                   preexec_fn=lambda: os.sched_setaffinity(0, {CPU}))
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{command[0]} exited with {status}")
    return seconds, usage.ru_maxrss * 1024


def compare(name, quorbel, floors, stdin_path, runs):
    """Runs the quiz and each of `floors` (a name for each command) in turn."""
    commands = {"quorbel": quorbel, **floors}
    times = {who: [] for who in commands}
    peak = 0
    for _ in range(runs):
        for who, command in commands.items():
            seconds, memory = run(command, stdin_path)
            times[who].append(seconds)
            if who == "quorbel":
                peak = max(peak, memory)
    quiz = statistics.median(times["quorbel"])
    size = os.path.getsize(stdin_path)
    against = ", ".join(f"{statistics.median(times[who]) * 1000:.1f} ms for {who}: ratio "
                        f"{quiz / statistics.median(times[who]):.2f}" for who in floors)
    print(f"{name}: {quiz * 1000:.1f} ms against {against}; peak memory {peak / MIB:.1f} MiB "
          f"for {size / MIB:.1f} MiB of input ({peak / size:.2f} times)")
    return quiz


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quorbel")
    parser.add_argument("floor")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--scaling", action="store_true", help="also 16, 64 and 256 MiB lines")
    parser.add_argument("--web", metavar="NODE_HOST",
                        help="also the node host, quorbel.wasm beside it, against QUORBEL")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "answers")
        line_floors = {"the floor": [args.floor], "the storing floor": [args.floor, "store"]}
        answers_with_long_line(path, 64 * MIB)
        compare("64 MiB answer line", [args.quorbel], line_floors, path, args.runs)
        answers_with_flood(path, 300_000)
        compare("300,000 wrong answers", [args.quorbel], {"the floor": [args.floor, "flood"]},
                path, args.runs)
        if args.web:
            native = {"the native program": [args.quorbel]}
            answers_with_long_line(path, 64 * MIB)
            compare("node host, 64 MiB answer line", [args.web], native, path, args.runs)
            answers_with_flood(path, 300_000)
            compare("node host, 300,000 wrong answers", [args.web], native, path, args.runs)
            module = os.path.join(os.path.dirname(args.web), "quorbel.wasm")
            print(f"quorbel.wasm: {os.path.getsize(module)} bytes "
                  f"({os.path.getsize(module) / 1024:.1f} KiB)")
        if args.scaling:
            sizes = (16, 64, 256)
            seconds = []
            for mib in sizes:
                answers_with_long_line(path, mib * MIB)
                seconds.append(compare(f"{mib} MiB answer line", [args.quorbel], line_floors,
                                       path, args.runs))
            # What each further MiB costs, with the cost of starting a run left out.
            further = [(seconds[i + 1] - seconds[i]) / (sizes[i + 1] - sizes[i]) for i in (0, 1)]
            spread = max(further) / min(further) - 1
            print(f"each further MiB takes {further[0] * 1000:.2f} ms from 16 to 64 MiB and "
                  f"{further[1] * 1000:.2f} ms from 64 to 256 MiB: {spread * 100:.0f} % apart")


if __name__ == "__main__":
    main()

"""The cost of a search from Python beside the same searches in C++, on one batch.

    python3 python/bench/search_cost.py build/release [ROUNDS]

after the release build. The batch is the equality test's (chord types x roots over
instruments and rule sets); the C++ side is tavrilo_batch_native, the command's code run on
the batch in a loop (built here if missing). Prints the time per search through the API
(the options read, the JSON parsed into dataclasses), through the extension's call alone,
and in C++, with their ratios.
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/release").resolve()
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sys.path.insert(0, str(build / "python"))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))

import tavrilo  # noqa: E402
from batch import GROUPS, LIMIT, group_chords  # noqa: E402
from tavrilo import _engine  # noqa: E402

types = [t.symbol for t in tavrilo.chord_types()]
batch = []
for g, (options, args) in enumerate(GROUPS):
    for chord in group_chords(types, g):
        words = [f"--limit={LIMIT}", *args]
        # The command's words ("--capo=2", "--reach") as the extension's (name, value) pairs.
        pairs = [tuple(word[2:].partition("=")[::2]) for word in words]
        batch.append((chord, {**options, "limit": LIMIT}, ["tavrilo", "--json", *words, "--", chord], pairs))


def per_search(search):
    for item in batch:  # the catalogue and the caches, as the first searches load them
        search(item)
    start = time.perf_counter()
    for _ in range(rounds):
        for item in batch:
            search(item)
    return (time.perf_counter() - start) * 1e9 / (rounds * len(batch))


def through_api(item):
    try:
        tavrilo.search(item[0], **item[1])
    except tavrilo.ChordError:
        pass


api = per_search(through_api)
call = per_search(lambda item: _engine.search(item[3], item[0], False))

driver = build / "bin" / "tavrilo_batch_native"
if not driver.exists():
    subprocess.run(["cmake", "--build", str(build), "--target", "tavrilo_batch_native"], check=True,
                   stdout=subprocess.DEVNULL)
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
    listing.write("".join("\t".join(item[2]) + "\n" for item in batch))
try:
    native = float(subprocess.run([str(driver), listing.name, str(rounds)], check=True, capture_output=True,
                                  text=True).stdout.split()[0])
finally:
    os.unlink(listing.name)

print(f"{len(batch)} searches x {rounds} rounds")
print(f"python API:     {api / 1000:8.1f} us per search  ({api / native:.2f}x C++)")
print(f"extension call: {call / 1000:8.1f} us per search  ({call / native:.2f}x C++)")
print(f"C++:            {native / 1000:8.1f} us per search")

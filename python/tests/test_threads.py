"""Several Python threads at once: every answer equals the one a single thread gets, whatever
the others set meanwhile, and a search lets the other threads run."""

import threading
from concurrent.futures import ThreadPoolExecutor

import tavrilo
from conftest import answer_of

CHORDS = ["C", "Am7", "F#m7b5", "Bb13", "E7#9", "Dsus4", "G/B", "Ebmaj7", "Hm7", "Cadd9"]
# Each thread its own instrument and settings, so that one leaking into another shows.
SETTINGS = [
    {},
    {"instrument": "ukulele"},
    {"instrument": "drop-d", "rules": ["no-barre"], "order": "ease"},
    {"instrument": "mandolin", "rules": []},
    {"capo": 3, "reach": True},
    {"tuning": "B1,E2,A2,D3,G3,B3,E4", "span": 5},
    {"instrument": "open-g", "min_strings": 3, "order": "music"},
    {"frets": 20, "unisons": True, "second_barre": True, "order": "fret"},
]


def batch(settings):
    answers = [answer_of(lambda: tavrilo.search(chord, limit=25, **settings)) for chord in CHORDS]
    instrument = {k: v for k, v in settings.items() if k in ("instrument", "tuning", "capo")}
    answers += [answer_of(lambda: tavrilo.name(shape, **instrument)) for shape in ("x02210", "0230")]
    return answers


def test_eight_threads_answer_as_one():
    alone = [batch(settings) for settings in SETTINGS]
    start = threading.Barrier(len(SETTINGS))

    def run(index):
        start.wait()
        return [batch(SETTINGS[index]) for _ in range(5)]

    with ThreadPoolExecutor(len(SETTINGS)) as pool:
        together = list(pool.map(run, range(len(SETTINGS))))
    for index, rounds in enumerate(together):
        for answers in rounds:
            assert answers == alone[index], SETTINGS[index]


def test_a_search_releases_the_interpreter():
    # A long search; a thread counting meanwhile gets nowhere unless the search lets it run.
    counted = 0
    stop = threading.Event()

    def count():
        nonlocal counted
        while not stop.is_set():
            counted += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        for _ in range(3):
            before = counted
            tavrilo.search("C13", tuning="B1,E2,A2,D3,G3,B3,E4", frets=24, span=6, rules=[], reach=True, limit=1)
            if counted - before > 1000:
                break
        assert counted - before > 1000
    finally:
        stop.set()
        counter.join()

"""The package against the command on the same batch: chord types × roots × instruments ×
rule sets searched, typed fingerings named, the lists, songs and sheets; every answer must
equal the command's --json (or its output) member for member."""

import random

import pytest

import tavrilo
from batch import GROUPS, LIMIT, group_chords
from conftest import answer_of, command, command_json

@pytest.fixture(scope="module")
def types():
    return [t["symbol"] for t in command_json(["--types", "--json"])]


def test_searches_equal_the_command(types):
    searches = 0
    for g, (options, args) in enumerate(GROUPS):
        # A different slice of the catalogue and the roots for each group, ending on bad texts.
        chords = group_chords(types, g) + ["Hm7", "C7b9#9b9", "Am/Q", "A mi7"]
        expected = command_json(["--json", f"--limit={LIMIT}", *args, "--", *chords])
        assert len(expected) == len(chords)
        for chord, want in zip(chords, expected):
            got = answer_of(lambda: tavrilo.search(chord, limit=LIMIT, **options))
            assert got == want, f"{chord} with {options}"
            searches += 1
    assert searches >= 300


def test_namings_equal_the_command():
    rng = random.Random(7)
    named = 0
    for options, args, strings in [({}, [], 6), ({"instrument": "ukulele"}, ["--instrument=ukulele"], 4),
                                   ({"capo": 3}, ["--capo=3"], 6)]:
        # Shapes on every string, a few muted, some refused (below the capo, unreadable).
        shapes = ["[" + " ".join("X" if rng.randrange(4) == 0 else str(rng.randrange(8)) for _ in range(strings)) + "]"
                  for _ in range(70)]
        shapes += ["x3201", "nonsense"]
        expected = command_json(["--name", "--json", *args, "--", *shapes])
        assert len(expected) == len(shapes)
        for shape, want in zip(shapes, expected):
            assert answer_of(lambda: tavrilo.name(shape, **options)) == want, shape
            named += 1
    assert named >= 200


def test_lists_equal_the_command():
    listed = tavrilo.instruments()
    assert [i.to_dict() for i in listed] == command_json(["--instrument", "list", "--json"])
    assert not any(i.extra for i in listed)
    assert [t.to_dict() for t in tavrilo.chord_types()] == command_json(["--types", "--json"])


SONG = "{title: Road}\n[Am]Down the [F]road, [C]over the [G]hill\n[Dm7]and [E7]back [Hm]\n"


@pytest.mark.parametrize("options, args", [
    ({}, []),
    ({"capo": "auto", "instrument": "ukulele"}, ["--capo=auto", "--instrument=ukulele"]),
    ({"transpose": 2, "per_occurrence": True, "rules": ["no-barre"]}, ["--transpose=2", "--per-occurrence", "--rule=no-barre"]),
])
def test_song_plans_equal_the_command(options, args):
    expected = command_json(["song", "--json", *args, "-"], SONG)[0]
    plan = tavrilo.song(SONG, **options)
    assert plan.to_dict() == expected
    assert [str(p) for p in plan.problems] == [f"{p['line']}:{p['column']}: {p['reason']}" for p in expected["problems"]]


def test_written_songs_and_sheets_equal_the_command():
    for fmt, flags in [("chordpro", ["--chordpro"]), ("text", []), ("svg", ["--svg=-"])]:
        run = command(["song", *flags, "-"], SONG)
        written = tavrilo.song(SONG, format=fmt)
        assert written.text == run.stdout, fmt
        # The command reports the same problem on stderr, and still writes the rest.
        assert len(written.problems) == 1 and "unknown chord 'Hm'" in written.problems[0].reason
        assert f"<stdin>:{written.problems[0]}" in run.stderr and run.returncode != 0
    sheet = command(["--parse", "--svg=-", "--left-handed", "--labels=intervals", "x32010", "320003"]).stdout
    assert tavrilo.svg(["x32010", "320003"], left_handed=True, labels="intervals") == sheet


def test_search_pictures_are_the_named_diagrams():
    result = tavrilo.search("C", limit=2, svg=True)
    assert all(f.svg.startswith("<?xml") or f.svg.startswith("<svg") for f in result.fingerings)
    assert "svg" not in tavrilo.search("C", limit=1).fingerings[0].to_dict()

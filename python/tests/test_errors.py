"""Refusals: each raises its tavrilo.Error subclass with the message the command gives for the
same request, and leaves nothing behind for the next call."""

import dataclasses

import pytest

import tavrilo
from conftest import command, command_json
from tavrilo import _engine

# The call, and the same request on the command line: its first line on stderr, without the
# program's name, is the message.
OPTION_REFUSALS = [
    (lambda: tavrilo.search("C", order="bogus"), ["--order=bogus", "C"]),
    (lambda: tavrilo.search("C", capo=99), ["--capo=99", "C"]),
    (lambda: tavrilo.search("C", tuning="Q9,A2"), ["--tuning=Q9,A2", "C"]),
    (lambda: tavrilo.search("C", tuning=[40, "Q9"]), ["--tuning=40,Q9", "C"]),
    (lambda: tavrilo.search("C", rules=["bogus"]), ["--rule=bogus", "C"]),
    (lambda: tavrilo.search("C", limit=-1), ["--limit=-1", "C"]),
    (lambda: tavrilo.search("C", instrument="banjo9"), ["--instrument=banjo9", "C"]),
    (lambda: tavrilo.search("C", labels="x"), ["--labels=x", "C"]),
    (lambda: tavrilo.search("C", min_strings=0), ["--min-strings=0", "C"]),
    (lambda: tavrilo.search("C", frets="abc"), ["--frets=abc", "C"]),
    # A value that looks like an option is still the option's value.
    (lambda: tavrilo.search("C", instrument="--json"), ["--instrument=--json", "C"]),
    (lambda: tavrilo.name("x32010", capo=40), ["--name", "--capo=40", "x32010"]),
    (lambda: tavrilo.song("[Am]", capo="9x"), ["song", "--capo=9x", "-"]),
]


@pytest.mark.parametrize("call, args", OPTION_REFUSALS)
def test_option_refusals_carry_the_commands_message(call, args):
    run = command(args, "[Am]")
    assert run.returncode == 2
    expected = run.stderr.splitlines()[0].removeprefix("tavrilo: ")
    with pytest.raises(tavrilo.OptionError) as raised:
        call()
    assert raised.value.message == expected == str(raised.value)
    assert isinstance(raised.value, ValueError)


# Refused chords and fingerings: the command's JSON object for the refusal is the details.
@pytest.mark.parametrize("call, error, args", [
    (lambda: tavrilo.search("Hm7"), tavrilo.ChordError, ["--json", "Hm7"]),
    (lambda: tavrilo.search("C7b9b9"), tavrilo.ChordError, ["--json", "C7b9b9"]),
    (lambda: tavrilo.search("Am/Q"), tavrilo.ChordError, ["--json", "Am/Q"]),
    (lambda: tavrilo.search("x" * 5000), tavrilo.ChordError, ["--json", "x" * 5000]),
    (lambda: tavrilo.name("xyz"), tavrilo.FingeringError, ["--name", "--json", "xyz"]),
    (lambda: tavrilo.name("[X 1 2 3 4 5]", capo=3), tavrilo.FingeringError, ["--name", "--json", "--capo=3", "[X 1 2 3 4 5]"]),
    (lambda: tavrilo.name("x0221"), tavrilo.FingeringError, ["--name", "--json", "x0221"]),
])
def test_refused_texts_carry_the_librarys_message(call, error, args):
    expected = command_json(args)[0]
    with pytest.raises(error) as raised:
        call()
    assert raised.value.details == expected
    assert raised.value.message == expected["error"]


def test_chord_text_refusal_names_the_part():
    with pytest.raises(tavrilo.ChordError) as raised:
        tavrilo.read_chord_text("C7b9b9")
    assert raised.value.part == "alteration" and raised.value.chord == "C7b9b9"
    assert '"b9"' in raised.value.message
    assert tavrilo.read_chord_text("Bbm7b5").text == "B\u266dm7\u266d5"


# What Python hands over that no command line could hold, refused before the engine sees it.
@pytest.mark.parametrize("call", [
    lambda: tavrilo.search("C", capo=True),
    lambda: tavrilo.search("C", capo=2.5),
    lambda: tavrilo.search("C", second_barre="yes"),
    lambda: tavrilo.search("C", rules="no-barre"),
    lambda: tavrilo.search("C", rules=[3]),
    lambda: tavrilo.search("C", svg=1),
    lambda: tavrilo.search("C\0m"),
    lambda: tavrilo.search("C", instrument="ukulele\0"),
    lambda: tavrilo.search("\ud800"),
    lambda: tavrilo.search(7),
    lambda: tavrilo.name(None),
    lambda: tavrilo.svg(5),
    lambda: tavrilo.song("[Am]", format="pdf"),
    lambda: tavrilo.song("[Am]", define_fingers="no"),
])
def test_bad_python_values_are_option_errors(call):
    with pytest.raises(tavrilo.OptionError):
        call()


# The engine's own interface takes the command's options as (name, value) pairs: what no
# package call hands over is refused as the command refuses the same words.
@pytest.mark.parametrize("pairs, args", [
    ([("reach", "0")], ["--reach=0", "C"]),
    ([("capo", "")], ["--capo=", "C"]),
    ([("parse", "")], ["--bogus", "C"]),
    ([("json", "")], ["--bogus", "C"]),
    ([("svg", "out.svg")], ["--bogus", "C"]),
    ([("rule", "no-barre"), ("no-rules", "")], ["--rule=no-barre", "--no-rules", "C"]),
])
def test_the_engines_option_pairs_are_read_as_the_commands_options(pairs, args):
    expected = command(args).stderr.splitlines()[0].removeprefix("tavrilo: ")
    status, body, _ = _engine.search(pairs, "C", False)
    assert status == _engine.USAGE
    assert body.decode() == expected.replace("'--bogus'", f"'--{pairs[0][0]}'")


def test_the_engines_song_pairs_are_read_as_the_songs_options():
    for pairs, args in [([("per-chord", "1")], ["song", "--per-chord=1", "-"]),
                        ([("rootless", "")], ["song", "--rootless", "-"]),
                        ([("o", "x")], ["song", "--o", "-"])]:
        expected = command(args, "[Am]").stderr.splitlines()[0].removeprefix("tavrilo: ")
        status, body, _ = _engine.song(pairs, "[Am]")
        assert (status, body.decode()) == (_engine.USAGE, expected)


def test_a_sheet_names_the_refused_fingering():
    with pytest.raises(tavrilo.FingeringError) as raised:
        tavrilo.svg(["x32010", "zz"])
    assert raised.value.message.startswith("zz: ")


def test_calls_start_from_the_default_instrument():
    # A refused call, then calls on other instruments: none of it reaches the next call.
    default = command_json(["--json", "--limit=5", "G7"])[0]
    with pytest.raises(tavrilo.OptionError):
        tavrilo.search("G7", instrument="ukulele", capo=99)
    tavrilo.search("G7", instrument="ukulele", min_strings=3, reach=True)
    tavrilo.search("G7", rootless=True, close=True, seconds=True)
    tavrilo.name("0230", instrument="mandolin")
    tavrilo.song("[G7]", tuning="D2,A2,D3,G3,B3,E4", capo="auto")
    assert tavrilo.search("G7", limit=5).to_dict() == default


def test_songs_report_problems_without_raising():
    plan = tavrilo.song("[Am]Hello [Hm]world")
    assert [c.name for c in plan.chords] == ["Am"]
    assert [(p.line, p.column) for p in plan.problems] == [(1, 12)] and plan.sequence[1].chord is None


def test_results_are_frozen_values():
    result = tavrilo.search("Am7", limit=3)
    with pytest.raises(dataclasses.FrozenInstanceError):
        result.count = 0
    assert result == tavrilo.search("Am7", limit=3) and hash(result) == hash(tavrilo.search("Am7", limit=3))
    first = result.fingerings[0]
    assert str(first) == first.notation == "[X 0R 2 0 1 0]"
    # A fingering a search returned names and draws as its notation does.
    assert tavrilo.name(first).names[0].chord == "Am7"
    assert tavrilo.svg(first) == tavrilo.svg(first.notation)
    assert not result.extra and not first.extra and not first.notes[0].extra


def test_every_error_is_a_tavrilo_error():
    for error in (tavrilo.OptionError, tavrilo.ChordError, tavrilo.FingeringError, tavrilo.CatalogueError, tavrilo.EngineError):
        assert issubclass(error, tavrilo.Error)

"""The engine's side of the API: the options of a call as the command's own options, name and
value pairs, and the command's JSON answer or refusal. The command's option table reads every
value, so that a call is read and refused exactly as ``tavrilo`` would read and refuse it."""

from __future__ import annotations

import json
from typing import Any, Callable, Dict, List, Mapping, Optional, Sequence, Tuple

from . import _engine
from ._errors import CatalogueError, ChordError, EngineError, Error, FingeringError, OptionError

# The kinds of option: a flag given when true, a flag given when false, a value, a list of
# pitches or notes joined by commas, and the rules (repeated; an empty list is --no-rules).
FLAG, NEGATED, VALUE, LIST, RULES = "flag", "negated", "value", "list", "rules"

# Python name: (the command's option without its dashes, kind).
INSTRUMENT = {
    "instrument": ("instrument", VALUE),
    "tuning": ("tuning", LIST),
    "frets": ("frets", VALUE),
    "capo": ("capo", VALUE),
    "span": ("span", VALUE),
}
DRAWING = {
    "left_handed": ("left-handed", FLAG),
    "labels": ("labels", VALUE),
    "fingers": ("no-fingers", NEGATED),
}
REACH = {
    "min_strings": ("min-strings", VALUE),
    "second_barre": ("second-barre", FLAG),
    "unisons": ("unisons", FLAG),
    "open_outside_span": ("open-outside-span", FLAG),
    "reach": ("reach", FLAG),
    "rootless": ("rootless", FLAG),
    "close": ("close", FLAG),
    "seconds": ("seconds", FLAG),
    "rules": ("rule", RULES),
}
SEARCH = {**INSTRUMENT, **DRAWING, **REACH, "order": ("order", VALUE), "limit": ("limit", VALUE)}
NAME = {**INSTRUMENT, **DRAWING}
SONG = {
    **INSTRUMENT,
    **DRAWING,
    **REACH,
    "transpose": ("transpose", VALUE),
    "per_occurrence": ("per-occurrence", FLAG),
    "per_chord": ("per-chord", FLAG),
}
SONG_FORMATS = {"json": [("json", "")], "chordpro": [("chordpro", "")], "text": [], "svg": [("svg", "-")]}

# The command's options as the engine takes them: (name, value), a flag given with "".
Pairs = List[Tuple[str, str]]


def text(value: Any, what: str) -> str:
    if not isinstance(value, str):
        raise OptionError(f"{what} must be a string, not {type(value).__name__}")
    # The engine's arguments end at a NUL, which would cut the text short unseen.
    if "\0" in value:
        raise OptionError(f"{what} must not hold a NUL character")
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise OptionError(f"{what} must be text that UTF-8 can encode") from None
    return value


def _value(value: Any, what: str) -> str:
    # bool is an int to Python, and True would read as 1.
    if isinstance(value, bool) or not isinstance(value, (str, int)):
        raise OptionError(f"{what} must be a string or a whole number, not {type(value).__name__}")
    return text(str(value), what)


def pairs(options: Mapping[str, Any], table: Mapping[str, Tuple[str, str]]) -> Pairs:
    """The command's options for the options given (None: not given, the command's default)."""
    given: Pairs = []
    for key, value in options.items():
        if value is None:
            continue
        if key not in table:
            raise OptionError(f"unknown option {key!r}")
        name, kind = table[key]
        if kind in (FLAG, NEGATED):
            if not isinstance(value, bool):
                raise OptionError(f"{key} must be True or False")
            if value == (kind == FLAG):
                given.append((name, ""))
        elif kind == RULES:
            if isinstance(value, str) or not isinstance(value, Sequence):
                raise OptionError("rules must be a list of rule texts, such as ['no-barre']")
            if not value:
                given.append(("no-rules", ""))
            given.extend((name, text(rule, "a rule")) for rule in value)
        elif kind == LIST and not isinstance(value, (str, int)):
            if not isinstance(value, Sequence):
                raise OptionError(f"{key} must be a list or a string")
            given.append((name, ",".join(_value(item, key) for item in value)))
        else:
            given.append((name, _value(value, key)))
    return given


def _decoded(body: bytes) -> str:
    return body.decode("utf-8", errors="replace")


def _raise(status: int, body: bytes, refusal: Callable[[str, Dict[str, Any]], Error]) -> None:
    if status == _engine.REFUSED:
        details = json.loads(body)
        raise refusal(details.get("error", ""), details)
    message = _decoded(body)
    if status == _engine.USAGE:
        raise OptionError(message)
    if status == _engine.LOAD_FAILED:
        raise CatalogueError(message)
    if status == _engine.OUT_OF_MEMORY:
        raise MemoryError(message)
    raise EngineError(message)


def json_answer(answer: Tuple[int, bytes, bytes], refusal: Callable[..., Error] = EngineError) -> Any:
    status, body, _ = answer
    if status != _engine.ANSWERED:
        _raise(status, body, refusal)
    return json.loads(body)


def search(chord: str, options: Mapping[str, Any], pictures: bool) -> Any:
    return json_answer(_engine.search(pairs(options, SEARCH), text(chord, "the chord"), pictures), ChordError)


def name(fingering: str, options: Mapping[str, Any], pictures: bool, named: bool = True) -> Any:
    """The fingering as ``--name --json`` answers it, or as ``--parse --json`` unless `named`."""
    answer = _engine.name(pairs(options, NAME), text(fingering, "the fingering"), named, pictures)
    return json_answer(answer, FingeringError)


def sheet(fingerings: Sequence[str], options: Mapping[str, Any]) -> str:
    given = pairs(options, NAME)
    status, body, _ = _engine.sheet(given, [text(f, "a fingering") for f in fingerings])
    if status == _engine.USAGE:
        # The sheet refuses a fingering as the command reports it: "FINGERING: reason".
        raise FingeringError(_decoded(body))
    if status != _engine.ANSWERED:
        _raise(status, body, EngineError)
    return _decoded(body)


def read_chord_text(chord_text: str) -> Any:
    return json_answer(_engine.read_chord_text(text(chord_text, "the chord text")), ChordError)


def instruments() -> Any:
    return json_answer(_engine.instruments())


def chord_types() -> Any:
    return json_answer(_engine.chord_types())


def song(song_text: str, options: Mapping[str, Any], format: str, define_fingers: Optional[bool]) -> Tuple[Any, Any]:
    """The plan as JSON for the json format, else the text written; and the problems."""
    if format not in SONG_FORMATS:
        raise OptionError("format must be json, chordpro, text or svg")
    given = [*pairs(options, SONG), *SONG_FORMATS[format]]
    if define_fingers is not None:
        if not isinstance(define_fingers, bool):
            raise OptionError("define_fingers must be True or False")
        given.append(("define-fingers" if define_fingers else "no-define-fingers", ""))
    status, body, problems = _engine.song(given, text(song_text, "the song"))
    if status != _engine.ANSWERED:
        _raise(status, body, EngineError)
    output = _decoded(body)
    return (json.loads(output) if format == "json" else output), json.loads(problems)

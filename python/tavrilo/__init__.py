"""Tavrilo: guitar chord fingerings in Python.

Every call answers with what ``tavrilo --json`` prints for the same request, as frozen
dataclasses (``to_dict()`` gives the JSON object back); the options are the command's, in
snake case. Refusals raise ``tavrilo.Error`` subclasses carrying the library's message.

    >>> import tavrilo
    >>> str(tavrilo.search("Am7", limit=1).fingerings[0])
    '[X 0R 2 0 1 0]'

Calls may come from several threads: each one runs without the interpreter's lock while the
library works, one at a time under the library's own lock, from the library's default
instrument (nothing one call sets reaches the next).
"""

from __future__ import annotations

from typing import List, Literal, Optional, Sequence, Union

from . import _errors, _request, _results
from ._errors import *  # noqa: F403
from ._errors import OptionError
from ._results import *  # noqa: F403
from ._results import ChordText, ChordType, Fingering, Instrument, NamedFingering, SearchResult, SongPlan, SongText

__version__ = "0.1.0"

__all__ = [
    "chord_types",
    "instruments",
    "name",
    "read_chord_text",
    "search",
    "song",
    "svg",
]
__all__ += _errors.__all__
__all__ += _results.__all__

# A tuning as pitch numbers ([40, 45, 50, 55, 59, 64]) or note names ("D2,A2,D3,G3,B3,E4").
Tuning = Union[str, Sequence[Union[int, str]]]
Order = Literal["natural", "fret", "ease", "music"]
Labels = Literal["notes", "intervals", "none"]


def search(
    chord: str,
    *,
    instrument: Optional[str] = None,
    tuning: Optional[Tuning] = None,
    frets: Optional[int] = None,
    capo: Optional[int] = None,
    span: Optional[int] = None,
    order: Optional[Order] = None,
    limit: Optional[int] = None,
    rules: Optional[Sequence[str]] = None,
    min_strings: Optional[int] = None,
    second_barre: bool = False,
    unisons: bool = False,
    open_outside_span: bool = False,
    reach: bool = False,
    rootless: bool = False,
    close: bool = False,
    seconds: bool = False,
    svg: bool = False,
    left_handed: bool = False,
    labels: Optional[Labels] = None,
    fingers: bool = True,
) -> SearchResult:
    """The fingerings of ``chord``, as ``tavrilo --json CHORD`` finds them.

    ``rules`` are the command's --rule texts ("no-barre", "inversion=any", "top-pitch<=E4");
    ``rootless``, ``close`` and ``seconds`` allow those voicings, ``reach`` every shape.
    an empty list searches without rules, None keeps the defaults. ``svg=True`` gives each
    fingering its diagram, drawn as ``left_handed``, ``labels`` and ``fingers`` say.
    Raises ChordError for a chord the library cannot read, OptionError for a refused option.
    """
    options = dict(
        instrument=instrument, tuning=tuning, frets=frets, capo=capo, span=span, order=order,
        limit=limit, rules=rules, min_strings=min_strings, second_barre=second_barre,
        unisons=unisons, open_outside_span=open_outside_span, reach=reach, rootless=rootless,
        close=close, seconds=seconds, left_handed=left_handed, labels=labels, fingers=fingers,
    )
    return SearchResult._from_json(_request.search(chord, options, _flag(svg, "svg")))


def name(
    fingering: Union[str, Fingering],
    *,
    instrument: Optional[str] = None,
    tuning: Optional[Tuning] = None,
    frets: Optional[int] = None,
    capo: Optional[int] = None,
    span: Optional[int] = None,
    svg: bool = False,
    left_handed: bool = False,
    labels: Optional[Labels] = None,
    fingers: bool = True,
) -> NamedFingering:
    """The chords a fingering plays, best first, as ``tavrilo --name --json`` names them.

    ``fingering`` is a notation ("x02210", "[X 0 2 2 1 0]") or a fingering a call returned.
    Raises FingeringError for a notation the library cannot read or the instrument cannot play.
    """
    options = dict(
        instrument=instrument, tuning=tuning, frets=frets, capo=capo, span=span,
        left_handed=left_handed, labels=labels, fingers=fingers,
    )
    return NamedFingering._from_json(_request.name(_notation(fingering), options, _flag(svg, "svg")))


def read_chord_text(text: str) -> ChordText:
    """A chord as a songbook writes it ("Bbm7b5", "C°7", "Am(maj7)") in the strict text a
    search reads. Raises ChordError, whose ``part`` says which part of the text failed."""
    return ChordText._from_json(_request.read_chord_text(text))


def instruments() -> List[Instrument]:
    """The named instruments, as ``tavrilo --instrument list --json`` lists them."""
    return [Instrument._from_json(item) for item in _request.instruments()]


def chord_types() -> List[ChordType]:
    """The catalogue's chord types, as ``tavrilo --types --json`` lists them."""
    return [ChordType._from_json(item) for item in _request.chord_types()]


def svg(
    fingerings: Union[str, Fingering, Sequence[Union[str, Fingering]]],
    *,
    instrument: Optional[str] = None,
    tuning: Optional[Tuning] = None,
    frets: Optional[int] = None,
    capo: Optional[int] = None,
    span: Optional[int] = None,
    left_handed: bool = False,
    labels: Optional[Labels] = None,
    fingers: bool = True,
) -> str:
    """An SVG picture of fingerings (notations, or fingerings a call returned): the diagram
    of one, or for a list one sheet of them all, as ``tavrilo --parse --svg -`` draws it."""
    options = dict(
        instrument=instrument, tuning=tuning, frets=frets, capo=capo, span=span,
        left_handed=left_handed, labels=labels, fingers=fingers,
    )
    if isinstance(fingerings, (str, Fingering)):
        return _request.name(_notation(fingerings), options, True, named=False)["svg"]
    return _request.sheet([_notation(f) for f in _listed(fingerings)], options)


def song(
    text: str,
    *,
    format: Literal["json", "chordpro", "text", "svg"] = "json",
    capo: Union[int, Literal["auto"], None] = None,
    transpose: Optional[int] = None,
    per_occurrence: bool = False,
    per_chord: bool = False,
    instrument: Optional[str] = None,
    tuning: Optional[Tuning] = None,
    frets: Optional[int] = None,
    span: Optional[int] = None,
    rules: Optional[Sequence[str]] = None,
    min_strings: Optional[int] = None,
    second_barre: bool = False,
    unisons: bool = False,
    open_outside_span: bool = False,
    reach: bool = False,
    rootless: bool = False,
    close: bool = False,
    seconds: bool = False,
    left_handed: bool = False,
    labels: Optional[Labels] = None,
    fingers: bool = True,
    define_fingers: Optional[bool] = None,
) -> Union[SongPlan, SongText]:
    """A fingering for every chord of a ChordPro song (or a plain chord list), as ``tavrilo
    song`` plans it: a SongPlan, or for the chordpro, text and svg formats the song written
    so (SongText). ``capo="auto"`` tries capo 0 to 7; ``define_fingers`` picks the form of the
    ChordPro {define}s. Problems in the song (an unknown chord, an unclosed bracket) are in
    the answer's ``problems``; the other chords are still planned."""
    options = dict(
        capo=capo, transpose=transpose, per_occurrence=per_occurrence, per_chord=per_chord,
        instrument=instrument, tuning=tuning, frets=frets, span=span, rules=rules,
        min_strings=min_strings, second_barre=second_barre, unisons=unisons,
        open_outside_span=open_outside_span, reach=reach, rootless=rootless, close=close,
        seconds=seconds, left_handed=left_handed, labels=labels, fingers=fingers,
    )
    answer, problems = _request.song(text, options, format, define_fingers)
    if format == "json":
        return SongPlan._from_json(answer)
    return SongText._from_json({"text": answer, "problems": problems})


def _flag(value: object, what: str) -> bool:
    if not isinstance(value, bool):
        raise OptionError(f"{what} must be True or False")
    return value


def _notation(fingering: object) -> str:
    if isinstance(fingering, Fingering):
        return fingering.notation
    if isinstance(fingering, str):
        return fingering
    raise OptionError("a fingering is its notation or a Fingering")


def _listed(fingerings: object) -> list:
    if not isinstance(fingerings, Sequence):
        raise OptionError("fingerings must be a notation, a Fingering or a list of them")
    return list(fingerings)

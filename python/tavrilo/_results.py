"""The answers as frozen dataclasses, one per object of the command's --json.

Attributes are the JSON members in snake case; ``to_dict()`` gives back the command's object
member for member. Members a newer engine writes and these classes do not name yet are kept
in ``extra``, so that ``to_dict()`` still loses nothing.
"""

from __future__ import annotations

import dataclasses
from dataclasses import dataclass, field
from typing import Any, ClassVar, Mapping, Optional, Tuple, Type, TypeVar, Union

__all__ = [
    "Barre",
    "ChordName",
    "ChordText",
    "ChordType",
    "Fingering",
    "Instrument",
    "NamedFingering",
    "Note",
    "PlannedChord",
    "Problem",
    "SearchResult",
    "SongPlan",
    "SongStep",
    "SongText",
]

R = TypeVar("R", bound="_Record")


def _member(key: Optional[str] = None, of: Optional[type] = None, omitted_when_none: bool = False, **kwargs: Any) -> Any:
    """A field read from the JSON member ``key`` (the attribute's name unless given); ``of``: a
    record class its object, or the objects of its list, are read as; ``omitted_when_none``:
    the command writes the member only when asked for it."""
    metadata = {"key": key, "of": of, "optional": omitted_when_none}
    return field(metadata=metadata, **kwargs)


def _written(value: Any) -> Any:
    if isinstance(value, _Record):
        return value.to_dict()
    if isinstance(value, tuple):
        return [_written(item) for item in value]
    return value


class _Layout:
    """How a record class reads its JSON object, worked out once per class."""

    def __init__(self, cls: type) -> None:
        members = [f for f in dataclasses.fields(cls) if f.name != "extra"]
        # (attribute, JSON key, record class, written only when asked), for to_dict().
        self.members = tuple(
            (f.name, f.metadata.get("key") or f.name, f.metadata.get("of"), f.metadata.get("optional", False))
            for f in members
        )
        self.keys = frozenset(key for _, key, _, _ in self.members)
        self.renamed = tuple((key, name) for name, key, _, _ in self.members if key != name)
        self.optional = tuple(name for name, _, _, optional in self.members if optional)
        self.count = len(self.members)
        self.readers = []
        for f in members:
            of = f.metadata.get("of")
            listed = "Tuple[" in str(f.type)
            if of is not None and listed:
                self.readers.append((f.name, lambda items, of=of: tuple(map(of._from_json, items))))
            elif of is not None:
                self.readers.append((f.name, lambda item, of=of: of._from_json(item)))
            elif listed:
                self.readers.append((f.name, tuple))


@dataclass(frozen=True, kw_only=True)
class _Record:
    extra: Mapping[str, Any] = field(default_factory=dict, repr=False, hash=False)

    _layouts: ClassVar[dict] = {}

    @classmethod
    def _layout(cls) -> _Layout:
        layout = _Record._layouts.get(cls)
        if layout is None:
            layout = _Record._layouts[cls] = _Layout(cls)
        return layout

    @classmethod
    def _members(cls) -> Tuple[Tuple[str, str, Optional[type], bool], ...]:
        return cls._layout().members

    @classmethod
    def _from_json(cls: Type[R], data: Mapping[str, Any]) -> R:
        # A search answers with hundreds of these objects: they are filled in directly, not
        # through the frozen class's __init__, which costs several times more.
        layout = _Record._layouts.get(cls) or cls._layout()
        if layout.keys.issuperset(data):
            values = dict(data)
            extra: dict = {}
        else:
            values = {key: value for key, value in data.items() if key in layout.keys}
            extra = {key: value for key, value in data.items() if key not in layout.keys}
        for key, name in layout.renamed:
            if key in values:
                values[name] = values.pop(key)
        for name in layout.optional:
            values.setdefault(name, None)
        if len(values) != layout.count:
            missing = [key for name, key, _, _ in layout.members if name not in values]
            raise KeyError(f"{cls.__name__}: the engine's answer has no {missing[0]!r}")
        for name, read in layout.readers:
            value = values[name]
            if value is not None:
                values[name] = read(value)
        values["extra"] = extra
        record = object.__new__(cls)
        object.__setattr__(record, "__dict__", values)
        return record

    def to_dict(self) -> dict:
        """The object as the command's --json writes it."""
        out: dict = {}
        for name, key, _, optional in self._members():
            value = getattr(self, name)
            if optional and value is None:
                continue
            out[key] = _written(value)
        out.update(self.extra)
        return out


@dataclass(frozen=True, kw_only=True)
class Note(_Record):
    """A string of a fingering: muted strings have fret -1 and no pitch or name."""

    string: int
    fret: int
    pitch: int
    name: Optional[str]
    root: bool
    finger: int


@dataclass(frozen=True, kw_only=True)
class Barre(_Record):
    fret: int
    from_string: int = _member("fromString")
    to_string: int = _member("toString")
    finger: int


@dataclass(frozen=True, kw_only=True)
class Fingering(_Record):
    """One fingering; ``str()`` is its notation, as ``[X 3R 2 0 1 0]``."""

    notation: str
    start_fret: int = _member("startFret")
    capo: int
    barre: Optional[Barre] = _member(of=Barre)
    notes: Tuple[Note, ...] = _member(of=Note)
    barres: Tuple[Barre, ...] = _member(of=Barre)
    # The diagram as an SVG document, when asked for (svg=True).
    svg: Optional[str] = _member(omitted_when_none=True, default=None)

    def __str__(self) -> str:
        return self.notation


@dataclass(frozen=True, kw_only=True)
class SearchResult(_Record):
    """The fingerings of a chord: ``count`` passed the rules, ``fingerings`` the first of them
    (all, or as many as the limit allows)."""

    chord: str
    name: str
    formula: str
    count: int
    rules: Tuple[str, ...]
    fingerings: Tuple[Fingering, ...] = _member(of=Fingering)

    def __str__(self) -> str:
        return f"{self.chord} · {self.name} · {self.formula} · " + " ".join(map(str, self.fingerings))


@dataclass(frozen=True, kw_only=True)
class ChordName(_Record):
    """A chord a fingering plays: ``missing`` lists the degrees of its formula it leaves out."""

    chord: str
    root: str
    bass: Optional[str]
    name: str
    formula: str
    missing: Tuple[str, ...]

    def __str__(self) -> str:
        return self.chord


@dataclass(frozen=True, kw_only=True)
class NamedFingering(Fingering):
    """A typed fingering (``fingering``, as given) read, and the chords it plays, best first."""

    fingering: str
    names: Tuple[ChordName, ...] = _member(of=ChordName)


@dataclass(frozen=True, kw_only=True)
class ChordText(_Record):
    """A chord text as typed (``chord``) and as a search reads it (``text``)."""

    chord: str
    text: str

    def __str__(self) -> str:
        return self.text


@dataclass(frozen=True, kw_only=True)
class Instrument(_Record):
    """A named instrument: ``rules`` are its default rules, or None for the library's."""

    name: str
    description: str
    tuning: Tuple[int, ...]
    frets: int
    span: int
    rules: Optional[Tuple[str, ...]]
    unisons: bool
    second_barre: bool = _member("secondBarre")
    min_strings: int = _member("minStrings")
    open_outside_span: bool = _member("openOutsideSpan")
    rootless: bool
    close: bool
    seconds: bool
    notes: str


@dataclass(frozen=True, kw_only=True)
class ChordType(_Record):
    symbol: str
    name: str
    formula: str


@dataclass(frozen=True, kw_only=True)
class PlannedChord(Fingering):
    """A chord of a song with the fingering chosen for it (or for one of its occurrences)."""

    name: str
    sounding: str
    occurrences: int
    difficulty: Optional[float]
    defined: bool


@dataclass(frozen=True, kw_only=True)
class SongStep(_Record):
    """A chord of the song where it stands; ``chord`` indexes ``SongPlan.chords``, or is None
    for a chord that could not be played."""

    line: int
    column: int
    written: str
    chord: Optional[int]


@dataclass(frozen=True, kw_only=True)
class Problem(_Record):
    line: int
    column: int
    reason: str

    def __str__(self) -> str:
        return f"{self.line}:{self.column}: {self.reason}"


@dataclass(frozen=True, kw_only=True)
class SongPlan(_Record):
    """A fingering for every chord of a song, as ``tavrilo song --json`` plans it."""

    title: Optional[str]
    key: str
    capo: int
    why: str
    transpose: int
    scope: str
    cost: Optional[float]
    difficulty: Optional[float]
    movement: Optional[float]
    exact: bool
    chords: Tuple[PlannedChord, ...] = _member(of=PlannedChord)
    sequence: Tuple[SongStep, ...] = _member(of=SongStep)
    problems: Tuple[Problem, ...] = _member(of=Problem)


@dataclass(frozen=True, kw_only=True)
class SongText(_Record):
    """A song written as ChordPro, text or SVG, with the problems met in it."""

    text: str
    problems: Tuple[Problem, ...] = _member(of=Problem)

    def __str__(self) -> str:
        return self.text


Answer = Union[SearchResult, NamedFingering]

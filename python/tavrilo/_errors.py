"""What the package raises: every refusal is a ``tavrilo.Error`` carrying the message the
library (or the command, for an option) gives for it."""

from __future__ import annotations

from typing import Any, Mapping, Optional

__all__ = ["CatalogueError", "ChordError", "EngineError", "Error", "FingeringError", "OptionError"]


class Error(Exception):
    """A request refused. ``message`` is the library's or the command's text; ``details`` the
    command's JSON object for the refusal, where it writes one."""

    def __init__(self, message: str, details: Optional[Mapping[str, Any]] = None) -> None:
        super().__init__(message)
        self.message = message
        self.details = dict(details) if details is not None else None


class OptionError(Error, ValueError):
    """An option or value the command would refuse (its message, without the program name)."""


class ChordError(Error, ValueError):
    """A chord text the library cannot read. ``chord`` is the text as given; ``part`` (from
    ``read_chord_text``) which part of it failed: root, type, alteration or bass."""

    @property
    def chord(self) -> Optional[str]:
        return self.details.get("chord") if self.details else None

    @property
    def part(self) -> Optional[str]:
        return self.details.get("part") if self.details else None


class FingeringError(Error, ValueError):
    """A typed fingering the library cannot read, or one the instrument cannot play."""

    @property
    def fingering(self) -> Optional[str]:
        return self.details.get("fingering") if self.details else None


class CatalogueError(Error):
    """The chord catalogue (chord_types.xml beside the library) could not be read; the next call
    tries again."""


class EngineError(Error):
    """The library failed on a request it accepted."""

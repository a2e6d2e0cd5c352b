"""What the tests share: the command under test (TAVRILO_PROGRAM, set by ctest) and its JSON."""

import json
import os
import subprocess

import pytest

PROGRAM = os.environ.get("TAVRILO_PROGRAM")


def command(args, input_text=""):
    """The command's run on `args`: its stdout, stderr and exit status."""
    if not PROGRAM:
        pytest.skip("TAVRILO_PROGRAM is not set (ctest sets it)")
    return subprocess.run([PROGRAM, *args], input=input_text, capture_output=True, text=True, check=False)


def command_json(args, input_text=""):
    """The command's JSON objects, one a line, whatever its exit status."""
    return [json.loads(line) for line in command(args, input_text).stdout.splitlines() if line]


def answer_of(call):
    """The answer as the command prints it: the result's dict, or the refusal's object."""
    import tavrilo

    try:
        result = call()
    except tavrilo.Error as error:
        return error.details if error.details is not None else {"error": error.message}
    return result.to_dict() if hasattr(result, "to_dict") else result

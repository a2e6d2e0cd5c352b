"""Runs the package's tests with pytest; exits 77, which ctest counts as skipped, without it."""
import os
import sys

try:
    import pytest
except ImportError:
    print("skipped: pytest (python3-pytest) not found for " + sys.executable)
    sys.exit(77)

sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", os.path.dirname(os.path.abspath(__file__))]))

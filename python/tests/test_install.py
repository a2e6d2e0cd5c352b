"""The package as a user installs it: a fresh virtual environment, pip offline from the source
folder, then the README's example run there; and a wheel that holds the whole package."""

import os
import re
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("TAVRILO_SOURCE") or Path(__file__).resolve().parents[2])


def readme_example():
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("\n## Python\n"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


@pytest.fixture(scope="module")
def work(tmp_path_factory):
    given = os.environ.get("TAVRILO_TESTS_WORK")
    return Path(given) if given else tmp_path_factory.mktemp("install")


@pytest.fixture(scope="module")
def environment(work):
    # Nothing of the build tree's package may leak into the environment under test.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PYTHONHOME")}
    # The package's CMake build stays in the test's folder, out of the source tree's.
    env["TAVRILO_BUILD_DIR"] = str(work / "package-build")
    venv = work / "venv"
    shutil.rmtree(venv, ignore_errors=True)
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = venv / "bin" / "python"
    if subprocess.run([python, "-c", "import setuptools, wheel, pip"], env=env, check=False).returncode:
        pytest.skip("setuptools, wheel or pip missing (python3-setuptools, python3-wheel, python3-venv)")
    return python, env


def pip(python, env, *args):
    run = subprocess.run([python, "-m", "pip", *args, "--no-build-isolation", "--no-index", str(SOURCE / "python")],
                         env=env, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stdout + run.stderr


def test_pip_installs_offline_and_the_readme_example_runs(environment, work):
    python, env = environment
    pip(python, env, "install", "--quiet")
    # Run away from the source tree, so that only the installed package can be imported.
    example = work / "example.py"
    example.write_text("import tavrilo\nprint(tavrilo.__file__)\n" + readme_example(), encoding="utf-8")
    run = subprocess.run([python, str(example)], cwd=work, env=env, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith(str(work / "venv"))
    assert "B\u266dm7\u266d5" in lines and "C" in lines
    assert any("Invalid root note" in line for line in lines)


def test_pip_wheel_holds_the_engine_the_library_and_the_catalogue(environment, work):
    python, env = environment
    dist = work / "dist"
    shutil.rmtree(dist, ignore_errors=True)
    pip(python, env, "wheel", "--quiet", "--no-deps", "-w", str(dist))
    (wheel,) = dist.glob("tavrilo-*.whl")
    names = set(zipfile.ZipFile(wheel).namelist())
    for name in ("tavrilo/__init__.py", "tavrilo/py.typed", "tavrilo/libTavriloShared.so.0", "tavrilo/chord_types.xml"):
        assert name in names
    assert any(re.fullmatch(r"tavrilo/_engine\..*\.so", name) for name in names)


def test_a_missing_catalogue_is_a_catalogue_error_and_the_next_call_tries_again(environment, work):
    python, env = environment
    pip(python, env, "install", "--quiet")
    installed = subprocess.run([python, "-c", "import tavrilo, os; print(os.path.dirname(tavrilo.__file__))"],
                               cwd=work, env=env, capture_output=True, text=True, check=True).stdout.strip()
    copy = work / "no-catalogue"
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(installed, copy / "tavrilo")
    catalogue = copy / "tavrilo" / "chord_types.xml"
    catalogue.rename(copy / "kept.xml")
    script = (
        "import sys, tavrilo\n"
        "try:\n"
        "    tavrilo.search('C')\n"
        "except tavrilo.CatalogueError as error:\n"
        "    print(error.message)\n"
        "import os; os.rename(sys.argv[1], sys.argv[2])\n"
        "print(tavrilo.search('C', limit=1).fingerings[0])\n"
    )
    run = subprocess.run([python, "-c", script, str(copy / "kept.xml"), str(catalogue)], cwd=copy,
                         env=env, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    refused, found = run.stdout.splitlines()
    assert refused.startswith(f"cannot load the chord catalogue {catalogue}: ") and found == "[X 3R 2 0 1 0]"

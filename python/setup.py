"""Builds the extension with the project's CMake build, in the source tree this folder belongs
to: the extension, the shared library and the catalogue go into the package side by side (the
extension finds the library through its run path, the library its catalogue beside itself).

The CMake build folder is build/python-package at the top of the tree, or $TAVRILO_BUILD_DIR.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
BUILD = Path(os.environ.get("TAVRILO_BUILD_DIR") or ROOT / "build" / "python-package")


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not (ROOT / "CMakeLists.txt").is_file() or not (ROOT / "facade").is_dir():
            sys.exit(f"tavrilo: build the package from its source tree ({ROOT} is not one)")
        build = BUILD
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DTAVRILO_BUILD_TESTS=OFF",
            "-DTAVRILO_BUILD_BENCH=OFF",
            "-DTAVRILO_PYTHON_STANDALONE=ON",
            f"-DPYTHON_EXECUTABLE={sys.executable}",
        ]
        if not (build / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(8, os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "tavrilo_python", "-j", jobs],
                       check=True)
        target = Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        for built in (build / "python" / "tavrilo").iterdir():
            # What the source folder holds, setuptools copies from there.
            if not (HERE / "tavrilo" / built.name).exists():
                shutil.copy2(built, target / built.name)


# setuptools' own files go there too, not into the source folder.
(BUILD / "setuptools").mkdir(parents=True, exist_ok=True)
setup(
    ext_modules=[CMakeExtension("tavrilo._engine")],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "build": {"build_base": str(BUILD / "setuptools")},
        "egg_info": {"egg_base": str(BUILD / "setuptools")},
    },
)

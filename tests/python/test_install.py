"""cmake --install puts a package that works on its own: the extension, the filter's
module and the platform library beside each other, found without the build tree."""

import os
import subprocess
import sys

import pytest


def test_the_installed_package_analyses_without_the_build_tree(clips, tmp_path):
    site = os.environ["TARNWICK_PYTHON_INSTALL_DIR"]
    if os.path.isabs(site):
        pytest.skip("the package installs outside any prefix")
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["TARNWICK_BUILD_DIR"],
                    "--component", "python", "--prefix", str(tmp_path)],
                   check=True, capture_output=True)
    installed = tmp_path / site
    environment = dict(os.environ, PYTHONPATH=str(installed))
    script = ("import sys, tarnwick; print(tarnwick.__file__); "
              "sys.stdout.write(tarnwick.analyze(sys.argv[1]).to_json())")
    done = subprocess.run([sys.executable, "-c", script, clips["cuts.mp4"]], env=environment,
                          cwd=tmp_path, capture_output=True, text=True, check=True)
    where, json_text = done.stdout.split("\n", 1)
    assert where == str(installed / "tarnwick" / "__init__.py")
    import tarnwick
    assert json_text == tarnwick.analyze(clips["cuts.mp4"]).to_json()
    for library in ("_tarnwick", "libTarnwick", "libtarnwick_platform"):
        found = [name for name in os.listdir(installed / "tarnwick") if name.startswith(library)]
        assert found, library
        runpath = subprocess.run(["readelf", "-d", str(installed / "tarnwick" / found[0])],
                                 capture_output=True, text=True).stdout
        assert "[$ORIGIN]" in runpath and str(os.environ["TARNWICK_BUILD_DIR"]) not in runpath

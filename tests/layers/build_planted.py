#!/usr/bin/env python3
"""Configures and builds a planted CMake project in a folder of its own
(removed afterwards) and prints what the build said; exits as the build
did.

  build_planted.py CMAKE GENERATOR CXX SOURCE_DIR [-DNAME=VALUE...]"""
import shutil
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    cmake, generator, cxx, source = sys.argv[1:5]
    build = tempfile.mkdtemp(prefix='planted-')
    try:
        configure = subprocess.run([cmake, '-S', source, '-B', build, '-G', generator,
                                    f'-DCMAKE_CXX_COMPILER={cxx}', *sys.argv[5:]],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=50)
        print(configure.stdout)
        if configure.returncode != 0:
            print('build_planted.py: the configure failed')
            return 2
        built = subprocess.run([cmake, '--build', build], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=50)
        print(built.stdout)
        return built.returncode
    finally:
        shutil.rmtree(build, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())

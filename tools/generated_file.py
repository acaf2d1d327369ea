"""Writing the build's generated files."""
import os


def write_if_changed(path, text):
    """Writes text to path unless the file already holds it (so that what
    depends on it is not rebuilt), through a temporary file, so that an
    interrupted build leaves the old file whole."""
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)

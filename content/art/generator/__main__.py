"""Writes the app's SVG art: python3 content/art/generator

The SVGs it writes are the source the build exports (they are committed); edit this generator
and re-run it, or edit an SVG by hand and stop using the generator for that file."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svgkit import Doc  # noqa: E402
import characters  # noqa: E402

ART = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(rel, text):
    dest = os.path.join(ART, rel)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    tmp = dest + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, dest)


def main():
    only = set(sys.argv[1:])
    for name, fn in characters.CHARACTERS.items():
        if only and name not in only:
            continue
        doc = Doc(name)
        write(f"characters/{name}.svg", doc.render("\n".join(fn(doc))))
    try:
        import props  # noqa: E402
        props.write_all(write)
    except ImportError:
        pass


if __name__ == "__main__":
    main()

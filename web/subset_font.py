#!/usr/bin/env python3
"""Cuts a font down to the characters the game ships: every character of its data and sources,
with printable ASCII and Latin-1 for typed names. Usage: subset_font.py FONT OUT FOLDER..."""
import os
import sys

from fontTools import subset


def shipped_characters(folders):
    chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
    for folder in folders:
        for here, _, names in os.walk(folder):
            for name in names:
                if not name.endswith((".json", ".cpp", ".h")):
                    continue
                with open(os.path.join(here, name), encoding="utf-8", errors="ignore") as f:
                    chars.update(c for c in f.read() if ord(c) >= 0x20)
    return "".join(sorted(chars))


def main():
    font, out, *folders = sys.argv[1:]
    options = subset.Options()
    options.font_number = 0
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    loaded = subset.load_font(font, options, dontLoadGlyphNames=True)
    cutter = subset.Subsetter(options)
    cutter.populate(text=shipped_characters(folders))
    cutter.subset(loaded)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subset.save_font(loaded, out, options)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Reads a compound file with olefile (an independent reader) and prints
its root class, then one line per stream: name (blanks and control characters as
\\xNN), size and the bytes in hexadecimal."""
import sys

import olefile

path = sys.argv[1]
if not olefile.isOleFile(path):
    sys.exit("not a compound file")
with olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT) as ole:
    print("class", ole.root.clsid)
    print("sector", ole.sector_size, "mini", ole.mini_sector_size, "cutoff", ole.minisectorcutoff)
    for entry in sorted(ole.listdir()):
        name = "/".join(entry)
        shown = "".join(c if 32 < ord(c) < 127 else "\\x%02x" % ord(c) for c in name)
        data = ole.openstream(entry).read()
        print("stream", shown, len(data), data.hex())

"""Writes the portable zip: the given files in the order given, each with SOURCE_DATE_EPOCH as its
time (the time now where that is not set) and the same mode, so that the same files make the same
bytes whoever packs them, wherever and whenever.
Usage: make-zip.py ZIP FILE..."""
import os
import sys
import time
import zipfile


def main(out, files):
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
    # A zip's times are MS-DOS ones, which start in 1980 and keep even seconds.
    when = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for path in files:
            info = zipfile.ZipInfo(os.path.basename(path), when)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(info, data.read(), compresslevel=9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])

#!/usr/bin/env python3
"""Rewrites packages so that two builds of one commit give the same bytes.

  normalize_package.py --epoch SECONDS PACKAGE...

What CPack writes carries the time it ran (the .deb's ar headers and gzip headers), the builder's
user and group (the .tar.gz and .zip) and the order in which the file system listed the staged
files. Each package is rewritten in place with its members sorted by name, owned by root (0:0),
every time set to SECONDS (the release date, SOURCE_DATE_EPOCH) and compressed without names or
times: the .deb by dpkg-deb itself (its --root-owner-group and SOURCE_DATE_EPOCH), the .tar.gz and
the .zip here. The contents (names, bytes, permissions) stay as they were.
"""

import argparse
import gzip
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile


def normalize_deb(path, epoch):
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(path))) as work:
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "--raw-extract", path, root], check=True)
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                os.utime(os.path.join(folder, name), (epoch, epoch), follow_symlinks=False)
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
        rebuilt = os.path.join(work, "package.deb")
        subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "-z9", "--build", root, rebuilt],
                       check=True, env=env, stdout=subprocess.DEVNULL)
        os.replace(rebuilt, path)


def normalize_tar_gz(path, epoch):
    with tarfile.open(path, "r:gz") as source:
        members = sorted(source.getmembers(), key=lambda m: m.name)
        out = io.BytesIO()
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0, compresslevel=9) as z:
            with tarfile.open(fileobj=z, mode="w", format=tarfile.PAX_FORMAT) as target:
                for m in members:
                    data = source.extractfile(m) if m.isfile() else None
                    m.uid = m.gid = 0
                    m.uname = m.gname = "root"
                    m.mtime = epoch
                    m.pax_headers = {}
                    target.addfile(m, data)
    write_in_place(path, out.getvalue())


def normalize_zip(path, epoch):
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
    out = io.BytesIO()
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out, "w") as target:
        for info in sorted(source.infolist(), key=lambda i: i.filename):
            entry = zipfile.ZipInfo(info.filename, date_time=stamp)
            entry.create_system = 3  # Unix, so that the permissions below count
            mode = (info.external_attr >> 16) & 0o7777
            entry.external_attr = ((0o40000 if info.is_dir() else 0o100000) | mode) << 16
            if info.is_dir():
                target.writestr(entry, b"")
            else:
                entry.compress_type = zipfile.ZIP_DEFLATED
                target.writestr(entry, source.read(info), compresslevel=9)
    write_in_place(path, out.getvalue())


def write_in_place(path, data):
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(data)
    shutil.copymode(path, part)
    os.replace(part, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--epoch", type=int, required=True,
                        help="the time every member gets, in seconds since 1970 (UTC)")
    parser.add_argument("packages", nargs="+", help=".deb, .tar.gz or .zip files")
    args = parser.parse_args()
    for path in args.packages:
        try:
            if path.endswith(".deb"):
                normalize_deb(path, args.epoch)
            elif path.endswith(".tar.gz"):
                normalize_tar_gz(path, args.epoch)
            elif path.endswith(".zip"):
                normalize_zip(path, args.epoch)
            else:
                print(f"normalize_package: {path}: not a .deb, .tar.gz or .zip", file=sys.stderr)
                return 2
        except (OSError, subprocess.CalledProcessError, tarfile.TarError,
                zipfile.BadZipFile) as e:
            print(f"normalize_package: {path}: {e}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures how well a text recogniser reads the intro's held text pages over a light cycle.

Usage: measure.py [--renderer PATH] [--pages FILE] [--cycle N] [--samples S] [--every K]
                  [--keep DIR] [--quiet]

The text writer's timeline is worked out from the stored pages (one glyph per frame, a page end
and the text end cost a frame each, a page stays whole for 150 frames, then a 37-step wipe). For
every page hold that starts within the first N composed frames (default 8200, the light's whole
cycle), S frames spread evenly over the hold (default 6) are rendered with vabrix-render, upscaled
3x by nearest neighbour, turned grey and read by `tesseract --psm 6`. A frame's score is the
share of the page's characters (spaces left out) that the recogniser's text matches, in order
(the longest common matching blocks of the two character sequences). Per page it prints the
best frame and the mean over all its sampled hold frames; then the worst page's best and the
mean over all holds.

Needs the renderer (build/default/src/render/vabrix-render), ImageMagick's convert and
tesseract. Exits 77 when one of them is missing."""
import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

HOLD_FRAMES = 150
WIPE_STEPS = 37
CONVERT = "/usr/bin/convert"


def read_pages(path):
    """The stored pages as lists of lines, and the stored bytes."""
    data = open(path, "rb").read()
    pages, lines, line = [], [], []
    for b in data:
        if b == 1:
            lines.append("".join(line))
            line = []
        elif b == 2:
            pages.append(lines)
            lines = []
        elif b == 0:
            break
        else:
            line.append(chr(b))
    return pages, data


def page_holds(data, cycle):
    """(page number, first whole frame) for every page end read in frames 0..cycle-1.

    Follows the writer frame by frame: a glyph costs one frame, spaces and line ends none, a
    page end one frame (the page is then whole in that frame and the 149 after it), the wipe
    runs from the 150th to the 186th frame after the page end and the next page's first glyph
    is drawn in the wipe's last frame; the text end costs one frame."""
    holds = []
    pos, page, frame = 0, 0, 0
    while frame < cycle:
        b = data[pos]
        if b == 0:
            pos, page = 0, 0
            frame += 1
        elif b == 2:
            holds.append((page, frame))
            page += 1
            pos += 1
            # Whole in this frame and 149 more; the wipe's last step comes 186 frames after
            # the page end, and that frame's write step types on (or reads the text end).
            frame += HOLD_FRAMES - 1 + WIPE_STEPS
        elif b in (1, 32):
            pos += 1
        else:
            pos += 1
            frame += 1
    return holds


def score(expected, read):
    want = "".join(c for c in expected if not c.isspace())
    got = "".join(c for c in read.upper() if not c.isspace())
    matcher = difflib.SequenceMatcher(None, want, got, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / max(len(want), 1)


def recognise(png, workdir):
    big = os.path.join(workdir, "big.png")
    subprocess.run([CONVERT, png, "-filter", "point", "-resize", "300%", "-colorspace", "Gray", big],
                   check=True)
    out = subprocess.run(["tesseract", big, "-", "--psm", "6"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return out.stdout.decode("utf-8", "replace")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--renderer", default=os.path.join(root, "build/default/src/render/vabrix-render"))
    ap.add_argument("--pages", default=os.path.join(root, "assets/text_pages.bin"),
                    help="the stored pages the renderer was built with")
    ap.add_argument("--cycle", type=int, default=8200, help="composed frames to cover")
    ap.add_argument("--samples", type=int, default=6, help="frames read per hold")
    ap.add_argument("--every", type=int, default=1,
                    help="read only every K-th hold (a quick look; 5 still covers every page)")
    ap.add_argument("--keep", help="keep the sampled frames and the recognised texts here")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    for tool in (args.renderer, CONVERT, shutil.which("tesseract")):
        if not tool or not os.path.exists(tool):
            print(f"measure.py: {tool or 'tesseract'} is missing", file=sys.stderr)
            return 77
    pages, data = read_pages(args.pages)
    holds = page_holds(data, args.cycle)[::max(args.every, 1)]
    per_page = {}
    with tempfile.TemporaryDirectory() as tmp:
        for n, (page, start) in enumerate(holds):
            # Frames start+1 .. start+149 show the whole page; spread the samples over them.
            offsets = [1 + (HOLD_FRAMES - 2) * i // max(args.samples - 1, 1)
                       for i in range(args.samples)]
            frames_dir = os.path.join(tmp, f"hold{n}")
            subprocess.run([args.renderer, "--quiet", "--frames", str(HOLD_FRAMES), "--from",
                            str(start), "--png", frames_dir], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            expected = " ".join(pages[page])
            for off in offsets:
                png = os.path.join(frames_dir, f"frame_{start + off:05d}.png")
                text = recognise(png, tmp)
                s = score(expected, text)
                per_page.setdefault(page, []).append((s, start + off))
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(png, args.keep)
                    with open(os.path.join(args.keep, f"frame_{start + off:05d}.txt"), "w") as f:
                        f.write(text)
            shutil.rmtree(frames_dir)
            if not args.quiet:
                print(f"hold {n + 1}/{len(holds)}: page {page + 1} from frame {start}, "
                      f"{min(s for s, _ in per_page[page][-len(offsets):]):.0%}.."
                      f"{max(s for s, _ in per_page[page][-len(offsets):]):.0%}", file=sys.stderr)
    print(f"{len(holds)} holds in frames 0..{args.cycle - 1}, {args.samples} frames read per hold")
    print("page  best  (frame)  mean over hold  worst  text")
    bests, means, all_scores = [], [], []
    for page in sorted(per_page):
        scores = per_page[page]
        best = max(scores)
        mean = sum(s for s, _ in scores) / len(scores)
        worst = min(s for s, _ in scores)
        bests.append(best[0])
        means.append(mean)
        all_scores += [s for s, _ in scores]
        print(f"{page + 1:4d}  {best[0]:4.0%}  ({best[1]:5d})  {mean:14.0%}  {worst:5.0%}  "
              f"{' / '.join(pages[page])}")
    print(f"worst page at its best moment: {min(bests):.0%}; "
          f"mean over all held frames: {sum(all_scores) / len(all_scores):.0%}; "
          f"lowest page mean: {min(means):.0%}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

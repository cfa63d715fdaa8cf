"""Wall time of the paced steps (figures, wipes, a pause) on the real window,
under an Xvfb of its own at 1920x1080 or the size given:

    python3 bench/measure_window.py [build-folder] [WxH]

CPU and memory of the whole program are measured by scripts/measure-show.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
import harness  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    width, height = (int(v) for v in (sys.argv[2] if len(sys.argv) > 2 else "1920x1080").split("x"))
    with harness.Display(width, height) as d:
        bench = d.start(os.path.join(build, "bench", "zarvo_window_bench"))
        status = d.wait_exit(bench, 120)
        out, err = d.output(bench)
        print(out + err, end="")
        return status


if __name__ == "__main__":
    sys.exit(main())

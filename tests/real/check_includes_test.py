#!/usr/bin/python3
"""scripts/check-includes over small source trees laid out as the build lays out ours: a
header tree of links per library in BUILD/headers/<library>/ and the compile commands that
name them. Each case is one tree; the check must pass it, or fail it naming the file, its
line, the include and what to do.

    check_includes_test.py [BIN_DIR]   (BIN_DIR unused: the script is found from here)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-includes")

# lib_low: low/low.h, low/low.cpp; lib_mid: mid/mid.h, mid/mid.cpp, linking lib_low;
# lib_top: top/top.cpp, linking lib_mid PRIVATE (so it sees mid but not low);
# lib_heads: heads/heads.h, headers only, linked by lib_top's program (prog/main.cpp).
LIBRARIES = {
    "lib_low": ["low"],
    "lib_mid": ["mid"],
    "lib_top": ["top"],
    "lib_heads": ["heads"],
}
# What each target's sources are compiled with: its own tree and those of what it links.
COMPILED = {
    "low/low.cpp": ("lib_low", ["lib_low"]),
    "mid/mid.cpp": ("lib_mid", ["lib_mid", "lib_low"]),
    "top/top.cpp": ("lib_top", ["lib_top", "lib_mid"]),
    "prog/main.cpp": ("prog", ["lib_heads", "lib_top", "lib_mid", "lib_low"]),
    "mid/tool.cpp": ("mid_tool", ["lib_mid", "lib_low", "lib_top"]),
}

BASE = {
    "low/low.h": "#pragma once\n",
    "low/low.cpp": '#include "low/low.h"\n',
    "mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "mid/mid.cpp": '#include "mid/mid.h"\n#include <vector>\n',
    "mid/tool.cpp": '#include "top/top.h"\n',
    "top/top.h": '#pragma once\n#include "mid/mid.h"\n',
    "top/top.cpp": '#include "top/top.h"\n',
    "heads/heads.h": '#pragma once\n#include "top/top.h"\n#include "beside.h"\n',
    "heads/beside.h": "#pragma once\n",
    "prog/main.cpp": '#include "heads/heads.h"\n',
}

# name, files changed from BASE, the faults expected (empty: passes).
CASES = [
    ("a clean tree passes, a source of another target beside a library's own included",
     {}, []),
    ("a header including a library its own does not link",
     {"mid/mid.h": '#pragma once\n#include "low/low.h"\n\n#include "top/top.h"\n'},
     ['mid/mid.h:4: includes "top/top.h" of lib_top, which lib_mid does not link',
      "if lib_top links lib_mid, move what both need into a library below both"]),
    ("a header seeing only what is linked privately by its includers",
     {"top/top.h": '#pragma once\n#include "low/low.h"\n'},
     ['top/top.h:2: includes "low/low.h" of lib_low, which lib_top does not link']),
    ("an include that climbs out of its folder",
     {"top/top.h": '#pragma once\n#include "../low/low.h"\n'},
     ['top/top.h:2: includes "../low/low.h": include it by its path from the source root']),
    ("an include no library holds",
     {"low/low.h": '#pragma once\n#include "gone/gone.h"\n'},
     ['low/low.h:2: includes "gone/gone.h", which no library holds']),
    ("a library of headers alone is judged by what its users see",
     {"heads/heads.h": '#pragma once\n#include "low/low.h"\n'}, []),
]


def build_tree(root, files):
    src = os.path.join(root, "src")
    build = os.path.join(root, "build")
    for path, text in files.items():
        os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(src, path), "w") as f:
            f.write(text)
    for library, folders in LIBRARIES.items():
        for folder in folders:
            tree = os.path.join(build, "headers", library)
            os.makedirs(tree, exist_ok=True)
            os.symlink(os.path.join(src, folder), os.path.join(tree, folder))
    commands = []
    for source, (target, trees) in COMPILED.items():
        flags = " ".join("-I" + os.path.join(build, "headers", t) for t in trees)
        obj = "CMakeFiles/%s.dir/%s.o" % (target, source)
        commands.append({"directory": build, "file": os.path.join(src, source),
                         "output": obj,
                         "command": "c++ %s -o %s -c %s" % (flags, obj,
                                                            os.path.join(src, source))})
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(commands, f)
    return src, build


def main():
    failures = []
    for name, changes, expected in CASES:
        root = tempfile.mkdtemp(prefix="rellavox-includes-")
        try:
            src, build = build_tree(root, dict(BASE, **changes))
            run = subprocess.run([sys.executable, SCRIPT, "--source-root", src, build],
                                 capture_output=True, text=True, timeout=60)
            said = run.stdout + run.stderr
            if expected:
                missing = [e for e in expected if e not in said]
                if run.returncode == 0 or missing:
                    failures.append("%s: expected failure naming %s; got %d:\n%s"
                                    % (name, missing, run.returncode, said))
            elif run.returncode != 0 or "include only what their libraries link" not in said:
                failures.append("%s: expected a pass; got %d:\n%s" % (name, run.returncode,
                                                                      said))
        finally:
            shutil.rmtree(root)
    for failure in failures:
        print("FAIL " + failure)
    print("%d of %d cases as expected" % (len(CASES) - len(failures), len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The page's files as the site sends them (src/hosts/web/site_file.py) say
what web/ says: without comments and whitespace the same text, every
quoted string untouched, and each script still a script Node.js parses."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, os.path.join(root, "src", "hosts", "web"))
import site_file  # noqa: E402

QUOTED = re.compile(r"\"[^\"\n]*\"|'[^'\n]*'")


def without_comments(name, text):
    if name.endswith(".css"):
        return re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return "\n".join(line for line in text.split("\n") if not line.strip().startswith("//"))


def main():
    problems = []
    node = shutil.which("node") or shutil.which("nodejs")
    for name in sorted(os.listdir(os.path.join(root, "web"))):
        with open(os.path.join(root, "web", name), encoding="utf-8") as file:
            source = file.read()
        sent = site_file.lighter(name, source)
        kept = without_comments(name, source)
        bare = re.sub(r"\s", "", kept)
        # A rule's last semicolon is as good as none.
        if name.endswith(".css"):
            bare = bare.replace(";}", "}")
        if re.sub(r"\s", "", sent) != bare:
            problems.append(name + ": more than comments and whitespace went")
        if QUOTED.findall(sent) != QUOTED.findall(kept):
            problems.append(name + ": a quoted string changed")
        if name.endswith(".css") and len(sent) >= len(re.sub(r"\n\s*\n", "\n", kept)):
            problems.append(name + ": the sheet is no lighter than without its comments")
        if name.endswith(".js") and node:
            with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as served:
                served.write(sent)
            checked = subprocess.run([node, "--check", served.name], capture_output=True, text=True)
            os.unlink(served.name)
            if checked.returncode != 0:
                problems.append(name + ": the served script does not parse: " + checked.stderr.strip())
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

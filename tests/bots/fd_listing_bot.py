#!/usr/bin/env python3
"""A test bot: writes the descriptors it was started with, one a line, to
the file named first, then becomes the bot whose command follows."""
import os
import sys

open_fds = []
for fd in range(0, 1024):
    try:
        os.fstat(fd)  # opens nothing, so it cannot add to what it counts
        open_fds.append(fd)
    except OSError:
        pass
with open(sys.argv[1], "w") as out:
    out.write("".join(f"{fd}\n" for fd in open_fds))
os.execvp(sys.argv[2], sys.argv[2:])

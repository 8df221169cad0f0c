#!/usr/bin/env python3
"""A test bot: writes every line it is sent to the file named first, and
answers each step with "-", after the pause in seconds named second (if
any). It types nothing, so the game plays as with no bot at all."""
import sys
import time

log = open(sys.argv[1], "w")
pause = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
for line in sys.stdin:
    log.write(line)
    log.flush()
    if line.startswith('{"event":"step"'):
        if pause:
            time.sleep(pause)
        sys.stdout.write("-\n")
        sys.stdout.flush()

#!/usr/bin/env python3
"""A test bot: passes the lines it is sent to the bot whose command follows
the number N and passes its answers back, for N steps; then it exits."""
import subprocess
import sys

steps_left = int(sys.argv[1])
# The inner bot's complaints (a broken pipe once we are gone) are not ours:
# this bot's own exit is what the test is about.
bot = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
for line in sys.stdin:
    bot.stdin.write(line)
    bot.stdin.flush()
    if line.startswith('{"event":"step"'):
        if steps_left == 0:
            break
        steps_left -= 1
        sys.stdout.write(bot.stdout.readline())
        sys.stdout.flush()
# Leave no inner bot behind to write into a pipe nobody reads.
bot.kill()
bot.wait()

#!/usr/bin/env python3
"""A small bot for VOXA ZEPRA CYCLES: it keeps going straight while the way
ahead is clear, and when it is not, it turns towards the side with the most
room, measured by a bounded flood fill over the free pixels.

Run it with:  zepra --bot 1 "python3 examples/flood_fill_bot.py"
The protocol is described in docs/bots.md.
"""
import json
import sys

WIDTH, HEIGHT = 320, 200
# Direction numbers of the protocol, and how each one moves the centre.
UP, RIGHT, DOWN, LEFT = 1, 2, 3, 4
MOVES = {UP: (0, -1), RIGHT: (1, 0), DOWN: (0, 1), LEFT: (-1, 0)}
TURN_LEFT = {UP: LEFT, LEFT: DOWN, DOWN: RIGHT, RIGHT: UP}
TURN_RIGHT = {UP: RIGHT, RIGHT: DOWN, DOWN: LEFT, LEFT: UP}
# The keys that steer each player's cycle.
KEYS = {1: {UP: "W", RIGHT: "D", DOWN: "Z", LEFT: "A"},
        2: {UP: "8", RIGHT: "6", DOWN: "2", LEFT: "4"}}
# Look this far ahead before bothering with a flood fill.
CLEAR_AHEAD = 14
# A flood fill stops counting here: enough to tell a pocket from open ground.
ROOM_ENOUGH = 800
DIGITS = bytes.maketrans(b"0123", bytes([0, 1, 2, 3]))


def free(picture, x, y):
    """Whether the pixel is on the screen and black (nothing to crash into)."""
    return 0 <= x < WIDTH and 0 <= y < HEIGHT and picture[y * WIDTH + x] == 0


def clear_run(picture, x, y, direction, most):
    """How far ahead of the centre (x, y) the way is free, up to `most`.
    The cycle's own trail covers the pixel next to its centre, so the look
    starts one pixel further out, where the game's probe can first land."""
    dx, dy = MOVES[direction]
    for distance in range(2, most + 1):
        if not free(picture, x + dx * distance, y + dy * distance):
            return distance - 1
    return most


def room(picture, x, y):
    """Free pixels reachable from (x, y), counted up to ROOM_ENOUGH."""
    if not free(picture, x, y):
        return 0
    start = y * WIDTH + x
    seen = {start}
    todo = [start]
    while todo and len(seen) < ROOM_ENOUGH:
        here = todo.pop()
        column = here % WIDTH
        for there in (here - WIDTH, here + WIDTH,
                      here - 1 if column > 0 else -1,
                      here + 1 if column < WIDTH - 1 else -1):
            if 0 <= there < WIDTH * HEIGHT and there not in seen and picture[there] == 0:
                seen.add(there)
                todo.append(there)
    return len(seen)


def choose(picture, me):
    """The direction to take this step: straight on while the way is clear,
    else the safe direction with the most room, and of those the one with
    the longest clear run (straight on when all is equal)."""
    x, y, heading, speed = me["x"], me["y"], me["direction"], me["speed"]
    if clear_run(picture, x, y, heading, CLEAR_AHEAD) >= CLEAR_AHEAD:
        return heading
    best, best_score = heading, None
    for direction in (heading, TURN_LEFT[heading], TURN_RIGHT[heading]):
        dx, dy = MOVES[direction]
        # The game moves the centre by the speed, then probes one pixel on.
        run = clear_run(picture, x, y, direction, 4 * CLEAR_AHEAD)
        if run < speed + 1:
            continue
        score = (room(picture, x + dx * (speed + 1), y + dy * (speed + 1)), run)
        if best_score is None or score > best_score:
            best, best_score = direction, score
    return best


def main():
    picture = bytearray(WIDTH * HEIGHT)
    player = 1
    for line in sys.stdin:
        message = json.loads(line)
        event = message["event"]
        if event == "round":
            player = message["player"]
            picture = bytearray("".join(message["pixels"]).encode().translate(DIGITS))
        elif event == "step":
            for x, y, colour in message["changed"]:
                picture[y * WIDTH + x] = colour
            me = message["you"]
            direction = choose(picture, me)
            answer = "-" if direction == me["direction"] else KEYS[player][direction]
            sys.stdout.write(answer + "\n")
            sys.stdout.flush()
        # "crash" needs no answer: the next round line brings a new arena.


if __name__ == "__main__":
    main()

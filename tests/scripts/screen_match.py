#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Whether a screenshot shows the demo's screen as the capture tool's runs say it should, in the
# display's 4:3 shape, centred, with black bars. Each MODEL is a run's --dump-screen and
# --dump-palette (MODEL.screen and MODEL.palette), from different clocks: only what they all
# agree on is compared, outside the flow window and the rate line: each source pixel at its
# centre, where the picture pixel there takes its colour from source pixels of one colour only
# (no smoothing reaches it). With
# --keyed PLAIN, a run without the settings under test, some of the pixels compared must be
# ones the settings changed, or the comparison proves nothing of them.
#
#   screen_match.py SHOT.ppm MODEL... [--keyed PLAIN] [--window-left X]
#
# Exits 0 when it matches, 1 when it does not (and says where), 2 when too little could be
# compared to tell.
import argparse
import sys

WIDTH, HEIGHT = 320, 200


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            while data[at:at + 1] not in (b'\n', b''):
                at += 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b'P6' or fields[3] != b'255':
        raise SystemExit(f'{path}: not an 8-bit PPM picture')
    return int(fields[1]), int(fields[2]), data[at + 1:]


def read_model(prefix):
    screen = open(prefix + '.screen', 'rb').read()
    palette = open(prefix + '.palette', 'rb').read()
    assert len(screen) == WIDTH * HEIGHT and len(palette) == 768, prefix
    colours = [tuple(v * 255 // 63 for v in palette[i * 3:i * 3 + 3]) for i in range(256)]
    return [colours[index] for index in screen]


def fit_display_shape(width, height):
    if width * 3 >= height * 4:
        h, w = height, (height * 8 + 3) // 6
    else:
        w, h = width, (width * 6 + 4) // 8
    return (width - w) // 2, (height - h) // 2, w, h


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('shot')
    parser.add_argument('models', nargs='+')
    parser.add_argument('--keyed')
    parser.add_argument('--window-left', type=int, default=180)
    args = parser.parse_args()
    sw, sh, shot = read_ppm(args.shot)
    models = [read_model(m) for m in args.models]
    plain = read_model(args.keyed) if args.keyed else None
    px, py, pw, ph = fit_display_shape(sw, sh)
    left = args.window_left

    def changing(x, y):
        # The flow window, new every frame, and the rate line, each with a pixel to spare.
        return (left <= x <= left + 73 and 24 <= y <= 177) or (167 <= y <= 176 and x < left)

    def shown(x, y):
        i = (y * sw + x) * 3
        return tuple(shot[i:i + 3])

    def reach(at, size, source):
        # The source pixels a picture pixel takes its colour from: those its own span covers.
        return (at * source) // size, ((at + 1) * source - 1) // size

    checked = keyed = wrong = 0
    report = []
    for y in range(HEIGHT):
        wy = int((y + 0.5) * ph / HEIGHT)
        top, bottom = reach(wy, ph, HEIGHT)
        for x in range(WIDTH):
            if changing(x, y):
                continue
            wx = int((x + 0.5) * pw / WIDTH)
            left_reach, right_reach = reach(wx, pw, WIDTH)
            want = models[0][y * WIDTH + x]
            steady = all(m[sy * WIDTH + sx] == want for m in models
                         for sy in range(top, bottom + 1)
                         for sx in range(left_reach, right_reach + 1))
            if not steady:
                continue
            checked += 1
            if plain is not None and plain[y * WIDTH + x] != want:
                keyed += 1
            got = shown(px + wx, py + wy)
            if got != want:
                wrong += 1
                if len(report) < 4:
                    report.append(f'({x}, {y}) shows {got} for {want}')
    for wx, wy in ((0, 0), (sw - 1, sh - 1)):
        bar = wx < px or wy < py or wx >= px + pw or wy >= py + ph
        if bar and shown(wx, wy) != (0, 0, 0):
            wrong += 1
            report.append(f'the bar at ({wx}, {wy}) is {shown(wx, wy)}, not black')
    if checked < 20000 or (plain is not None and keyed == 0):
        print(f'{checked} pixels compared, {keyed} of them changed by the settings: too few')
        return 2
    if wrong:
        print(f'{wrong} of {checked} pixels differ: ' + '; '.join(report))
        return 1
    return 0


sys.exit(main())

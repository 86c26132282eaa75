"""flash_notice.py -- the flash warning of README.TXT against the demo itself: the span in which the lit
screen (the 704 x 481 the demo draws) gives at least half of white's light, measured on tribute-video's
raw frames (the reference timeline, 70 frames a second; each pixel's luma taken back to light through
sRGB's curve), widened outwards to the tenth of a second, must be the "from A s to B s" the warning
gives, as the page's notice gives it.
    python3 flash_notice.py TRIBUTE-VIDEO README.TXT.in"""
import math
import re
import subprocess
import sys

width, height, fps = 800, 600, 70
lit_width, lit_height = 704, 481
start, end = 40, 46   # seconds of the run to look at, around the flash


def main():
    video, readme = sys.argv[1:3]
    text = open(readme).read()
    said = re.search(r'from (\d+(?:\.\d+)?) s\s+to (\d+(?:\.\d+)?) s', text)
    if not said:
        print('FAIL %s gives no "from A s to B s" for the flash' % readme)
        return 1
    first_said, last_said = float(said.group(1)), float(said.group(2))
    # yuv420p: the luma plane first, limited range 16 to 235, each value's light through sRGB's curve.
    frame = width * height * 3 // 2

    def light(y):
        c = min(1, max(0, (y - 16) / 219))
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    lights = [light(y) for y in range(256)]
    run = subprocess.Popen([video, '--scale', '1', '--fps', str(fps), '--clip', '%d-%d' % (start, end), '--raw', '-'],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lit = []
    while True:
        data = run.stdout.read(frame)
        if len(data) < frame:
            break
        counts = [0] * 256
        for row in range(lit_height):
            line = data[row * width:row * width + lit_width]
            for value in set(line):
                counts[value] += line.count(value)
        lit.append(sum(c * lights[v] for v, c in enumerate(counts)) >= 0.5 * lit_width * lit_height)
    status = run.wait()
    times = [start + i / fps for i, on in enumerate(lit) if on]
    if status != 0 or not times:
        print('FAIL tribute-video --raw gave %d frames (status %d), none half bright' % (len(lit), status))
        return 1
    first, last = times[0], times[-1]
    # The last bright frame lasts one frame more.
    widened = (math.floor(first * 10 + 1e-9) / 10, math.ceil((last + 1 / fps) * 10 - 1e-9) / 10)
    ok = (first_said, last_said) == widened
    print(('ok   ' if ok else 'FAIL ') + 'the lit screen at least half as light as white from %.3f s to %.3f s '
          '(%d frames), widened to the tenth: %.1f s to %.1f s; README.TXT says from %s s to %s s'
          % (first, last + 1 / fps, len(times), widened[0], widened[1], said.group(1), said.group(2)))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())

"""flash_notice.py -- the flash warning of README.TXT against the demo itself: the span in which at least
half of the picture is at least half bright, measured on tribute-video's raw frames (the reference
timeline, 70 frames a second, the luma of each pixel of the whole 800 x 600 mode), must be the
"from A s to B s" the warning gives, within 0.1 s at each end.
    python3 flash_notice.py TRIBUTE-VIDEO README.TXT.in"""
import re
import subprocess
import sys

width, height, fps = 800, 600, 70
start, end = 40, 46   # seconds of the run to look at, around the flash


def main():
    video, readme = sys.argv[1:3]
    text = open(readme).read()
    said = re.search(r'from (\d+(?:\.\d+)?) s to (\d+(?:\.\d+)?) s', text)
    if not said:
        print('FAIL %s gives no "from A s to B s" for the flash' % readme)
        return 1
    first_said, last_said = float(said.group(1)), float(said.group(2))
    # yuv420p: the luma plane first, limited range 16 to 235; half bright is 125.5 and above.
    frame = width * height * 3 // 2
    bright = bytes(1 if v >= 126 else 0 for v in range(256))
    run = subprocess.Popen([video, '--scale', '1', '--fps', str(fps), '--clip', '%d-%d' % (start, end), '--raw', '-'],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lit = []
    while True:
        data = run.stdout.read(frame)
        if len(data) < frame:
            break
        lit.append(data[:width * height].translate(bright).count(1) * 2 >= width * height)
    status = run.wait()
    times = [start + i / fps for i, on in enumerate(lit) if on]
    if status != 0 or not times:
        print('FAIL tribute-video --raw gave %d frames (status %d), none half bright' % (len(lit), status))
        return 1
    first, last = times[0], times[-1]
    ok = abs(first - first_said) <= 0.1 and abs(last - last_said) <= 0.1
    print(('ok   ' if ok else 'FAIL ') + 'half the picture at least half bright from %.3f s to %.3f s (%d frames); '
          'README.TXT says from %s s to %s s' % (first, last, len(times), said.group(1), said.group(2)))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())

"""dist_check.py -- what the release holds: the zip unpacked into an empty folder has exactly its files,
each the build's own bytes, with texts a DOS prompt and an archive listing show as they are; the
package holds exactly the installed tree; SHA256SUMS names both with their sums.
    python3 dist_check.py DIST BUILD WORK"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

failures = []


def check(condition, text):
    print(('ok   ' if condition else 'FAIL ') + text)
    if not condition:
        failures.append(text)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def text_limits(data, name, max_lines, max_columns):
    """The faults of a DOS text file: bytes outside printable ASCII, line ends other than CRLF, long lines."""
    faults = []
    if any(b > 126 or (b < 32 and b not in (9, 10, 13)) for b in data):
        faults.append('bytes outside plain ASCII')
    if b'\t' in data:
        faults.append('tabs (their width depends on the viewer)')
    if not data.endswith(b'\r\n'):
        faults.append('the last line has no CRLF')
    if re.search(rb'(?<!\r)\n', data) or re.search(rb'\r(?!\n)', data):
        faults.append('a line end other than CRLF')
    lines = data.split(b'\r\n')[:-1]
    long = [i + 1 for i, line in enumerate(lines) if len(line) > max_columns]
    if long:
        faults.append('lines %s longer than %d characters' % (long, max_columns))
    if max_lines is not None and len(lines) > max_lines:
        faults.append('%d lines, more than %d' % (len(lines), max_lines))
    return faults


def main():
    dist, build, work = sys.argv[1:4]
    names = sorted(os.listdir(dist))
    zips = [n for n in names if n.endswith('.zip')]
    debs = [n for n in names if n.endswith('.deb')]
    check(len(zips) == 1 and len(debs) == 1 and 'SHA256SUMS' in names and len(names) == 3,
          'dist holds one zip, one package and SHA256SUMS: %s' % names)
    if len(zips) != 1 or len(debs) != 1:
        return 1
    version = re.search(r'^CMAKE_PROJECT_VERSION:STATIC=(.*)$', read(os.path.join(build, 'CMakeCache.txt')).decode(),
                        re.M).group(1)
    check(re.fullmatch(r'tribute-%s(-[0-9A-Za-z.-]+)?\.zip' % re.escape(version), zips[0]) is not None,
          'the zip is named for version %s: %s' % (version, zips[0]))
    check(re.fullmatch(r'tribute_%s(\+[0-9A-Za-z.]+)?_amd64\.deb' % re.escape(version), debs[0]) is not None,
          'the package is named for version %s: %s' % (version, debs[0]))

    # The checksums.
    sums = {}
    for line in read(os.path.join(dist, 'SHA256SUMS')).decode().splitlines():
        digest, name = line.split('  ', 1)
        sums[name] = digest
    real = {n: hashlib.sha256(read(os.path.join(dist, n))).hexdigest() for n in zips + debs}
    check(sums == real, 'SHA256SUMS holds the sums of the zip and the package')

    # The zip, unpacked into an empty folder.
    root = os.path.join(work, 'unpacked')
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    subprocess.run(['unzip', '-q', os.path.join(dist, zips[0]), '-d', root], check=True)
    found = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
    windows = all(os.path.isfile(os.path.join(build, 'win', f)) for f in ('tribute-sdl.exe', 'SDL.dll', 'SDL2.dll'))
    # Each file of the archive and the build's file it must equal byte for byte (None: made for it).
    expected = {
        'TRIBUTE.EXE': 'dos-image/tribute.exe',
        'tribute.img': 'boot/tribute.img',
        'tribute-floppy.img': 'boot/tribute-floppy.img',
        'web/index.html': 'web/index.html',
        'web/tribute.js': 'web/tribute.js',
        'web/tribute.wasm': 'web/tribute.wasm',
        'tribute.mp4': None,
        'README.TXT': None,
        'FILE_ID.DIZ': None,
    }
    if windows:
        expected.update({'windows/tribute-sdl.exe': 'win/tribute-sdl.exe', 'windows/SDL.dll': 'win/SDL.dll',
                         'windows/SDL2.dll': 'win/SDL2.dll'})
    linux_files = ('tribute-sdl', 'libSDL-1.2.so.0', 'libSDL2-2.0.so.0')
    linux = all(os.path.isfile(os.path.join(build, 'linux', f)) for f in linux_files)
    if linux:
        expected.update({'linux/' + f: 'linux/' + f for f in linux_files})
    check(found == sorted(expected), 'the archive holds exactly %s (Windows build %s, Linux build %s): %s'
          % (sorted(expected), 'present' if windows else 'absent', 'present' if linux else 'absent', found))
    for name, source in expected.items():
        if source and os.path.isfile(os.path.join(root, name)):
            check(read(os.path.join(root, name)) == read(os.path.join(build, source)),
                  '%s is %s byte for byte' % (name, source))
    with zipfile.ZipFile(os.path.join(dist, zips[0])) as z:
        infos = z.infolist()
        check([i.filename for i in infos] == sorted(i.filename for i in infos), 'the entries are in sorted order')
        check(len({i.date_time for i in infos}) == 1, 'every entry has the same time: %s'
              % sorted({i.date_time for i in infos}))
        # The modes unzip gives the files: the portable program alone executable.
        modes = {i.filename: oct(i.external_attr >> 16) for i in infos}
        want_modes = {n: oct(0o100755 if n == 'linux/tribute-sdl' else 0o100644) for n in modes}
        check(modes == want_modes, 'every entry is mode 0644 but linux/tribute-sdl, 0755: %s'
              % {n: m for n, m in modes.items() if m != want_modes[n]})
    if linux:
        check(os.access(os.path.join(root, 'linux', 'tribute-sdl'), os.X_OK), 'unzip leaves linux/tribute-sdl executable')

    readme = read(os.path.join(root, 'README.TXT'))
    faults = text_limits(readme, 'README.TXT', None, 78)
    check(not faults, 'README.TXT: plain ASCII, CRLF, at most 78 columns %s' % faults)
    commit = subprocess.run(['git', '-C', os.path.dirname(os.path.abspath(__file__)), 'rev-parse', 'HEAD'],
                            check=True, capture_output=True, text=True).stdout.strip()
    text = readme.decode('ascii', 'replace')
    check(('Version %s' % version) in text and commit in text, 'README.TXT names version %s and commit %s'
          % (version, commit))
    for word in ['TRIBUTE.EXE', 'tribute.img', 'tribute-floppy.img', 'web/', 'tribute.mp4', 'FILE_ID.DIZ',
                 'HIMEM', 'EMM386', ' dd ', 'qemu-system-i386', 'http', 'Exit statuses', '80386', 'VESA']:
        check(word in text, 'README.TXT speaks of %r' % word)
    check(('windows/ holds tribute-sdl.exe' in text) == windows and ('holds no Windows build' in text) == (not windows),
          'README.TXT says whether the Windows build is there (%s)' % windows)
    check(('linux/ holds tribute-sdl' in text) == linux and ('holds no portable Linux build' in text) == (not linux),
          'README.TXT says whether the Linux build is there (%s)' % linux)
    if linux:
        # The oldest glibc the folder runs on: the newest symbol version its files name.
        versions = set()
        for f in linux_files:
            dump = subprocess.run(['objdump', '-T', os.path.join(root, 'linux', f)], check=True, capture_output=True,
                                  text=True).stdout
            versions.update(re.findall(r'GLIBC_([0-9.]+)', dump))
        newest = max(versions, key=lambda v: tuple(int(x) for x in v.split('.')))
        stated = re.search(r'Linux with glibc ([0-9.]+) or later', text.replace('\r\n', ' '))
        check(stated is not None and stated.group(1) == newest, 'README.TXT names glibc %s, the newest version '
              'linux/ needs: %s' % (newest, stated.group(1) if stated else 'no figure'))
    diz = read(os.path.join(root, 'FILE_ID.DIZ'))
    faults = text_limits(diz, 'FILE_ID.DIZ', 10, 45)
    check(not faults, 'FILE_ID.DIZ: plain ASCII, CRLF, at most 10 lines of at most 45 characters %s' % faults)
    check(diz.startswith(b'tribute ' + version.encode()), 'FILE_ID.DIZ begins with the name and the version')

    # The video: the default export, the whole run.
    probe = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=codec_name,width,height,avg_frame_rate'
                            ':format=duration', '-of', 'json', os.path.join(root, 'tribute.mp4')],
                           capture_output=True, text=True)
    info = json.loads(probe.stdout or '{}')
    stream = (info.get('streams') or [{}])[0]
    duration = float(info.get('format', {}).get('duration', 0))
    check(stream.get('codec_name') == 'h264' and (stream.get('width'), stream.get('height')) == (1600, 1200)
          and stream.get('avg_frame_rate') == '70/1' and 86 < duration < 88,
          'tribute.mp4 is the default export: %s, %.2f s' % (stream, duration))

    # The package: exactly the installed tree, no test or benchmark program.
    listing = subprocess.run(['dpkg-deb', '--contents', os.path.join(dist, debs[0])], check=True,
                             capture_output=True, text=True).stdout
    files = sorted(line.split()[-1][1:] for line in listing.splitlines() if not line.startswith('d'))
    want = sorted([
        '/usr/bin/tribute-sdl', '/usr/bin/tribute-video', '/usr/libexec/tribute/tribute-pc',
        '/usr/share/tribute/tribute.exe', '/usr/share/tribute/tribute.img', '/usr/share/tribute/tribute-floppy.img',
        '/usr/share/tribute/web/index.html', '/usr/share/tribute/web/tribute.js', '/usr/share/tribute/web/tribute.wasm',
        '/usr/share/man/man6/tribute-sdl.6.gz', '/usr/share/man/man1/tribute-video.1.gz',
        '/usr/share/applications/tribute.desktop', '/usr/share/icons/hicolor/128x128/apps/tribute.png',
        '/usr/share/doc/tribute/copyright', '/usr/share/doc/tribute/changelog.gz'])
    check(files == want, 'the package holds exactly %s: %s' % (want, files))
    owners = {tuple(line.split()[1].split('/')) for line in listing.splitlines()}
    check(owners == {('root', 'root')}, 'every entry of the package belongs to root: %s' % owners)
    fields = subprocess.run(['dpkg-deb', '--field', os.path.join(dist, debs[0])], check=True, capture_output=True,
                            text=True).stdout
    check(re.search(r'^Depends: .*libc6 .*libsdl1\.2', fields, re.M) is not None, 'Depends names libc6 and SDL 1.2')
    check(re.search(r'^Recommends: ffmpeg$', fields, re.M) is not None, 'Recommends: ffmpeg')
    print('%d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

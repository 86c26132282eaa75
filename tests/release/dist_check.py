"""dist_check.py -- what the release holds: the zip unpacked into an empty folder has exactly its files,
all in one folder named for the release, each the build's own bytes, with texts a DOS prompt and an
archive listing show as they are; the source tarball holds the tree of the commit in that folder with
the note that names its commit; the package holds exactly the installed tree; SHA256SUMS names all
three with their sums; every file of the release is readable by all.
    python3 dist_check.py DIST BUILD WORK"""
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile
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
    tars = [n for n in names if n.endswith('.tar.gz')]
    debs = [n for n in names if n.endswith('.deb')]
    check(len(zips) == 1 and len(tars) == 1 and len(debs) == 1 and 'SHA256SUMS' in names and len(names) == 4,
          'dist holds one zip, one source tarball, one package and SHA256SUMS: %s' % names)
    if len(zips) != 1 or len(tars) != 1 or len(debs) != 1:
        return 1
    modes = {n: stat.S_IMODE(os.stat(os.path.join(dist, n)).st_mode) for n in names}
    check(set(modes.values()) == {0o644}, 'every file of dist is mode 0644: %s'
          % {n: oct(m) for n, m in modes.items()})
    cache = read(os.path.join(build, 'CMakeCache.txt')).decode()
    version = re.search(r'^CMAKE_PROJECT_VERSION:STATIC=(.*)$', cache, re.M).group(1)
    check(re.fullmatch(r'tribute-%s(-[0-9A-Za-z.-]+)?\.zip' % re.escape(version), zips[0]) is not None,
          'the zip is named for version %s: %s' % (version, zips[0]))
    release = zips[0][:-len('.zip')]
    check(tars[0] == release + '.tar.gz', 'the source tarball is named as the zip: %s' % tars[0])
    # The commit: git's where the tree has it, else what CMake read from the tarball's note.
    source_tree = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    from_git = os.path.exists(os.path.join(source_tree, '.git'))
    if from_git:
        commit = subprocess.run(['git', '-C', source_tree, 'rev-parse', 'HEAD'], check=True, capture_output=True,
                                text=True).stdout.strip()
    else:
        commit = re.search(r'^TRIBUTE_SOURCE_COMMIT:INTERNAL=(.*)$', cache, re.M).group(1)
    check(re.fullmatch(r'tribute_%s(\+[0-9A-Za-z.]+)?_amd64\.deb' % re.escape(version), debs[0]) is not None,
          'the package is named for version %s: %s' % (version, debs[0]))

    # The checksums.
    sums = {}
    for line in read(os.path.join(dist, 'SHA256SUMS')).decode().splitlines():
        digest, name = line.split('  ', 1)
        sums[name] = digest
    real = {n: hashlib.sha256(read(os.path.join(dist, n))).hexdigest() for n in zips + tars + debs}
    check(sums == real, 'SHA256SUMS holds the sums of the zip, the tarball and the package')

    # The zip, unpacked into an empty folder.
    root = os.path.join(work, 'unpacked')
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    subprocess.run(['unzip', '-q', os.path.join(dist, zips[0]), '-d', root], check=True)
    top = sorted(os.listdir(root))
    check(top == [release], 'the zip unpacks into the one folder %s/: %s' % (release, top))
    found = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
    found = [f[len(release) + 1:] if f.startswith(release + '/') else f for f in found]
    root = os.path.join(root, release)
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
        'LICENSE': '/LICENSE',
        'LICENSES/GPL-3.0.txt': '/LICENSES/GPL-3.0.txt',
        'LICENSES/LGPL-3.0.txt': '/LICENSES/LGPL-3.0.txt',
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
            origin = os.path.join(source_tree, source[1:]) if source.startswith('/') else os.path.join(build, source)
            check(read(os.path.join(root, name)) == read(origin), '%s is %s byte for byte' % (name, source))
    with zipfile.ZipFile(os.path.join(dist, zips[0])) as z:
        infos = z.infolist()
        check([i.filename for i in infos] == sorted(i.filename for i in infos), 'the entries are in sorted order')
        check(len({i.date_time for i in infos}) == 1, 'every entry has the same time: %s'
              % sorted({i.date_time for i in infos}))
        # The modes unzip gives the files: the portable program alone executable.
        modes = {i.filename: oct(i.external_attr >> 16) for i in infos}
        want_modes = {n: oct(0o100755 if n == release + '/linux/tribute-sdl' else 0o100644) for n in modes}
        check(modes == want_modes, 'every entry is mode 0644 but linux/tribute-sdl, 0755: %s'
              % {n: m for n, m in modes.items() if m != want_modes[n]})
    if linux:
        check(os.access(os.path.join(root, 'linux', 'tribute-sdl'), os.X_OK), 'unzip leaves linux/tribute-sdl executable')

    readme = read(os.path.join(root, 'README.TXT'))
    faults = text_limits(readme, 'README.TXT', None, 78)
    check(not faults, 'README.TXT: plain ASCII, CRLF, at most 78 columns %s' % faults)
    text = readme.decode('ascii', 'replace')
    check(('Version %s' % version) in text and commit in text, 'README.TXT names version %s and commit %s'
          % (version, commit))
    for word in ['TRIBUTE.EXE', 'tribute.img', 'tribute-floppy.img', 'web/', 'tribute.mp4', 'FILE_ID.DIZ',
                 'HIMEM', 'EMM386', ' dd ', 'qemu-system-i386', 'http', 'Exit statuses', '80386', 'VESA',
                 'MIT licence', 'GNU Lesser General Public License, version 3', 'LICENSE', release + '/',
                 release + '.tar.gz', debs[0]]:
        check(word in text, 'README.TXT speaks of %r' % word)
    check(re.search(r'A warning about the flash.*?from \d+\.\d s\s+to \d+\.\d s', text, re.S) is not None,
          'README.TXT warns of the flash, from when to when (release.flash_notice checks the times)')
    check('comes with this archive' not in text and 'it is not inside this archive' in text,
          'README.TXT says that the package is a file beside the archive, not in it')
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

    # The source: the committed tree in the release's folder, with the note of its version and commit.
    with tarfile.open(os.path.join(dist, tars[0])) as t:
        members = t.getmembers()
        files = {m.name: m for m in members if m.isfile()}
        outside = [m.name for m in members if m.name != release and not m.name.startswith(release + '/')]
        check(not outside, 'every entry of the tarball is in %s/ %s' % (release, outside[:5]))
        note = t.extractfile(files[release + '/tribute-source.txt']).read().decode() \
            if release + '/tribute-source.txt' in files else ''
        check(re.search(r'^version=%s$' % re.escape(version), note, re.M) is not None
              and re.search(r'^commit=%s$' % commit, note, re.M) is not None,
              'the tarball\'s tribute-source.txt names version %s and commit %s' % (version, commit))
        check(len({m.mtime for m in members}) == 1 and {(m.uid, m.gid) for m in members} == {(0, 0)},
              'the tarball\'s entries have one time and belong to root')
        if from_git:
            tree = subprocess.run(['git', '-C', source_tree, 'ls-tree', '-r', '--name-only', '-z', 'HEAD'],
                                  check=True, capture_output=True, text=True).stdout.split('\0')
            want = sorted(release + '/' + f for f in tree if f) + [release + '/tribute-source.txt']
            got = sorted(m.name for m in members if not m.isdir())
            check(got == sorted(want), 'the tarball holds the commit\'s files and tribute-source.txt (%d entries; '
                  'extra %s, missing %s)' % (len(got), sorted(set(got) - set(want))[:5], sorted(set(want) - set(got))[:5]))
            for f in sorted({'LICENSE', 'CMakeLists.txt', 'release/make_dist.sh'} & set(tree)):
                blob = subprocess.run(['git', '-C', source_tree, 'show', 'HEAD:' + f], check=True,
                                      capture_output=True).stdout
                member = files.get(release + '/' + f)
                check(member is not None and t.extractfile(member).read() == blob, '%s in the tarball is the commit\'s' % f)

    # The package: exactly the installed tree, no test or benchmark program.
    listing = subprocess.run(['dpkg-deb', '--contents', os.path.join(dist, debs[0])], check=True,
                             capture_output=True, text=True).stdout
    files = sorted(line.split()[-1][1:] for line in listing.splitlines() if not line.startswith('d'))
    want = sorted([
        '/usr/games/tribute-sdl', '/usr/bin/tribute-video', '/usr/libexec/tribute/tribute-pc',
        '/usr/share/tribute/tribute.exe', '/usr/share/tribute/tribute.img', '/usr/share/tribute/tribute-floppy.img',
        '/usr/share/tribute/web/index.html', '/usr/share/tribute/web/tribute.js', '/usr/share/tribute/web/tribute.wasm',
        '/usr/share/man/man6/tribute-sdl.6.gz', '/usr/share/man/man1/tribute-video.1.gz',
        '/usr/share/applications/tribute.desktop', '/usr/share/icons/hicolor/scalable/apps/tribute.svg',
        '/usr/share/doc/tribute/copyright', '/usr/share/doc/tribute/changelog.gz',
        '/usr/share/lintian/overrides/tribute'] +
        ['/usr/share/icons/hicolor/%dx%d/apps/tribute.png' % (n, n) for n in (16, 24, 32, 48, 64, 128, 256)])
    check(files == want, 'the package holds exactly %s: %s' % (want, files))
    owners = {tuple(line.split()[1].split('/')) for line in listing.splitlines()}
    check(owners == {('root', 'root')}, 'every entry of the package belongs to root: %s' % owners)
    fields = subprocess.run(['dpkg-deb', '--field', os.path.join(dist, debs[0])], check=True, capture_output=True,
                            text=True).stdout
    check(re.search(r'^Depends: .*libc6 .*libsdl1\.2-compat-shim \| libsdl1\.2debian \(>= 1\.2\.68\)', fields, re.M)
          is not None, 'Depends names libc6 and SDL 1.2 as sdl12-compat, on Debian 12 and 13')
    check(re.search(r'^Section: games$', fields, re.M) is not None, 'Section: games, as /usr/games and page 6')
    check(re.search(r'^Recommends: ffmpeg$', fields, re.M) is not None, 'Recommends: ffmpeg')
    print('%d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

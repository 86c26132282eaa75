"""man_options.py -- each program's manual page against its --help: every option --help lists has its
entry in the page's OPTIONS, and every option the page describes is one the program takes (those --help
leaves out, such as --version, must run with status 0).
    python3 man_options.py PROGRAM PAGE [PROGRAM PAGE ...]"""
import re
import subprocess
import sys


def page_options(text):
    """The options of the OPTIONS section: each .TP entry's first word, roff escapes undone."""
    section = re.search(r'^\.SH OPTIONS\n(.*?)^\.SH ', text, re.S | re.M)
    if not section:
        return None
    options = set()
    for entry in re.findall(r'^\.TP\n\.B[IR]? +(\S+)', section.group(1), re.M):
        options.add(entry.replace('\\-', '-').strip('"'))
    return options


def main():
    failures = 0
    args = sys.argv[1:]
    for program, page in zip(args[0::2], args[1::2]):
        name = program.rsplit('/', 1)[-1]
        run = subprocess.run([program, '--help'], capture_output=True, text=True)
        helped = set(re.findall(r'(?<![\w-])--[a-z][a-z-]*', run.stdout + run.stderr))
        documented = page_options(open(page).read())
        if run.returncode != 0 or not helped or not documented:
            print('FAIL %s --help (status %d) or its page %s gives no options' % (name, run.returncode, page))
            failures += 1
            continue
        missing = sorted(helped - documented)
        print(('ok   ' if not missing else 'FAIL ') + '%s: the page describes every option --help lists %s%s'
              % (name, sorted(helped), ', missing: %s' % missing if missing else ''))
        failures += bool(missing)
        for option in sorted(documented - helped):
            status = subprocess.run([program, option], capture_output=True).returncode
            print(('ok   ' if status == 0 else 'FAIL ') + '%s %s, in the page but not in --help, runs (status %d)'
                  % (name, option, status))
            failures += status != 0
    print('%d failed' % failures)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

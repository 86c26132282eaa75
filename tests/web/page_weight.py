"""page_weight.py -- the page's weight: its three files gzip'ed at the best level in all at most 50 KB,
the budget a slow connection is given (bench/web_bench.py reports the files one by one).
    python3 page_weight.py PAGE_DIR"""
import gzip
import os
import sys

BUDGET = 50 * 1024


def main():
    page_dir = sys.argv[1]
    sizes = {}
    for name in sorted(os.listdir(page_dir)):
        with open(os.path.join(page_dir, name), 'rb') as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    total = sum(sizes.values())
    print('gzip -9: %s, %d bytes in all (budget %d)' % (sizes, total, BUDGET))
    if total > BUDGET:
        print('FAIL the page weighs %d bytes gzip\'ed, over its budget of %d' % (total, BUDGET))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

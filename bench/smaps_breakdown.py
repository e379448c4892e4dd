#!/usr/bin/env python3
"""Where a running process's resident memory goes, from /proc/PID/smaps.

    bench/smaps_breakdown.py PID [LINES]

Mappings are grouped: the main heap, thread heaps (the allocator's 64 MiB
reservations), large anonymous buffers (32 MiB and more: the ring and the
frame-sized buffers, which are mapped on their own), other anonymous memory
(stacks, small mappings), Qt Quick's JavaScript heap, fonts, and each shared
library. Prints the resident and anonymous (private, written) MiB of each
group, largest first, then the largest anonymous mappings one by one.
"""
import collections
import re
import sys

HEADER = re.compile(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$')


def mappings(pid):
    current = None
    with open(f'/proc/{pid}/smaps') as smaps:
        for line in smaps:
            m = HEADER.match(line)
            if m:
                current = {'kib': (int(m.group(2), 16) - int(m.group(1), 16)) // 1024, 'perm': m.group(3),
                           'name': m.group(4).strip(), 'Rss': 0, 'Anonymous': 0}
                yield current
                continue
            key, _, value = line.partition(':')
            if key in ('Rss', 'Anonymous'):
                current[key] = int(value.split()[0])


def group(m):
    name = m['name']
    if name == '[heap]':
        return 'main heap'
    if name.startswith('[stack'):
        return 'main thread stack'
    if 'JSGCHeap' in name:
        return 'QML JavaScript heap'
    if name.startswith('/'):
        return 'fonts' if '/fonts/' in name else 'library ' + name.split('/')[-1]
    if name:
        return name
    if m['kib'] >= 32 * 1024:
        return 'anonymous >= 32 MiB (ring, frame-sized buffers)'
    if m['perm'] == 'rw-p' and 60 * 1024 < m['kib'] <= 64 * 1024:
        return 'thread heaps'
    return 'other anonymous (thread heaps growing, stacks, small mappings)'


def main():
    pid = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    maps = list(mappings(pid))
    groups = collections.defaultdict(lambda: [0, 0])
    libraries = [0, 0]
    for m in maps:
        g = groups[group(m)]
        g[0] += m['Rss']
        g[1] += m['Anonymous']
        if m['name'].startswith('/'):
            libraries[0] += m['Rss']
            libraries[1] += m['Anonymous']
    total = sum(g[0] for g in groups.values())
    print(f'resident {total / 1024:.1f} MiB, of which files and libraries {libraries[0] / 1024:.1f} MiB '
          f'({libraries[1] / 1024:.1f} MiB of it written: relocations, data)')
    for name, (rss, anon) in sorted(groups.items(), key=lambda kv: -kv[1][0])[:lines]:
        print(f'{rss / 1024:8.1f} MiB resident {anon / 1024:8.1f} MiB anonymous  {name}')
    print('largest anonymous mappings:')
    anonymous = [m for m in maps if not m['name'].startswith('/')]
    for m in sorted(anonymous, key=lambda m: -m['Rss'])[:8]:
        print(f"{m['Rss'] / 1024:8.1f} MiB of {m['kib'] / 1024:8.1f} MiB {m['perm']} {m['name']}")


if __name__ == '__main__':
    main()

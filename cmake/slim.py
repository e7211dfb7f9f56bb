#!/usr/bin/env python3
"""The sources that some programs reach, for a tree that builds only those programs.

A tree that runs a few test files (the ThreadSanitizer tree) or only the fuzzers needs but a part
of each library. Starting from the seed files, a file reaches every project header it includes
(directly or through other headers) and the source beside each such header that has its name
(foundation/Timer.h reaches foundation/Timer.cpp), whose includes are followed in turn. A header
under a "whole" folder reaches every source of the target named with it: the stand-in API's
headers (<windows.h>) are implemented in files of other names.

Usage:
  slim.py <output> <list file> <seeds file> --root DIR... [--whole DIR=TARGET...]
      The list file holds lines "target<TAB>source dir<TAB>file;file;...", the seeds file one
      path a line. Writes the reached sources, one absolute path a line.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from unity import Reader, write_if_changed  # noqa: E402  (the batches' include reader)

_SOURCE_EXTENSIONS = ('.cpp', '.cc', '.cxx', '.c')


class Closure:
    def __init__(self, targets, roots, whole):
        """targets: {name: [absolute source paths]}; roots: include folders; whole: [(folder,
        target name)]."""
        self.targets = targets
        self.reader = Reader([os.path.normpath(r) for r in roots])
        self.whole = [(os.path.normpath(folder), target) for folder, target in whole]
        self.by_stem = {}
        for sources in targets.values():
            for source in sources:
                stem, ext = os.path.splitext(source)
                if ext in _SOURCE_EXTENSIONS:
                    self.by_stem.setdefault(stem, set()).add(source)

    def reach(self, seeds):
        reached = set()
        seen = set()
        pending = [os.path.normpath(s) for s in seeds]
        while pending:
            path = pending.pop()
            if path in seen:
                continue
            seen.add(path)
            stem, ext = os.path.splitext(path)
            if ext in _SOURCE_EXTENSIONS:
                reached.add(path)
            else:
                pending.extend(self.by_stem.get(stem, ()))
                for folder, target in self.whole:
                    if path.startswith(folder + os.sep):
                        pending.extend(self.targets.get(target, ()))
            pending.extend(self.reader.includes(path))
        return reached


def read_targets(list_file):
    targets = {}
    with open(list_file, encoding='utf-8') as listing:
        for row in listing:
            row = row.rstrip('\n')
            if not row:
                continue
            target, source_dir, joined = row.split('\t')
            targets[target] = [os.path.normpath(f if os.path.isabs(f) else os.path.join(source_dir, f))
                               for f in joined.split(';') if f]
    return targets


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    output, list_file, seeds_file = argv[1:4]
    roots, whole = [], []
    option = None
    for arg in argv[4:]:
        if arg in ('--root', '--whole'):
            option = arg
        elif option == '--root':
            roots.append(arg)
        elif option == '--whole' and '=' in arg:
            whole.append(tuple(arg.split('=', 1)))
        else:
            sys.stderr.write(__doc__)
            return 2
    with open(seeds_file, encoding='utf-8') as seeds:
        seed_paths = [line.strip() for line in seeds if line.strip()]
    reached = Closure(read_targets(list_file), roots, whole).reach(seed_paths)
    write_if_changed(output, ''.join(path + '\n' for path in sorted(reached)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks that the editor's libraries depend only downward.

The order of the editor's folders is the order of the add_subdirectory
lines in editor/CMakeLists.txt, lowest first; a folder may use only itself
and the folders before it. Two kinds of use are checked:

- an #include "..." in a folder's code (its tests excepted) of a header
  that lives in a later folder;
- a target_link_libraries of a library or program made in a folder that
  names a library made in a later folder.

Usage: layer-check.py [SOURCE_ROOT]   (default: the folder above tools/)
Prints each use that goes up, and exits 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUBDIR = re.compile(r'^\s*add_subdirectory\(\s*([\w./-]+)\s*\)')
MADE = re.compile(r'\badd_(?:library|executable)\(\s*([\w.-]+)')
LINKS = re.compile(r'\btarget_link_libraries\(([^)]*)\)', re.S)
KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE'}


def layer_order(root):
    with open(os.path.join(root, 'editor', 'CMakeLists.txt'), encoding='utf-8') as f:
        return [m.group(1) for m in map(SUBDIR.match, f) if m]


def walk(folder):
    """The files of a folder, its tests left out."""
    for path, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d != 'tests')
        for name in sorted(files):
            yield os.path.join(path, name)


def strip_comments(text):
    return re.sub(r'#[^\n]*', '', text)


def check(root):
    order = layer_order(root)
    rank = {folder: i for i, folder in enumerate(order)}
    # Every header of the editor, by its path inside its folder: includes
    # name a header by its file name or by a path from an include folder.
    headers = {}
    for folder in order:
        base = os.path.join(root, 'editor', folder)
        for path in walk(base):
            if path.endswith('.h'):
                headers.setdefault(os.path.basename(path), []).append((os.path.relpath(path, base), folder))

    def owner(written):
        return {folder for rel, folder in headers.get(os.path.basename(written), [])
                if rel == written or rel.endswith('/' + written)}

    problems = []
    for folder in order:
        base = os.path.join(root, 'editor', folder)
        for path in walk(base):
            if not path.endswith(('.h', '.cpp')):
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    found = owner(m.group(1))
                    if found and all(rank[g] > rank[folder] for g in found):
                        higher = ', '.join(sorted(found))
                        problems.append(f'{os.path.relpath(path, root)}:{number}: includes {m.group(1)} '
                                        f'of {higher}, above {folder}')

    # The targets each folder makes, then the links of each.
    made = {}
    cmake_files = {}
    for folder in order:
        base = os.path.join(root, 'editor', folder)
        cmake_files[folder] = [p for p in walk(base) if os.path.basename(p) == 'CMakeLists.txt']
        for path in cmake_files[folder]:
            with open(path, encoding='utf-8') as f:
                for target in MADE.findall(strip_comments(f.read())):
                    # A fallback made later (if(NOT TARGET ...)) does not count.
                    made.setdefault(target, folder)
    for folder in order:
        for path in cmake_files[folder]:
            with open(path, encoding='utf-8') as f:
                text = strip_comments(f.read())
            for m in LINKS.finditer(text):
                words = m.group(1).split()
                if not words or made.get(words[0]) != folder:
                    continue
                for used in words[1:]:
                    if used in KEYWORDS or used not in made:
                        continue
                    if rank[made[used]] > rank[folder]:
                        number = text.count('\n', 0, m.start()) + 1
                        problems.append(f'{os.path.relpath(path, root)}:{number}: {words[0]} links {used} '
                                        f'of {made[used]}, above {folder}')
    return order, problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    order, problems = check(root)
    if len(order) < 2:
        print('layer-check: no layer order found in editor/CMakeLists.txt')
        return 1
    for problem in problems:
        print(problem)
    if problems:
        print(f'layer-check: {len(problems)} uses go up a layer (order: {" ".join(order)})')
        return 1
    print(f'layer-check: every use goes down (order: {" ".join(order)})')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the editor's code says request codes by name.

Every request code has its name in editor/requests/RequestCodes.h; the
numbers are the interface (stored command lists and automation carry
them), so the code writes the names. A use is reported when, outside the
tests, one of these is written with a number:

- a request built with a code: `EngineRequest r(14, ...)`,
  `EngineRequest(14, ...)`, `std::make_unique<EngineRequest>(14, ...)`
  (0, the empty request, is allowed);
- a request given a new code: `request.SetCode(14)`;
- a request's code compared: `request.Code() == 14` (also !=, <, >, <=, >=),
  directly or through a variable that holds it (`const auto code =
  request.Code();` ... `code == 14`, up to the end of the function);
- a case label in a switch over a request's code (`switch (x.Code())`, or
  over such a variable), or
  in any switch that already names a request code among its labels;
- a constant of a file that holds a number and is used in one of the
  places above (`constexpr std::int32_t kPaste = 18;`).

Command ids have their names in editor/requests/CommandIds.h (namespace
viewcmd, and computecmd for the computation command table's). In the
folders of the requests, the application, the view, the view dialogs and
the engines, a command id of the editor's own range (0x1900-0x1BFF) written in
hex anywhere else in the code is reported too: compared, a case label, a
range bound, a table's key or a file's own constant.

A command id written as a number (decimal or hex) where the context says it
is one is reported as well, in the same folders: the number is one of the
ranges command ids take (the view's 6400-7167, the combo box 6037, the bars
8000-8099, the symbol and quiz commands 9000-9699, the frame's own
0xE100-0xE1FF and 0xE800-0xE8FF) and it is
- an argument of a call that takes a command, bar or combo box id
  (`SetCommandHandler(57650, ...)`, `OnCommand(6570)`, `FindBar(8004)` ...);
- a case label of a switch over command ids (one over a variable named
  command, or one that names a command id among its labels);
- the value of a constant whose name says command, toggle, bar or box
  (`constexpr unsigned kToolbarsDialogCommand = 6570;`; one named bar only
  in the bars' numbers, as a dialog's list may be named bar too);
- an entry of a command table: the list a constant whose name says command
  holds, or a table whose entries name command ids or whose declaration
  says command, button, bar, palette or symbol (the tool bar layout, the
  palettes, the bars' pictures), when written in decimal (hex numbers in
  such tables are as often characters).
Dialog, string, alert and setting ids are not in these places, so they are
not reported: a dialog's own control ids live in the same numbers, but in
calls, switches and constants of dialogs.

Usage: request-code-check.py [SOURCE_ROOT]   (default: the folder above tools/)
Prints each use, and exits 1 when there is one.
"""
import os
import re
import sys

FOLDERS = ('editor', 'bench', 'fuzz')
BUILT = re.compile(r'\bEngineRequest(?:\s+\w+\s*|>\s*)?\(\s*([1-9]\d*)\s*,')
RECODED = re.compile(r'\b(?:request|\w+Request|invoking|split|paste|copy|remove)\s*(?:\.|->)\s*SetCode\(\s*(\d+)\s*\)')
COMPARED = re.compile(r'\b(?:request|invoking|\w+Request)\s*(?:\.|->)\s*Code\(\)\s*(?:==|!=|<=|>=|<|>)\s*(\d+)\b')
HOLDER = re.compile(r'\b(?:const\s+)?(?:std::int32_t|int|auto)\s+(\w+)\s*=\s*(?:(?:request|invoking|\w+Request)\s*(?:\.|->)\s*)?Code\(\)\s*;')
SWITCH_ON_CODE = re.compile(r'\bswitch\s*\(\s*(?:\w+\s*(?:\.|->)\s*)?Code\(\)\s*\)')
CONSTANT = re.compile(r'\bconstexpr\s+[\w:]+(?:\s+[\w:]+)?\s+(k\w+)\s*=\s*(\d+)\s*;')
SWITCH = re.compile(r'\bswitch\s*\(')
BARE_CASE = re.compile(r'\bcase\s+(\d+)\s*:')
NAMED_CASE = re.compile(r'\bcase\s+req::')
COMMAND_ID = re.compile(r'\b0[xX]1[9aAbB][0-9A-Fa-f]{2}\b')
# The folders whose code says command ids by name, and the one file that
# gives the numbers.
COMMAND_FOLDERS = ('editor/requests/', 'editor/app/', 'editor/docview/', 'editor/viewdialogs/', 'editor/engine/')
COMMAND_HOMES = ('editor/requests/CommandIds.h',)
# The numbers command ids take.
COMMAND_RANGES = ((0x1900, 0x1BFF), (6037, 6037), (8000, 8099), (9000, 9699), (0xE100, 0xE1FF), (0xE800, 0xE8FF))
BAR_RANGES = ((8000, 8099), (0xE800, 0xE8FF))
NUMBER = r'(?:0[xX][0-9A-Fa-f]+|\d+)'
# Calls whose arguments are command, bar or combo box ids.
COMMAND_CALL = re.compile(r'\b(?:\w*Command(?:Handler|Action|State\w*|Enabled)?|On\w*Command|FindBar|BarComboBox|TogglePalette|ButtonOf)'
                          r'\s*\(\s*(' + NUMBER + r')u?\s*[,)]')
NAMED_COMMAND_CONSTANT = re.compile(r'\bconstexpr\s+[\w:]+(?:\s+[\w:]+)?\s+(k\w*(?:Command|Cmd|Toggle|Bar|Box|Palette)\w*)\s*(\[\s*\])?\s*=\s*(' + NUMBER + r')\s*;')
COMMAND_LIST = re.compile(r'\bconstexpr\s+[\w:<>, ]+\s+(k\w*(?:Command|Cmd|Toggle)\w*)\s*\[\s*\]\s*=\s*\{')
TABLE = re.compile(r'(?:\b(?:std::)?(?:vector|array|map|pair)\s*<[^;{}]*>|\b\w+)\s+(k\w*)\s*(?:\[\s*\w*\s*\])?\s*=?\s*\{')
FUNCTION_HEAD = re.compile(r'^[\w:<>,*& ]*?\b(\w+)\s*\([^;]*\)\s*(?:const\s*)?$')
TABLE_SAYS_COMMAND = re.compile(r'Command|Button|Bar|Palette|Symbol|Toggle|Drop')
COMMAND_SWITCH = re.compile(r'\bswitch\s*\(\s*(?:\w+\s*(?:\.|->)\s*)?(?:command|commandId|toggle)\s*\)')
NAMED_COMMAND_CASE = re.compile(r'\bcase\s+(?:viewcmd|computecmd)::')
LITERAL = re.compile(r'(?<![\w.])(' + NUMBER + r')(?![\w.])')
NAMED_ID = re.compile(r'\b(?:viewcmd|computecmd)::k\w+')


def is_command_number(text, ranges=COMMAND_RANGES):
    try:
        value = int(text, 0) if not re.match(r'0\d', text) else -1
    except ValueError:
        return False
    return any(low <= value <= high for low, high in ranges)


def braced(lines, start, column):
    """The (line, text) pieces of the brace block opened at lines[start][column]."""
    depth, pieces = 0, []
    for k in range(start, len(lines)):
        text = lines[k][column:] if k == start else lines[k]
        out = []
        for c in text:
            out.append(c)
            depth += (c == '{') - (c == '}')
            if depth == 0:
                pieces.append((k, ''.join(out)))
                return pieces
        pieces.append((k, ''.join(out)))
    return pieces


def command_numbers(lines):
    """Command ids written as numbers where the context says they are."""
    found = []

    def report(k, text, what, decimal_only=False, ranges=COMMAND_RANGES):
        for m in LITERAL.finditer(text):
            if decimal_only and not m.group(1).isdigit():
                continue
            if is_command_number(m.group(1), ranges):
                found.append((k, 'command id %s written as a number (%s)' % (m.group(1), what)))

    for k, line in enumerate(lines):
        for m in COMMAND_CALL.finditer(line):
            report(k, m.group(1), 'an argument of %s' % line[m.start():m.start(1) - 1].strip())
        for m in NAMED_COMMAND_CONSTANT.finditer(line):
            # A bar's id is no dialog's control: a constant named bar
            # counts in the bars' numbers only.
            bar = re.search(r'Bar', m.group(1)) and not re.search(r'Command|Cmd|Toggle|Box', m.group(1))
            report(k, m.group(3), 'the constant %s' % m.group(1), ranges=BAR_RANGES if bar else COMMAND_RANGES)
    # Tables: a list of commands, or a table that names command ids or says
    # command in its declaration.
    for k, line in enumerate(lines):
        m = COMMAND_LIST.search(line) or TABLE.search(line)
        if not m:
            continue
        pieces = braced(lines, k, m.end() - 1)
        body = ' '.join(text for _, text in pieces)
        # The table's name, and the function that hands it out, looked up
        # with a command: `ThemeNames().find(command)`.
        names = [m.group(1)]
        head = next((FUNCTION_HEAD.match(lines[j]) for j in range(k - 1, -1, -1) if FUNCTION_HEAD.match(lines[j]) or lines[j].startswith('}')), None)
        if head:
            names.append(head.group(1) + r'\(\)')
        looked_up = any(re.search(r'\b%s\s*(?:\.find\(|\.at\(|\[)\s*(?:command|toggle)\b' % n, l) for n in names for l in lines)
        if COMMAND_LIST.search(line) or TABLE_SAYS_COMMAND.search(line[:m.end()]) or NAMED_ID.search(body) or looked_up:
            # Decimal only, but in a list of commands: a table's hex numbers are as
            # often characters.
            for at, text in pieces:
                report(at, text, 'an entry of a command table', decimal_only=not COMMAND_LIST.search(line))
    # Switches over command ids.
    i = 0
    while i < len(lines):
        if SWITCH.search(lines[i]):
            end = switch_body(lines, i)
            body = lines[i:end + 1]
            if COMMAND_SWITCH.search(lines[i]) or any(NAMED_COMMAND_CASE.search(l) for l in body):
                depth = 0
                for k, l in enumerate(body):
                    if k > 0 and depth == 1:
                        for m in re.finditer(r'\bcase\s+(' + NUMBER + r')\s*:', l):
                            report(i + k, m.group(1), 'a case label of a switch over command ids')
                    depth += l.count('{') - l.count('}')
        i += 1
    return found


def strip_comments(text):
    """The text with comments and string literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def switch_body(lines, start):
    """The index of the line that closes the switch opened at start."""
    depth, opened = 0, False
    for j in range(start, len(lines)):
        depth += lines[j].count('{') - lines[j].count('}')
        opened = opened or '{' in lines[j]
        if opened and depth <= 0:
            return j
    return len(lines) - 1


def check_file(path, shown):
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = strip_comments(f.read()).split('\n')
    found = []
    for i, line in enumerate(lines):
        for pattern, what in ((BUILT, 'built with'), (RECODED, 'recoded to'), (COMPARED, 'compared with')):
            for m in pattern.finditer(line):
                found.append((i, 'request %s the bare code %s' % (what, m.group(1))))
    # Variables that hold a request's code, to the end of their function.
    holders = []
    for i, line in enumerate(lines):
        for m in HOLDER.finditer(line):
            end = next((j for j in range(i + 1, len(lines)) if lines[j].startswith('}')), len(lines) - 1)
            holders.append((m.group(1), i, end))
    for name, start, end in holders:
        compared = re.compile(r'\b%s\s*(?:==|!=|<=|>=|<|>)\s*(\d+)\b' % re.escape(name))
        for k in range(start, end + 1):
            for m in compared.finditer(lines[k]):
                if m.group(1) != '0':
                    found.append((k, 'request code (in %s) compared with the bare code %s' % (name, m.group(1))))
    held_switch = [(re.compile(r'\bswitch\s*\(\s*%s\s*\)' % re.escape(name)), start, end) for name, start, end in holders]
    constants = {m.group(1): (i, m.group(2)) for i, line in enumerate(lines) for m in CONSTANT.finditer(line)}
    if constants:
        names = '|'.join(map(re.escape, constants))
        used = re.compile(r'\bEngineRequest(?:\s+\w+\s*|>\s*)?\(\s*(?:\w+\s*\?\s*)?(%s)\b|\bSetCode\(\s*(%s)\s*\)|\bCode\(\)\s*(?:==|!=)\s*(%s)\b'
                          % (names, names, names))
        for line in lines:
            for m in used.finditer(line):
                name = next(g for g in m.groups() if g)
                at, value = constants[name]
                if value != '0':
                    found.append((at, 'constant %s holds the request code %s' % (name, value)))
    i = 0
    while i < len(lines):
        if SWITCH.search(lines[i]):
            end = switch_body(lines, i)
            body = lines[i:end + 1]
            over_held = any(p.search(lines[i]) and start <= i <= end for p, start, end in held_switch)
            if SWITCH_ON_CODE.search(lines[i]) or over_held or any(NAMED_CASE.search(l) for l in body):
                # Only the switch's own labels: a nested switch is looked at on its own.
                depth = 0
                for k, l in enumerate(body):
                    if k > 0 and depth == 1:
                        for m in BARE_CASE.finditer(l):
                            found.append((i + k, 'bare case label %s in a switch over request codes' % m.group(1)))
                    depth += l.count('{') - l.count('}')
        i += 1
    if shown.replace(os.sep, '/').startswith(COMMAND_FOLDERS) and shown.replace(os.sep, '/') not in COMMAND_HOMES:
        for i, line in enumerate(lines):
            for m in COMMAND_ID.finditer(line):
                found.append((i, 'command id %s written as a number' % m.group(0)))
        # A hex id of the view's range is reported once, by the rule above.
        found += [(k, message) for k, message in command_numbers(lines)
                  if not COMMAND_ID.search(message.split()[2])]
    for line, message in sorted(set(found)):
        print('%s:%d: %s' % (shown, line + 1, message))
    return len(set(found))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    count = 0
    for folder in FOLDERS:
        for path, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if d != 'tests')
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    full = os.path.join(path, name)
                    count += check_file(full, os.path.relpath(full, root))
    if count:
        print('%d request code(s) or command id(s) written as numbers: use the names of editor/requests/RequestCodes.h'
              ' and editor/requests/CommandIds.h' % count)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

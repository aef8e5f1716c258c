#!/usr/bin/env python3
"""Shift-JIS literals for compilers without -fexec-charset=CP932.

Our narrow string literals are written in UTF-8 and compiled as Shift-JIS by g++.
clang only has UTF-8 as its execution character set, so the fuzz build compiles a
copy of the sources in which every narrow literal holding non-ASCII characters
spells those characters as octal escapes of their CP932 bytes. The conversion is
glibc's iconv (the one g++ uses), and `check` proves the copy right: each
translation unit that reads a rewritten file (sync lists them in GEN/rewritten.txt;
the builds' dependency files say what a unit reads) is compiled by g++ from both
trees, and the two object files must be byte-identical. Units that read nothing
rewritten are the same text in both trees and are left alone.

  cp932_literals.py sync  SRC GEN DIR...         write GEN/DIR/... from SRC/DIR/... (changed files only)
  cp932_literals.py check SRC GEN COMPILE_COMMANDS_JSON...

check takes the units of each compilation database: those of the g++ build (files
of SRC, which the copy mirrors) and those of the fuzz build (files of GEN), each
unit once (the g++ build's first); the builds' dependency files say what each
unit reads.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.cc', '.inc')
NARROW_PREFIXES = ('', 'R')  # u8, u, U and L literals keep their own encodings
ALL_PREFIXES = ('', 'R', 'u8', 'u8R', 'u', 'uR', 'U', 'UR', 'L', 'LR')


def to_cp932(texts):
    """Converts each text with iconv in one run; the texts hold no newline."""
    if not texts:
        return []
    joined = '\n'.join(texts).encode('utf-8')
    out = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP932'], input=joined,
                         capture_output=True, check=False)
    if out.returncode != 0:
        raise SystemExit('iconv cannot write these as CP932: %s' % out.stderr.decode(errors='replace'))
    parts = out.stdout.split(b'\n')
    assert len(parts) == len(texts)
    return parts


def octal(data):
    # Three-digit octal escapes end by themselves, so no following character joins them.
    return ''.join('\\%03o' % b for b in data)


def scan(text):
    """Yields (start, end, kind, prefix) of each string or character literal."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif c.isdigit() or (c == '.' and i + 1 < n and text[i + 1].isdigit()):
            # A number, with its digit separators (1'000) and exponents.
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "._'" or
                             (text[j] in '+-' and text[j - 1] in 'eEpP')):
                j += 1
            i = j
        elif c.isalpha() or c == '_':
            j = i
            while j < n and (text[j].isalnum() or text[j] == '_'):
                j += 1
            word = text[i:j]
            if j < n and text[j] in '"\'' and word in ALL_PREFIXES:
                end = literal_end(text, j, word.endswith('R') and text[j] == '"')
                if end is not None:
                    yield i, end, text[j], word
                    i = end
                    continue
            i = j
        elif c in '"\'':
            end = literal_end(text, i, False)
            if end is None:
                i += 1
            else:
                yield i, end, c, ''
                i = end
        else:
            i += 1


def literal_end(text, q, raw):
    n = len(text)
    if raw:
        open_paren = text.find('(', q)
        if open_paren < 0:
            return None
        delim = text[q + 1:open_paren]
        close = text.find(')' + delim + '"', open_paren)
        return None if close < 0 else close + len(delim) + 2
    quote = text[q]
    j = q + 1
    while j < n:
        if text[j] == '\\':
            j += 2
        elif text[j] == quote:
            return j + 1
        elif text[j] == '\n':
            return None  # an apostrophe in a directive's text, not a literal
        else:
            j += 1
    return None


def pieces(body, raw):
    """Splits a literal's body into ('keep', text) and ('wide', text) parts."""
    out = []
    i = 0
    while i < len(body):
        if ord(body[i]) >= 0x80:
            j = i
            while j < len(body) and ord(body[j]) >= 0x80:
                j += 1
            out.append(('wide', body[i:j]))
            i = j
            continue
        j = i
        while j < len(body) and ord(body[j]) < 0x80:
            j += 1
        text = body[i:j]
        if raw:  # raw text becomes ordinary literal text
            text = ''.join(ch if (ch.isprintable() and ch not in '"\\\'?') or ch == '\n' else octal(ch.encode())
                           for ch in text)
        out.append(('keep', text))
        i = j
    return out


def rewrite(text):
    found = [(s, e, k, p) for s, e, k, p in scan(text) if p in NARROW_PREFIXES and
             any(ord(ch) >= 0x80 for ch in text[s:e])]
    if not found:
        return text
    parsed = []
    wide = []
    for s, e, kind, prefix in found:
        lit = text[s:e]
        raw = prefix == 'R'
        if raw:
            open_paren = lit.index('(')
            delim = lit[2:open_paren]
            body = lit[open_paren + 1:len(lit) - len(delim) - 2]
        else:
            body = lit[1:-1]
        parts = pieces(body, raw)
        wide.extend(t for k, t in parts if k == 'wide')
        parsed.append((s, e, kind, parts))
    converted = iter(to_cp932(wide))
    out = []
    at = 0
    for s, e, kind, parts in parsed:
        out.append(text[at:s])
        quote = '"' if kind == '"' else "'"
        body = ''.join(octal(next(converted)) if k == 'wide' else t for k, t in parts)
        if '\n' in body:  # a raw literal over several lines keeps them: one literal a line
            lines = body.split('\n')
            out.append(''.join(quote + line + ('\\012' if k + 1 < len(lines) else '') + quote + ('\n' if k + 1 < len(lines) else '')
                               for k, line in enumerate(lines)))
        else:
            out.append(quote + body + quote)
        at = e
    out.append(text[at:])
    return ''.join(out)


MANIFEST = 'rewritten.txt'


def write_if_changed(path, text):
    """Writes the file only when its text differs, so nothing that depends on it rebuilds."""
    try:
        with open(path, encoding='utf-8') as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as fh:
        fh.write(text)


def sync(src, gen, dirs):
    wanted = set()
    rewritten = []
    for d in dirs:
        for root, _, files in os.walk(os.path.join(src, d)):
            for f in files:
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, f)
                rel = os.path.relpath(path, src)
                wanted.add(rel)
                with open(path, encoding='utf-8') as fh:
                    text = fh.read()
                new = rewrite(text)
                if new != text:
                    rewritten.append(rel)
                write_if_changed(os.path.join(gen, rel), new)
    # Files gone from the sources go from the copy too.
    for d in dirs:
        for root, _, files in os.walk(os.path.join(gen, d)):
            for f in files:
                rel = os.path.relpath(os.path.join(root, f), gen)
                if rel not in wanted:
                    os.remove(os.path.join(gen, rel))
    write_if_changed(os.path.join(gen, MANIFEST), ''.join(r + '\n' for r in sorted(rewritten)))


def in_tree(path, root):
    return path == root or path.startswith(root + os.sep)


def moved(path, a, b):
    return b + path[len(a):] if in_tree(path, a) else path


class Unit:
    """One translation unit of a compilation database, as g++ compiles it from the
    original tree or from the copy. `base` is the tree its paths are in."""

    def __init__(self, entry, src, gen):
        self.entry = entry
        self.args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
        self.src, self.gen = src, gen
        self.base = gen if in_tree(entry['file'], gen) else src
        self.rel = os.path.relpath(entry['file'], self.base)

    def file(self, original):
        return os.path.join(self.src if original else self.gen, self.rel)

    def command(self, original):
        """The compile command for g++, run in the source file's folder with the file
        by its own name, so both objects name it alike."""
        out = ['g++']
        skip = False
        for a in self.args[1:]:
            if skip:
                skip = False
                continue
            if a == '-o':
                skip = True
                continue
            if a.startswith(('-fsanitize', '-fexec-charset', '-fno-sanitize', '-g')) or a == '-c':
                continue  # the sanitizers, the charset and the debug information are set below
            if a == self.entry['file']:
                a = os.path.basename(a)
            elif a.startswith('-I'):
                path = a[2:]
                if self.base == self.gen and original:
                    path = moved(path, self.gen, self.src)
                elif self.base == self.src and not original and os.path.isdir(moved(path, self.src, self.gen)):
                    path = moved(path, self.src, self.gen)
                a = '-I' + path
            out.append(a)
        out += ['-fexec-charset=CP932', '-g0', '-O0', '-c']
        if not original:
            out.append('-fmacro-prefix-map=%s=%s' % (self.gen, self.src))
        return out

    def folder(self, original):
        return os.path.dirname(self.file(original))

    def depfile(self):
        for i, a in enumerate(self.args[:-1]):
            if a == '-o':
                return os.path.join(self.entry['directory'], self.args[i + 1]) + '.d'
        return None

    def reads_rewritten(self, rewritten):
        """True or False from the unit's dependency file (what the build saw it read);
        None when there is none (not built yet)."""
        dep = self.depfile()
        if dep is None or not os.path.exists(dep):
            return None
        with open(dep, encoding='utf-8', errors='replace') as fh:
            text = fh.read().replace('\\\n', ' ')
        deps = text.split(':', 1)[1].split() if ':' in text else []
        deps.append(self.entry['file'])
        for d in deps:
            d = os.path.normpath(os.path.join(self.entry['directory'], d))
            if os.path.relpath(d, self.base) in rewritten and (in_tree(d, self.base)):
                return True
        return False

    def preprocess_differs(self):
        texts = []
        for original in (True, False):
            r = subprocess.run(self.command(original)[:-1] + ['-E', '-P'], capture_output=True,
                               cwd=self.folder(original))
            if r.returncode:
                return 'preprocessing failed: ' + r.stderr.decode(errors='replace')
            texts.append(r.stdout)
        return texts[0] != texts[1]


def check_one(unit, rewritten):
    differs = unit.reads_rewritten(rewritten)
    if differs is None:  # no dependency file: the preprocessed texts tell
        differs = unit.preprocess_differs()
        if isinstance(differs, str):
            return differs
    if not differs:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        objs = []
        for original in (True, False):
            obj = os.path.join(tmp, ('a' if original else 'b') + '.o')
            r = subprocess.run(unit.command(original) + ['-o', obj], capture_output=True, cwd=unit.folder(original))
            if r.returncode:
                return 'g++ failed: ' + r.stderr.decode(errors='replace')
            objs.append(obj)
        with open(objs[0], 'rb') as fa, open(objs[1], 'rb') as fb:
            if fa.read() != fb.read():
                return 'the object file differs from the one g++ makes with -fexec-charset=CP932'
    return 'checked'


def check(src, gen, dbs):
    with open(os.path.join(gen, MANIFEST), encoding='utf-8') as fh:
        rewritten = {line.strip() for line in fh if line.strip()}
    units = {}
    for db in dbs:
        with open(db) as fh:
            for entry in json.load(fh):
                unit = Unit(entry, src, gen)
                # Only what the copy mirrors, each unit once.
                if os.path.exists(unit.file(False)) and unit.rel not in units:
                    units[unit.rel] = unit
    jobs = int(os.environ.get('QV_CHECK_JOBS', os.cpu_count() or 2))
    failed = 0
    checked = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit, result in zip(units.values(), pool.map(lambda u: check_one(u, rewritten), units.values())):
            if result == 'checked':
                checked += 1
            elif result:
                failed += 1
                print('%s: %s' % (unit.rel, result), file=sys.stderr)
    if failed:
        print('cp932_literals: %d files differ' % failed)
    else:
        print('cp932_literals: %d files with Shift-JIS literals compile to the same objects as with g++'
              ' (%d more read nothing rewritten)' % (checked, len(units) - checked))
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == 'sync':
        sync(os.path.abspath(argv[2]), os.path.abspath(argv[3]), argv[4:])
        return 0
    if len(argv) >= 5 and argv[1] == 'check':
        return check(os.path.abspath(argv[2]), os.path.abspath(argv[3]), argv[4:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))

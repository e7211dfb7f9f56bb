#!/usr/bin/env python3
"""Unity batches that stay out of each other's way.

A unity build compiles several .cpp files as one translation unit, so names that each file keeps
to itself (anonymous namespaces, static functions, macros, file-local classes) meet, and two files
that both define helper `put8` no longer compile together. Two parts keep that from breaking a
build:

  groups   (at configure time) reads each target's sources, gathers the names each defines at
           file scope, and deals the files into batches of at most N in which no name is defined
           twice. Writes a CMake file that sets UNITY_GROUP on the sources.
  compile  (the compile rule's launcher) compiles a batch; when the batch does not compile as
           one (a clash that the reading above missed), compiles it again in smaller batches, the
           files named by the errors apart, down to single files, and joins the objects into the
           one object the build expects (ld -r). A batch that fell apart is reported on the
           build's output and in <build>/unity_fallbacks.txt; a file that does not compile on its
           own fails the build with its own errors, as without unity.

Usage:
  unity.py groups <batch size> <output.cmake> <list file> <include root>...
      The list file holds lines "target<TAB>source dir<TAB>file;file;..." (a target named
      "target@set" is one set of a target's files, batched apart from its other sets); the
      project's headers are found under the include roots.
  unity.py compile <log file> <compiler and arguments...>
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------------------------------------
# Reading the names a file defines at file scope.

_COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
_IDENTIFIER = re.compile(r'[A-Za-z_]\w*')
_KEYWORDS = {
    'const', 'constexpr', 'static', 'inline', 'extern', 'volatile', 'unsigned', 'signed', 'int',
    'char', 'bool', 'void', 'long', 'short', 'double', 'float', 'auto', 'template', 'typename',
    'class', 'struct', 'enum', 'union', 'using', 'namespace', 'return', 'operator', 'noexcept',
    'override', 'final', 'decltype', 'thread_local', 'mutable', 'explicit', 'friend', 'virtual',
    'std', 'size_t', 'int32_t', 'uint32_t', 'int64_t', 'uint64_t', 'uint8_t', 'int8_t',
    'uint16_t', 'int16_t', 'char16_t', 'char32_t', 'char8_t', 'typedef', 'consteval',
    'constinit', 'requires',
}


def _strip(text):
    def blank(match):
        return '\n' * match.group(0).count('\n') + ' '
    return _COMMENT_OR_LITERAL.sub(blank, text)


def _parameter_types(params):
    """The types of a parameter list's text, without the parameters' names and defaults."""
    pieces, depth, piece = [], 0, ''
    for ch in params:
        if ch in '(<[':
            depth += 1
        elif ch in ')>]':
            depth -= 1
        if ch == ',' and depth == 0:
            pieces.append(piece)
            piece = ''
        else:
            piece += ch
    pieces.append(piece)
    types = []
    for piece in pieces:
        piece = piece.split('=', 1)[0].strip()
        named = re.match(r'(.*[>&*\]\s])\s*[A-Za-z_]\w*$', piece, re.S)
        if named and named.group(1).strip() not in ('const', 'unsigned', 'signed', 'struct'):
            piece = named.group(1)
        types.append(re.sub(r'\s+', '', piece))
    return types


def _declared_name(statement):
    """The name a declaration at namespace scope introduces, or None."""
    statement = statement.strip()
    if not statement or statement.startswith('#'):
        return None
    # Types, aliases and enumerations.
    match = re.match(r'(?:template\s*<.*?>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)'
                     r'\s+(?:\[\[.*?\]\]\s*)?([A-Za-z_]\w*)', statement, re.S)
    if match:
        return match.group(1)
    match = re.match(r'using\s+([A-Za-z_]\w*)\s*=', statement)
    if match:
        return match.group(1)
    if statement.startswith('using ') or statement.startswith('namespace ') \
            or statement.startswith('static_assert') or statement.startswith('extern "'):
        return None
    # Functions and variables: the last name before the first '(' / '=' / '{' / '[' / ';'.
    parts = re.split(r'([(={\[;])', statement, maxsplit=1)
    head = parts[0]
    if 'operator' in head:
        return None
    names = [n for n in _IDENTIFIER.findall(head) if n not in _KEYWORDS]
    if not names:
        return None
    name = names[-1]
    # Macros such as TEST(Suite, Name) {...} define names of their own making.
    if re.fullmatch(r'[A-Z][A-Z0-9_]*', name):
        return None
    # A function: overloads with other parameters live together, so its parameters are part
    # of what must not repeat.
    if len(parts) > 1 and parts[1] == '(':
        depth = 1
        params = ''
        for ch in parts[2]:
            if ch == '(':
                depth += 1
            elif ch == ')':
                depth -= 1
                if depth == 0:
                    break
            params += ch
        return name + '(' + ','.join(_parameter_types(params)) + ')'
    return name


def _read(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as source:
            return source.read()
    except OSError:
        return None


def file_names(path, header=False):
    """Names that a source file defines at file scope: those of its anonymous namespaces, its
    static functions and variables, the classes and aliases of its named namespaces, and its
    macros; of a header, every name it declares at namespace scope. A using-directive that is
    not about literals makes the file clash with every file (it changes how the files after it
    read)."""
    raw = _read(path)
    if raw is None:
        return set()
    names = set()
    for match in re.finditer(r'^\s*#\s*define\s+([A-Za-z_]\w*)', raw, re.M):
        names.add('#' + match.group(1))
    text = _strip(raw)
    text = re.sub(r'^\s*#[^\n]*(?:\\\n[^\n]*)*', ' ', text, flags=re.M)
    # The names a source qualifies without a leading '::' ("testing::Test"): a namespace of that
    # name that another file's headers declare nearer would be taken instead.
    if not header:
        for match in re.finditer(r'(?<![\w:])([A-Za-z_]\w*)\s*::', text):
            names.add('use:' + match.group(1))
    # Scopes: 'anon' (anonymous namespace), 'ns' (named namespace or the file), 'other'; and the
    # names of the named namespaces around.
    scopes = ['ns']
    namespaces = []
    statement = ''
    for ch in re.split(r'([{};])', text):
        if ch == '{':
            head = statement.strip()
            kind = 'other'
            if re.fullmatch(r'(?:inline\s+)?namespace', head):
                kind = 'anon'
            elif re.fullmatch(r'(?:inline\s+)?namespace\s+[\w:]+', head):
                kind = 'ns'
                if header:
                    for part in head.split()[-1].split('::'):
                        names.add('ns:' + part)
            elif head.startswith('extern "'):
                kind = scopes[-1]
            if kind == 'other' and scopes[-1] in ('anon', 'ns'):
                name = _declared_name(head)
                is_type = re.match(r'(?:template\s*<.*?>\s*)?(?:class|struct|union|enum)\b',
                                   head, re.S)
                if name and (header or scopes[-1] == 'anon' or head.startswith('static ')
                             or is_type):
                    names.add(name)
                # A type that a header defines (not declares): two headers that define one of
                # the same name in the same namespace cannot meet in a batch.
                if name and header and is_type and scopes[-1] == 'ns':
                    names.add('def:' + '::'.join(namespaces + [name]))
            scopes.append(kind)
            if kind == 'ns':
                namespaces.append(head.split()[-1] if head.split()[-1] != 'namespace' else '')
            statement = ''
        elif ch == '}':
            if len(scopes) > 1:
                if scopes.pop() == 'ns' and namespaces:
                    namespaces.pop()
            statement = ''
        elif ch == ';':
            if scopes[-1] in ('anon', 'ns'):
                head = statement.strip()
                directive = re.match(r'using\s+namespace\s+([\w:]+)', head)
                if directive and 'literals' not in directive.group(1):
                    names.add('*using namespace*')
                name = _declared_name(head)
                alias = re.fullmatch(r'using\s+([A-Za-z_]\w*)\s*=(.*)', head, re.S)
                if alias and (header or scopes[-1] == 'anon'):
                    # Aliases of one type may be declared again: files that each keep the
                    # same one meet.
                    names.add('alias:%s=%s' % (alias.group(1), re.sub(r'\s+', '', alias.group(2))))
                elif name and (header or scopes[-1] == 'anon' or head.startswith('static ')
                               or head.startswith('using ')):
                    names.add(name)
            statement = ''
        else:
            statement += ch
    return names


class Reader:
    """The names of sources, and those their project headers (found under the include roots,
    read once each) make visible to them."""

    def __init__(self, roots=()):
        self.roots = list(roots)
        self.headers = {}

    def _resolve(self, name, quoted, folder):
        bases = ([folder] if quoted else []) + self.roots
        for base in bases:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def includes(self, path):
        """The project headers path includes, found as the compiler would."""
        raw = _read(path) or ''
        folder = os.path.dirname(path)
        found = []
        for match in re.finditer(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', raw, re.M):
            resolved = self._resolve(match.group(2), match.group(1) == '"', folder)
            if resolved:
                found.append(resolved)
        return found

    def visible(self, path):
        """Names declared by the project headers that path includes, directly or not."""
        names = set()
        seen = set()
        pending = self.includes(path)
        while pending:
            header = pending.pop()
            if header in seen:
                continue
            seen.add(header)
            if header not in self.headers:
                self.headers[header] = (file_names(header, header=True), self.includes(header))
            declared, includes = self.headers[header]
            names |= {name + '@' + header if name.startswith('def:') else name
                      for name in declared}
            pending.extend(includes)
        return names

    def __call__(self, path):
        return file_names(path), self.visible(path)


class _Names:
    """The names of a batch: plain ones (types, variables, macros), functions (with their
    parameters, as read), the namespaces its headers declare and the qualifiers it uses."""

    def __init__(self, names=()):
        self.plain = set()
        self.functions = set()
        self.function_names = set()
        self.namespaces = set()
        self.uses = set()
        self.defined = {}  # type defined by headers -> those headers
        self.aliases = {}  # alias -> the types it names
        self.add(names)

    def add(self, names):
        if isinstance(names, _Names):
            self.plain |= names.plain
            self.functions |= names.functions
            self.function_names |= names.function_names
            self.namespaces |= names.namespaces
            self.uses |= names.uses
            for name, headers in names.defined.items():
                self.defined.setdefault(name, set()).update(headers)
            for name, types in names.aliases.items():
                self.aliases.setdefault(name, set()).update(types)
            return
        for name in names:
            if name.startswith('alias:'):
                name, _, aliased = name[6:].partition('=')
                self.aliases.setdefault(name, set()).add(aliased)
            elif name.startswith('def:'):
                name, _, header = name[4:].rpartition('@')
                self.defined.setdefault(name, set()).add(header)
            elif name.startswith('ns:'):
                self.namespaces.add(name[3:])
            elif name.startswith('use:'):
                self.uses.add(name[4:])
            elif '(' in name:
                self.functions.add(name)
                self.function_names.add(name.split('(', 1)[0])
            else:
                self.plain.add(name)

    def clash(self, other):
        # Functions clash by name alone: an overload of another file would be chosen for a
        # call that its own file meant for its function, without a word from the compiler.
        names = self.plain | self.function_names
        other_names = other.plain | other.function_names
        return bool(self.plain & other_names or self.function_names & other_names
                    or names & other.aliases.keys() or other_names & self.aliases.keys()
                    or any(self.aliases[name] != other.aliases[name]
                           for name in self.aliases.keys() & other.aliases.keys()))

    def defines_apart(self, other):
        """Whether a type is defined by a header of one and another header of the other."""
        return any(self.defined[name] != other.defined[name]
                   for name in self.defined.keys() & other.defined.keys())


def _fits(group, own, seen):
    """Whether a file of these names may join the batch."""
    return '*using namespace*' not in own.plain \
        and '*using namespace*' not in group['own'].plain \
        and not own.clash(group['own']) and not own.clash(group['seen']) \
        and not group['own'].clash(seen) \
        and not seen.defines_apart(group['seen']) \
        and not own.uses & group['seen'].namespaces \
        and not group['own'].uses & seen.namespaces


def deal(files, batch, names_of=None):
    """Files dealt into batches of at most `batch`, so that no file's own names meet another's,
    nor the names the other's headers declare. names_of(path) gives (own names, names of its
    headers), or only its own names. The files that clash with the most others are placed first
    (first fit), while every batch still has room: placed last, they would each open a batch of
    their own. Returns a list of lists, each in the order given, the batches in the order of
    their first file."""
    names_of = names_of or Reader()
    # As many batches as the size asks for, filled evenly, more where names clash.
    count = max(1, -(-len(files) // batch))
    batch = max(1, -(-len(files) // count))
    entries = []
    for index, path in enumerate(files):
        names = names_of(path)
        own, seen = (names if isinstance(names, tuple) else (names, set()))
        own, seen = _Names(own), _Names(seen)
        # Qualifiers the file means from elsewhere than its own headers' namespaces.
        own.uses -= seen.namespaces
        entries.append({'index': index, 'path': path, 'own': own, 'seen': seen})
    for entry in entries:
        entry['clashes'] = sum(1 for other in entries if other is not entry
                               and not _fits(other, entry['own'], entry['seen']))
    batches = []
    for entry in sorted(entries, key=lambda e: (-e['clashes'], e['index'])):
        for group in batches:
            if len(group['files']) < batch and _fits(group, entry['own'], entry['seen']):
                break
        else:
            group = {'files': [], 'own': _Names(), 'seen': _Names()}
            batches.append(group)
        group['files'].append(entry)
        group['own'].add(entry['own'])
        group['seen'].add(entry['seen'])
    ordered = sorted((sorted(group['files'], key=lambda e: e['index']) for group in batches),
                     key=lambda group: group[0]['index'])
    return [[entry['path'] for entry in group] for group in ordered]


def write_groups(batch, output, list_file, roots):
    reader = Reader(roots)
    lines = []
    with open(list_file, encoding='utf-8') as listing:
        for row in listing:
            row = row.rstrip('\n')
            if not row:
                continue
            row_name, source_dir, joined = row.split('\t')
            # "target@set": the files of one set of the target, batched apart from its others.
            target, _, file_set = row_name.partition('@')
            prefix = '%s_%s' % (target, file_set) if file_set else target
            files = [f for f in joined.split(';') if f.endswith(('.cpp', '.cc', '.cxx'))]
            files = [f if os.path.isabs(f) else os.path.join(source_dir, f) for f in files]
            for index, group in enumerate(deal(files, batch, reader)):
                if len(group) < 2:
                    continue  # a batch of one file is that file compiled alone
                quoted = ' '.join('"%s"' % f for f in group)
                lines.append('set_source_files_properties(%s TARGET_DIRECTORY %s PROPERTIES '
                             'UNITY_GROUP "%s_%d")' % (quoted, target, prefix, index))
    write_if_changed(output, '# Made by cmake/unity.py groups: the unity batches of each '
                     'target.\n' + '\n'.join(lines) + '\n')
    return 0


def write_if_changed(output, text):
    """Writes text to output unless it already holds it: an unchanged file keeps its time, so
    what depends on it is not made again."""
    try:
        with open(output, encoding='utf-8') as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(output, 'w', encoding='utf-8') as out:
        out.write(text)


# ---------------------------------------------------------------------------------------------
# Compiling a batch, and falling back to smaller batches when it does not compile as one.

def _option_value(args, flag):
    for i, arg in enumerate(args[:-1]):
        if arg == flag:
            return i + 1
    return None


def _batch_sources(unity_source):
    sources = []
    with open(unity_source, encoding='utf-8') as text:
        for line in text:
            match = re.match(r'\s*#\s*include\s+"(.*)"', line)
            if match:
                sources.append(match.group(1))
    return sources


def _depfile_inputs(path):
    try:
        with open(path, encoding='utf-8') as depfile:
            text = depfile.read().replace('\\\n', ' ')
    except OSError:
        return []
    inputs = []
    for rule in text.split('\n'):
        if ':' not in rule:
            continue
        rest = rule.split(':', 1)[1]
        inputs.extend(p.replace('\\ ', ' ') for p in re.findall(r'(?:\\ |[^\s])+', rest))
    return inputs


def _escape_dep(path):
    return path.replace(' ', '\\ ')


class BatchCompiler:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.counter = 0
        self.objects = []
        self.inputs = []
        self.failed_output = []

    def _compile(self, sources):
        """Compiles sources as one translation unit into an object of the work folder; returns
        (ok, output)."""
        self.counter += 1
        stem = os.path.join(self.work, 'part%d' % self.counter)
        if len(sources) == 1:
            source = sources[0]
        else:
            source = stem + '.cxx'
            with open(source, 'w', encoding='utf-8') as unity:
                for path in sources:
                    unity.write('#include "%s"\n' % path)
        args = list(self.args)
        args[self.source_at] = source
        args[self.object_at] = stem + '.o'
        if self.depfile_at is not None:
            args[self.depfile_at] = stem + '.d'
        if self.target_at is not None:
            args[self.target_at] = stem + '.o'
        run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output = run.stdout.decode('utf-8', errors='replace')
        if run.returncode == 0:
            self.objects.append(stem + '.o')
            self.inputs.extend(i for i in _depfile_inputs(stem + '.d')
                               if not i.startswith(self.work))
        return run.returncode == 0, output

    def build(self, sources):
        """Compiles sources in as few batches as compile; False when a single file fails."""
        ok, output = self._compile(sources)
        if ok:
            return True
        if len(sources) == 1:
            self.failed_output.append(output)
            return False
        # The files the errors point at (in them, or in a header they include) are compiled
        # apart from the others; without such files, the batch is halved.
        blamed = [s for s in sources
                  if re.search(re.escape(s) + r':\d+:\d+: error', output)
                  or re.search(r'(?:In file included|\s+) from ' + re.escape(s) + r':\d+', output)]
        if blamed and len(blamed) < len(sources):
            rest = [s for s in sources if s not in blamed]
            parts = [rest, blamed]
        else:
            half = len(sources) // 2
            parts = [sources[:half], sources[half:]]
        return all([self.build(part) for part in parts if part])


def compile_batch(log_file, args):
    source_at = None
    for i, arg in enumerate(args):
        if arg == '-c' and i + 1 < len(args):
            source_at = i + 1
    object_at = _option_value(args, '-o')
    if source_at is None or object_at is None or \
            not re.search(r'[/\\]Unity[/\\]unity_.*\.(cxx|c)$', args[source_at]):
        os.execvp(args[0], args)
    unity_source = args[source_at]
    output_object = args[object_at]
    # First as one: the common case, with the compiler's own output and status.
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode == 0:
        sys.stdout.buffer.write(run.stdout)
        return 0
    sources = _batch_sources(unity_source)
    if len(sources) < 2:
        sys.stdout.buffer.write(run.stdout)
        return run.returncode
    first_errors = [line for line in run.stdout.decode('utf-8', errors='replace').splitlines()
                    if ': error' in line][:3]
    with tempfile.TemporaryDirectory(dir=os.path.dirname(output_object) or '.') as work:
        compiler = BatchCompiler(args, work)
        compiler.source_at = source_at
        compiler.object_at = object_at
        compiler.depfile_at = _option_value(args, '-MF')
        compiler.target_at = _option_value(args, '-MT')
        if not compiler.build(sources):
            sys.stdout.write(''.join(compiler.failed_output))
            return 1
        joined = subprocess.run(['ld', '-r', '-o', output_object] + compiler.objects,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if joined.returncode != 0:
            sys.stdout.buffer.write(joined.stdout)
            return 1
        if compiler.depfile_at is not None:
            deps = [unity_source] + sorted(set(compiler.inputs))
            with open(args[compiler.depfile_at], 'w', encoding='utf-8') as depfile:
                depfile.write('%s: %s\n' % (_escape_dep(args[compiler.target_at]
                                                        if compiler.target_at else output_object),
                                            ' \\\n  '.join(_escape_dep(d) for d in deps)))
    note = ('unity batch %s did not compile as one; its %d files were compiled in smaller '
            'batches (%d). Its first errors:\n  %s\n'
            'Give the clashing file-local names distinct names, or keep a file out of the '
            'batches with set_source_files_properties(File.cpp PROPERTIES '
            'SKIP_UNITY_BUILD_INCLUSION ON).\n'
            % (unity_source, len(sources), compiler.counter, '\n  '.join(first_errors)))
    sys.stdout.write('note: ' + note)
    try:
        with open(log_file, 'a', encoding='utf-8') as log:
            log.write(note)
    except OSError:
        pass
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == 'groups':
        return write_groups(int(argv[2]), argv[3], argv[4], argv[5:])
    if len(argv) >= 4 and argv[1] == 'compile':
        return compile_batch(argv[2], argv[3:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Names that files of one target give file-local helpers (in an anonymous
namespace or `static` at namespace scope), listed where two files of the
target share one. Joined into one unit, such files would clash, or a call in
one could pick the other's overload. Also lists the macros a .cpp leaves
defined, which reach the files after it in its unit.

    tools/local_names.py <build folder>   (reads the unity lists the build wrote)
"""
import collections, os, re, sys

def strip(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); i = n if j < 0 else j + 2; out.append(' ')
        elif c == 'R' and text.startswith('"', i + 1) and (i == 0 or not (text[i-1].isalnum() or text[i-1] == '_')) or \
             (c in 'uUL8' and re.match(r'(u8|u|U|L)R"', text[i:i+4]) and (i == 0 or not (text[i-1].isalnum() or text[i-1] == '_'))):
            m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c); i += 1; continue
            end = text.find(')' + m.group(1) + '"', i + m.end())
            out.append('""'); i = end + len(m.group(1)) + 2
        elif c == '"' or (c == "'" and not (i > 0 and text[i-1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append('""'); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out)

KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignof', 'static_assert',
            'operator', 'noexcept', 'requires', 'template', 'const', 'constexpr', 'explicit', 'Q_DECLARE_METATYPE',
            'TEST', 'TEST_F', 'TEST_P', 'INSTANTIATE_TEST_SUITE_P', 'Q_DECLARE_FLAGS', 'Q_DECLARE_OPERATORS_FOR_FLAGS'}

def declared_name(decl):
    decl = re.sub(r'\s+', ' ', decl).strip()
    if not decl or decl.startswith('#'):
        return None
    decl = re.sub(r'^template ?<.*?> ?', '', decl)
    m = re.match(r'(?:static )?(?:(?:class|struct|enum class|enum|union) )([A-Za-z_]\w*)', decl)
    if m:
        return ('type', m.group(1))
    m = re.match(r'using ([A-Za-z_]\w*) ?=', decl)
    if m:
        return ('type', m.group(1))
    if decl.startswith('using ') or decl.startswith('namespace') or decl.startswith('extern "'):
        return None
    # a function: the name before the first parenthesis at depth 0 (not after '=')
    head = decl.split('=')[0]
    m = re.search(r'([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*) ?\(', head)
    if m and m.group(1).split('::')[-1] not in KEYWORDS and '::' not in m.group(1):
        return ('function', m.group(1))
    m = re.search(r'([A-Za-z_]\w*) ?(?:\[[^\]]*\] ?)*(?:=|\{|$)', decl)
    if m and m.group(1) not in KEYWORDS:
        return ('variable', m.group(1))
    return None

def scan(path):
    raw = open(path, encoding='utf-8', errors='replace').read()
    text = strip(raw)
    macros, usings = [], []
    lines = []
    for line in text.split('\n'):
        s = line.strip()
        m = re.match(r'#\s*define\s+(\w+)', s)
        if m: macros.append(m.group(1))
        m = re.match(r'#\s*undef\s+(\w+)', s)
        if m and m.group(1) in macros: macros.remove(m.group(1))
        lines.append('' if s.startswith('#') else line)
    text = '\n'.join(lines)
    names = []  # (kind, name)
    stack = []  # 'anon', 'ns', 'other'
    decl = ''
    i, n = 0, len(text)
    def at_ns():
        return all(s in ('anon', 'ns') for s in stack)
    while i < n:
        c = text[i]
        if c == '{':
            if at_ns():
                d = decl.strip()
                if re.fullmatch(r'(inline )?namespace', d):
                    stack.append('anon'); decl = ''; i += 1; continue
                if re.fullmatch(r'(inline )?namespace [\w:]+', d):
                    stack.append('ns'); decl = ''; i += 1; continue
                if d.startswith('extern "'):
                    stack.append('ns'); decl = ''; i += 1; continue
                local = 'anon' in stack or re.match(r'(template ?<.*?> ?)?static\b', re.sub(r'\s+', ' ', d))
                if local:
                    r = declared_name(d)
                    if r: names.append(r)
                # skip the braced body (function body, class body or initialiser)
                depth, j = 1, i + 1
                while j < n and depth:
                    if text[j] == '{': depth += 1
                    elif text[j] == '}': depth -= 1
                    j += 1
                i = j
                # a class or an initialiser ends with ';' later; a function body does not
                decl = ''
                if re.search(r'=\s*$', d) or re.search(r'\b(class|struct|enum|union)\b', d):
                    decl = '__skip__'
                continue
            else:
                stack.append('other')
        elif c == '}':
            if stack: stack.pop()
            decl = ''
        elif c == ';':
            if at_ns():
                d = decl.strip()
                if d != '__skip__':
                    m = re.match(r'using namespace ([\w:]+)', re.sub(r'\s+', ' ', d))
                    if m: usings.append(m.group(1))
                    local = 'anon' in stack or re.match(r'(template ?<.*?> ?)?static\b', re.sub(r'\s+', ' ', d))
                    if local:
                        r = declared_name(d)
                        if r: names.append(r)
            decl = ''
        else:
            if at_ns():
                if decl != '__skip__':
                    decl += c
                elif not c.isspace():
                    decl = c
        i += 1
    return names, macros, usings

def main():
    build = sys.argv[1]
    root = os.path.dirname(os.path.abspath(__file__)) + '/..'
    lists = []
    for dirpath, _, files in os.walk(build):
        for f in files:
            if f.endswith('.unity_sources'):
                lists.append(os.path.join(dirpath, f))
    status = 0
    for lst in sorted(lists):
        target = os.path.basename(lst)[:-len('.unity_sources')]
        units = [l.split() for l in open(lst).read().splitlines() if l.strip()]
        owners = collections.defaultdict(set)
        called = {}
        for unit in units:
            for src in unit:
                names, macros, usings = scan(os.path.join(root, src))
                for kind, name in names:
                    owners[(kind, name)].add(src)
                for m in macros:
                    print(f'{target}: {src} defines macro {m}')
        for (kind, name), files in sorted(owners.items()):
            # The test library's printer: each file's overload takes that
            # file's own type, so no call can pick another's.
            if name == 'PrintTo':
                continue
            if len(files) > 1:
                status = 1
                print(f'{target}: {kind} {name}: ' + ' '.join(sorted(files)))
    sys.exit(status)

if __name__ == '__main__':
    main()

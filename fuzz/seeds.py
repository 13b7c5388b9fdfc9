#!/usr/bin/python3
"""Writes the seed corpus of each fuzz target from the project's own unit-test
tables: fuzz/seeds.py TESTS_DIR OUT_DIR (one folder per target under OUT_DIR).
The input layouts are described at the top of each fuzz/*_fuzz.cpp."""
import json
import pathlib
import re
import sys

LIT = re.compile(r'"((?:[^"\\]|\\.)*)"')
SIMPLE = {'n': b'\n', 't': b'\t', 'r': b'\r', '0': b'\0', '\\': b'\\', '"': b'"', "'": b"'"}


def unescape(s):
    out, i = bytearray(), 0
    while i < len(s):
        if s[i] != '\\':
            out += s[i].encode()
            i += 1
            continue
        c = s[i + 1]
        if c == 'x':
            j = i + 2
            while j < len(s) and s[j] in '0123456789abcdefABCDEF':
                j += 1
            out.append(int(s[i + 2:j], 16) & 0xFF)
            i = j
        elif c == 'u':
            out += chr(int(s[i + 2:i + 6], 16)).encode()
            i += 6
        else:
            out += SIMPLE.get(c, c.encode())
            i += 2
    return bytes(out)


def literals(text):
    # Adjacent literals ("a" "b") are one string in C++.
    joined = re.sub(r'"\s*\n?\s*"', '', text)
    return [unescape(m) for m in LIT.findall(joined)]


def rows(text):
    """The string literals of each brace-enclosed table row, in order."""
    return [[unescape(x) for x in LIT.findall(m.group(1))]
            for m in re.finditer(r'\{((?:\s*"(?:[^"\\]|\\.)*"\s*,?)+)[^{}]*\}', text)]


def url_seeds(tests):
    out = []
    for row in rows((tests / 'url' / 'host_test.cpp').read_text(encoding='utf-8')):
        out += [row[0], row[0] + b'\0https://www.sanvir.com/a/b?c#d']
    return out


def resolve_seeds(tests):
    out = []
    for lit in literals((tests / 'assets' / 'resolve_test.cpp').read_text(encoding='utf-8')):
        if lit.startswith((b'sanvr:', b'http')):
            out.append(lit)
        elif len(lit) < 200:
            out += [b'sanvr://localhost' + (lit if lit.startswith(b'/') else b'/' + lit),
                    b'http://sanvr.localhost/' + lit.lstrip(b'/')]
    return out


def glob_seeds(tests):
    text = (tests / 'opener' / 'glob_test.cpp').read_text(encoding='utf-8')
    out = [r[0] + b'\0' + r[1] for r in rows(text) if len(r) >= 2]
    out += [b'*a*a*a*a*a*a*a*a*a*a*b\0' + b'a' * 200, b'[!]]?*[a-\xc3\xa9]\0]x\xc3\xa9']
    return out


def z85_seeds(tests):
    text = ''.join((tests / name).read_text(encoding='utf-8')
                   for name in ('bridge/invoke_key_test.cpp', 'support/semantic_version_test.cpp',
                                'product/identity_test.cpp', 'app/app_context_test.cpp', 'app/startup_test.cpp'))
    return [l for l in literals(text) if 0 < len(l) <= 40] + [bytes(range(16))]


def download_seeds(tests):
    text = (tests / 'window' / 'download_names_test.cpp').read_text(encoding='utf-8')
    return [l + b'\0\x03' for l in literals(text)] + [b'a' * 300 + b'.pdf\0\x02']


def command_seeds(tests):
    text = ''.join((tests / 'opener' / name).read_text(encoding='utf-8')
                   for name in ('page_commands_test.cpp', 'url_scope_test.cpp', 'opener_extension_test.cpp'))
    urls = {l for l in literals(text) if b':' in l and len(l) < 120} | {b'https://other.example/x'}
    scope_allow = json.dumps([{"url": "https://*"}, {"url": "mailto:*", "app": True},
                              {"url": "tel:[0-9]*", "app": "dialer"}]).encode()
    scope_deny = json.dumps([{"url": "https://evil.*"}]).encode()
    out = []
    for u in sorted(urls):
        try:
            s = json.dumps(u.decode('utf-8'))
        except UnicodeDecodeError:
            continue
        out += [b'\x00\0{"url":' + s.encode() + b'}',
                b'\x01\0{"url":' + s.encode() + b',"with":"dialer"}\0' + scope_allow + b'\0' + scope_deny,
                b'\x04\0{"url":' + s.encode() + b',"with":null}']
    out += [b'\x02\0{"paths":["/etc/passwd","/usr/bin/env"]}', b'\x02\0{"paths":[]}', b'\x06\0{"paths":[1]}',
            b'\x03\0{"path":"/etc","with":"xterm"}', b'\x00\0{"url":3}', b'\x00\0[]']
    return out


def bridge_seeds(tests):
    text = (tests / 'bridge' / 'permissions_test.cpp').read_text(encoding='utf-8')
    lits = literals(text)
    commands = sorted({l for l in lits if re.fullmatch(rb'[a-z_]*\.[a-z_]*', l)} | {b'bridge.fetch_payload'})
    pages = sorted({l for l in lits if b'://' in l})
    out = []
    for i, c in enumerate(commands):
        page = pages[i % len(pages)] if pages else b'sanvr://localhost/'
        for flags, pg in ((1, b'sanvr://localhost/'), (1, page), (0, b'sanvr://localhost/'), (3, page), (9, page)):
            args = b'{"url":"https://other.example/"}' if b'open_url' in c else b'{"id":7}'
            out.append(bytes([flags]) + b'\0' + c + b'\0' + args + b'\0' + pg + b'\0' + b'main2\0' + b'k' * 20)
    return out


def wire_seeds(tests):
    out = []
    for i, seed in enumerate(bridge_seeds(tests)):
        flags, parts = seed[0], seed[2:].split(b'\0')
        command, args, page = parts[0], parts[1], parts[2]
        body = b'{"id":' + str(i).encode() + b',"command":"' + command + b'","args":' + args + b'}'
        wire_flags = (4 if flags & 1 else 0) | (8 if i % 3 == 0 else 0) | (32 if i % 17 == 0 else 0)
        out.append(bytes([wire_flags]) + b'\0' + body + b'\0' + page + b'\0' + page + b'\0main')
    out += [b'\x04\0{"id":"x","command":"app.version"}\0sanvr://localhost/\0\0main',
            b'\x01\0 {"id":1,"command":"app.version"}\0sanvr://localhost/']
    return out


TARGETS = {'url_fuzz': url_seeds, 'resolve_fuzz': resolve_seeds, 'glob_fuzz': glob_seeds,
           'z85_fuzz': z85_seeds, 'download_name_fuzz': download_seeds,
           'page_commands_fuzz': command_seeds, 'bridge_fuzz': bridge_seeds,
           'wire_fuzz': wire_seeds}


def main():
    tests, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for target, make in TARGETS.items():
        d = out / target
        d.mkdir(parents=True, exist_ok=True)
        for old in d.iterdir():
            old.unlink()
        seeds = make(tests)
        for n, data in enumerate(seeds):
            (d / f'seed{n}').write_bytes(data)
        print(f'seeds: {target}: {len(seeds)}')


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""The layer rule of the house, held against every include of the shipped sources.

The table of which folder may include which is the one in README.md ("Layout"): the indented
lines `FOLDER/ ... -> FOLDER/ ...` there. Besides that table:
- every project include is written from the repository root and names a header that is there;
- a header whose first line is `// Internal to FOLDER/.` is included only inside FOLDER/
  (and by tests/, fuzz/ and bench/, which may include everything);
- above platform/ no host header: of the host only the C++ standard library, without the
  headers that reach the host's clock, files, streams or threads (HOST_ONLY_IN_PLATFORM), and
  the database clients of journal/ and the signatures of tse/ (LIBRARIES);
- above platform/ no call of the C library's host-file or host-clock functions (HOST_CALLS);
  <cstdio> stays allowed for snprintf and the like.

Usage: layers.py [ROOT]. Prints every include against the rule and exits 1 when there is one.
"""

import pathlib
import re
import sys

HOST_ONLY_IN_PLATFORM = {
    "chrono", "ctime", "fstream", "filesystem", "iostream", "istream", "ostream", "thread",
    "csignal", "clocale", "cwchar",
}
LIBRARIES = {
    "journal": {"sqlite3.h", "libpq-fe.h", "openssl/evp.h", "poll.h"},
    "tse": {"openssl/evp.h", "openssl/ec.h", "openssl/x509.h"},
}
HOST_CALLS = [
    "fopen", "freopen", "fdopen", "tmpfile", "tmpnam", "popen", "opendir", "remove", "rename",
    "time", "clock", "clock_gettime", "gettimeofday", "localtime", "localtime_r", "gmtime",
    "gmtime_r", "mktime", "settimeofday", "tcgetattr", "tcsetattr", "initscr",
]
EVERYTHING = "everything"
INTERNAL_MARK = re.compile(r"^// Internal to ([a-z_]+)/\.")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
TABLE_LINE = re.compile(r"^    ((?:[a-z_]+/\s+)+)->\s+(.*\S)\s*$")
CALL = re.compile(r"(?<![\w.>:])(?:std::|::)?(" + "|".join(HOST_CALLS) + r")\s*\(")


def read_table(readme):
    """The README's table: folder -> set of folders it may include, or EVERYTHING."""
    text = readme.read_text(encoding="utf-8")
    section = text.split("\n## Layout", 1)[1].split("\n## ", 1)[0]
    table = {}
    for line in section.splitlines():
        match = TABLE_LINE.match(line)
        if not match:
            continue
        right = match.group(2)
        allowed = EVERYTHING if right == EVERYTHING else set(re.findall(r"([a-z_]+)/", right))
        for folder in re.findall(r"([a-z_]+)/", match.group(1)):
            table[folder] = allowed
    return table


def strip_comments_and_strings(source):
    source = re.sub(r"/\*.*?\*/", " ", source, flags=re.S)
    source = re.sub(r'R"\((.*?)\)"', '""', source, flags=re.S)
    source = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', source)
    source = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", source)
    return re.sub(r"//[^\n]*", " ", source)


def internal_owner(header):
    with header.open(encoding="utf-8", errors="replace") as f:
        match = INTERNAL_MARK.match(f.readline())
    return match.group(1) if match else None


def check(root):
    root = pathlib.Path(root)
    table = read_table(root / "README.md")
    if not table:
        return ["README.md: no include table in the Layout section"]
    faults = []
    for folder, allowed in sorted(table.items()):
        if allowed == EVERYTHING:
            continue
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            name = path.relative_to(root).as_posix()
            source = path.read_text(encoding="utf-8", errors="replace")
            for bracket, target in INCLUDE.findall(source):
                fault = judge(root, table, folder, bracket, target)
                if fault:
                    close = ">" if bracket == "<" else '"'
                    faults.append(f"{name}: #include {bracket}{target}{close}: {fault}")
            if folder != "platform":
                code = strip_comments_and_strings(source)
                for call in sorted(set(CALL.findall(code))):
                    faults.append(f"{name}: {call}() is the host's: ask platform/")
    return faults


def judge(root, table, folder, bracket, target):
    if bracket == "<":
        if folder == "platform" or target in LIBRARIES.get(folder, ()):
            return None
        if "." in target or "/" in target or target in HOST_ONLY_IN_PLATFORM:
            return "a host header: only platform/ includes it"
        return None
    other = target.split("/", 1)[0] if "/" in target else None
    if other is None or not (root / target).is_file():
        return "not a header written from the repository root"
    if other == folder:
        return None
    allowed = table[folder]
    if other not in allowed:
        return f"{folder}/ may include only {' '.join(sorted(allowed)) or 'its own'}"
    owner = internal_owner(root / target)
    if owner and owner != folder:
        return f"internal to {owner}/"
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

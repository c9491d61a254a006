#!/usr/bin/env python3
"""Fails when code outside CYolTimeZone calls the C library's time-zone
functions directly.

localtime, mktime, tzset, strftime and their kin read TZ and share the zone
tables the C library rebuilds when it changes; CYolTimeZone holds the one
lock every such call takes. A direct call elsewhere races with it, which
only a ThreadSanitizer run with the right timing shows: this check catches
it when it is written.

Usage: time_zone_calls.py ROOT [--expect N]
  Scans the C and C++ sources under ROOT (build folders and this check's
  own fixtures aside) and prints each direct call as FILE:LINE: NAME. Exits
  0 when it found none, or exactly N with --expect.
"""

import os
import re
import sys

# What CYolTimeZone wraps (localtime_r, gmtime_r, mktime, timegm, strftime,
# tzset) and the calls that reach the same state by another name: the
# non-reentrant forms, ctime (localtime inside), wcsftime, timelocal, and
# std::put_time, which formats through strftime.
NAMES = ("localtime", "localtime_r", "gmtime", "gmtime_r", "mktime", "timegm", "timelocal",
         "strftime", "strftime_l", "wcsftime", "tzset", "ctime", "ctime_r", "put_time")
# The one door, where the calls belong.
ALLOWED = {os.path.join("YolCommon", "CYolTimeZone.cpp")}
SKIPPED_FOLDERS = {".git", "fixtures"}
SOURCE = (".c", ".cc", ".cpp", ".h", ".hpp")

# A call: the name as a word of its own, not a member (x.mktime, p->mktime)
# nor another class's (Other::mktime); std:: and :: are the C library's.
CALL = re.compile(r"(?<![\w.>])(?:(?:std)?::)?(?<![\w])(" + "|".join(NAMES) + r")\s*\(")
QUALIFIED_BY_CLASS = re.compile(r"\w::$")


def strip_comments_and_literals(text):
    """The text with comments, string and character literals blanked out,
    keeping every line break so that line numbers stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def direct_calls(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments_and_literals(f.read())
    for match in CALL.finditer(text):
        before = text[max(0, match.start() - 64):match.start()]
        if QUALIFIED_BY_CLASS.search(before) and not before.endswith("std::"):
            continue
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--expect"):
        print(__doc__.strip().splitlines()[-5], file=sys.stderr)
        return 2
    root = argv[1]
    expected = int(argv[3]) if len(argv) == 4 else 0
    found = 0
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders
                               if d not in SKIPPED_FOLDERS and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith(SOURCE):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative in ALLOWED:
                continue
            for line, called in direct_calls(path):
                print(f"{relative}:{line}: {called} called outside CYolTimeZone")
                found += 1
    if found != expected:
        print(f"{found} direct time-zone calls, {expected} expected: call CYolTimeZone (or CYolTime) instead",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

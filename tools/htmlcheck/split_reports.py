#!/usr/bin/env python3
"""html-validate's JSON report of many pages, split into one report a page.

    split_reports.py REPORT.json FOLDER PAGE...

Writes FOLDER/PAGE.report for every page validated (the report names only
pages with messages; the others are valid), in the form
check_page.py reads: "status 0" (valid) or "status 1" (errors), then one
line an error, "path:line:column: error [rule] message". A report that is
not JSON writes nothing (each page is then validated alone)."""
import json
import os
import sys


def main():
    report, folder = sys.argv[1:3]
    pages = sys.argv[3:]
    try:
        with open(report, encoding="utf-8") as f:
            results = json.load(f)
    except (OSError, ValueError):
        return
    if not isinstance(results, list):
        return
    named = {os.path.basename(r.get("filePath", "")) for r in results}
    results = results + [{"filePath": p} for p in pages if os.path.basename(p) not in named]
    for result in results:
        path = result.get("filePath", "")
        errors = [m for m in result.get("messages", []) if m.get("severity") == 2]
        lines = ["status %d" % (1 if errors else 0)]
        for m in errors:
            lines.append("%s:%s:%s: error [%s] %s" % (path, m.get("line"), m.get("column"), m.get("ruleId"),
                                                     m.get("message")))
        with open(os.path.join(folder, os.path.basename(path) + ".report"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

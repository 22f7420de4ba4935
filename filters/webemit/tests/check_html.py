#!/usr/bin/env python3
"""Checks that an HTML page is well-formed: every element that is opened is
closed in order, no end tag without its start, no text outside the body
but blanks (and the head's style rules). Prints what is wrong; exit status 1 then."""
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
        "meta", "source", "track", "wbr"}


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack, self.errors, self.seen = [], [], set()

    def handle_starttag(self, tag, attrs):
        self.seen.add(tag)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.seen.add(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("end tag </%s> with %s open at line %d"
                               % (tag, self.stack, self.getpos()[0]))
        else:
            self.stack.pop()

    def handle_data(self, data):
        if data.strip() and "body" not in self.stack and "title" not in self.stack \
                and "style" not in self.stack:
            self.errors.append("text outside the body: %r" % data.strip())

    def handle_entityref(self, name):
        if name not in ("amp", "lt", "gt", "quot", "apos", "nbsp"):
            self.errors.append("unknown entity &%s;" % name)


def main():
    checker = Checker()
    with open(sys.argv[1], encoding="utf-8") as page:
        checker.feed(page.read())
    checker.close()
    if checker.stack:
        checker.errors.append("left open: %s" % checker.stack)
    for needed in ("html", "head", "title", "body"):
        if needed not in checker.seen:
            checker.errors.append("no <%s>" % needed)
    for error in checker.errors:
        print(error)
    return 1 if checker.errors else 0


if __name__ == "__main__":
    sys.exit(main())

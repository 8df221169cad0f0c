#!/usr/bin/env python3
"""Copies one of the page's own files (web/) into the site, as it is sent.

  site_file.py SOURCE DESTINATION

The page's scripts (index.html's own too) and style sheet go without their
comment lines and the indentation of each line, the style sheet without
the spaces and line ends around its braces, semicolons and commas: the explanations stay in
web/, and every visit is the lighter for them (about 2.7 KB gzipped). Only
whole lines are taken out (a line whose first characters are //, a /* ... */
block in the style sheet), never a part of a line, so no string or
expression can change; the scripts hold no text that spans lines, and the
page has no preformatted text, whose indentation would show.
"""
import re
import sys


def lighter(name, text):
    if name.endswith(".js") or name.endswith(".html"):
        lines = [line.strip() for line in text.split("\n")]
        return "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"
    if name.endswith(".css"):
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        # No space is needed beside a brace, a semicolon or a comma, nor
        # after a colon (the sheet's strings, its grid areas, hold none of
        # them, and no selector has a space after a colon).
        text = re.sub(r"\s*([{};,])\s*", r"\1", text)
        text = re.sub(r":\s+", ":", text).replace(";}", "}")
        return text.strip() + "\n"
    return text


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: site_file.py SOURCE DESTINATION")
    source, destination = sys.argv[1:]
    with open(source, encoding="utf-8") as file:
        text = file.read()
    with open(destination, "w", encoding="utf-8") as file:
        file.write(lighter(source, text))


if __name__ == "__main__":
    main()

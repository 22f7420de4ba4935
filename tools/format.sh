#!/bin/sh
# Lays out the C++ sources as .clang-format says.
#   tools/format.sh            reformats every tracked C++ file in place
#   tools/format.sh --check    lists the files that do not follow the layout
#                              and fails if there is one (run by the tests)
#   tools/format.sh FILE...    reformats those files
set -eu
cd "$(dirname "$0")/.."
tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "format.sh: clang-format is not installed (apt install clang-format-14)" >&2
  exit 2
fi
sources() {
  if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' '*.c'
  else
    find . -path ./build -prune -o -path './build-*' -prune -o \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print
  fi
}
if [ "${1:-}" = "--check" ]; then
  bad=$(sources | xargs -n 40 "$tool" --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  if [ -n "$bad" ]; then
    echo "These files do not follow .clang-format (tools/format.sh FILE... lays them out):"
    echo "$bad"
    exit 1
  fi
  exit 0
fi
if [ $# -gt 0 ]; then
  # Only C++ sources: clang-format would lay out any other file it is given
  # (a CMakeLists.txt or a Markdown note) as if it were C++.
  for file in "$@"; do
    case $file in
      *.cpp | *.h | *.hpp | *.cc | *.c) "$tool" -i "$file" ;;
      *) echo "format.sh: $file is not a C++ source; left as it is" >&2 ;;
    esac
  done
else
  sources | xargs -n 40 "$tool" -i
fi

#!/usr/bin/env bash
# Sets up a Debian 12 machine for lumenwrite, builds it, and either starts
# the main job or runs every test.
#   ./build.sh run    install what is missing, build everything, start the editor
#   ./build.sh test   install what is missing, build everything, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config lld ccache clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libunwind-dev libsqlite3-dev
  qt6-base-dev dbus python3-dbus fonts-liberation fonts-lmodern fonts-stix adwaita-icon-theme
  nodejs libgiac-dev bison re2c python3
  libpoppler-qt6-dev ghostscript libmagick++-dev
  nodejs
  texlive-latex-base texlive-latex-recommended texlive-latex-extra texlive-binaries
  texlive-science texlive-publishers texlive-humanities texlive-bibtex-extra poppler-utils lmodern
  wamerican wbritish wfrench wngerman libhunspell-dev hunspell-en-us
  xdg-utils shared-mime-info libcurl4-openssl-dev
  unrtf libreoffice-writer-nogui libreoffice-math-nogui python3-olefile
  xvfb xdotool imagemagick x11-utils python3-numpy libx11-dev libxtst-dev libxcb1-dev
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The MathML converter of mathprep runs MathJax in Node.js: the pinned
# package goes beside the converter script in the build (npm ci from the
# committed lock file). Node's own npm is used when it has one; Debian's npm
# package otherwise.
install_mathjax() {
  if ! command -v npm >/dev/null 2>&1; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
  fi
  (cd build/bin/mlbridge-js && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "warning: MathJax could not be installed; mathprep keeps formulas as TeX and its converter tests skip" >&2
  # The HTML validator of tools/export-check.sh webemit, the same way.
  (cd build/bin/htmlcheck && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "warning: html-validate could not be installed; the HTML export check cannot run" >&2
}

# Arguments: more cmake options (the test build sets LW_CI: warnings are errors and
# the debug information is line tables only; a later "run" keeps what the
# folder was configured with).
build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  install_mathjax
  cmake --build build -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "lumenwrite is built (build/bin/lumenwrite), but there is no display to show it on:" >&2
      echo "DISPLAY and WAYLAND_DISPLAY are not set. Run it in a graphical session, or set" >&2
      echo "QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen) to start it without a screen." >&2
      exit 3
    fi
    exec build/bin/lumenwrite "${@:2}"
    ;;
  test)
    install_missing
    build -DLW_CI=ON
    status=0
    # The MathML converter servers the tests start end a minute after the
    # last test instead of five.
    export LW_MLBRIDGE_IDLE=60
    (cd build && ctest --output-on-failure -j"$(nproc)") || status=1
    # The quick sanitizer stage: the filters and the metafile library with
    # their tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a
    # small build of their own (build-sanitize), so that a memory error,
    # undefined behaviour or leak there fails the tests.
    tools/sanitize/quick.sh build-sanitize || status=1
    exit $status
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

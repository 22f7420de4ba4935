#!/usr/bin/env bash
# mathprep-check.sh FOLDER
#
# Runs mathprep over every LaTeX document under FOLDER (every .tex file that
# holds \begin{document}) and compares, per document, the formulas of the
# source with what came out: MathML elements plus formulas kept as TeX.
# Formulas are counted outside comments, verbatim text (\verb, the
# verbatim environments and the environments defined around \verbatim by
# the document or by its packages beside it) and definition bodies (\def,
# \newcommand ...): $...$, $$...$$, \(...\), \[...\], the display
# environments, \ensuremath in text and the formulas of the document's own
# commands where they are used in text.
#
# One line per document: "ok" or "DIFF", the source count, the output
# counts and the file. Exit status 1 when any document differs, 2 on a
# usage error or when mathprep is not found.
#
# mathprep is taken from $MATHPREP, else from build/bin beside this script;
# it runs with -i set to its own folder (where zkslatex.tex is) and with
# -cutf8 for documents that are valid UTF-8 with bytes above 127.
set -u
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
mathprep="${MATHPREP:-$here/../build/bin/mathprep}"
if [ ! -x "$mathprep" ]; then
  echo "$0: mathprep not found at $mathprep (build it, or set MATHPREP)" >&2
  exit 2
fi
# mathprep runs in a folder of its own: a path relative to where the script
# was started is made absolute first.
bindir="$(cd "$(dirname "$mathprep")" && pwd)"
mathprep="$bindir/$(basename "$mathprep")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# count.pl MODE FILE: MODE "source" prints the number of TeX formulas;
# MODE "output" prints the MathML elements and the TeX formulas left beside
# them.
cat >"$work/count.pl" <<'PERL'
use strict; use warnings;
my ($mode, $file, $folder) = @ARGV;
open(my $fh, '<:raw', $file) or die "$file: $!";
local $/; my $t = <$fh>; close $fh;
my $mathml = 0;
if ($mode eq 'output') { $mathml = () = $t =~ /<mml:math[\s>]/g; $t =~ s/<mml:math[\s>].*?<\/mml:math>//gs; }
my $br; $br = qr/\{(?:[^{}\\]++|\\.|(??{$br}))*\}/s;
# Environments whose begin code is LaTeX's \verbatim (or \Verbatim) are
# verbatim too: their text runs to their own \end. So are those of the
# document's own packages, the .sty files beside it (mathprep finds them
# there as LaTeX does). The \verbatim must be the begin code's own, not in
# a group of it (an environment that redefines another one).
# A % ends a line of the definition as often as a blank does.
my $gap = qr/(?:\s|%[^\n]*\n)*/;
sub verbenvs {
  my ($d) = @_;
  my @names;
  while ($d =~ /\\(?:re)?newenvironment\*?$gap\{([^}]*)\}$gap(?:\[\d\])?$gap(?:\[[^\]]*\])?$gap($br)/gs) {
    my ($name, $begin) = ($1, substr($2, 1, -1));
    $begin =~ s/%[^\n]*//g;
    $begin =~ s/$br//g;
    push @names, quotemeta($name) if $begin =~ /\\[vV]erbatim(?![A-Za-z@])/;
  }
  return @names;
}
my @ownverb;
if (defined $folder) {
  while ($t =~ /\\(?:usepackage|RequirePackage)\s*(?:\[[^\]]*\])?\s*\{([^}]*)\}/g) {
    for my $p (split /\s*,\s*/, $1) {
      $p =~ s/^\s+|\s+$//g;
      next if $p eq '' || $p =~ m{/} || !open(my $ph, '<:raw', "$folder/$p.sty");
      local $/; push @ownverb, verbenvs(scalar <$ph>); close $ph;
    }
  }
}
# The document's own definitions count where they are not themselves shown
# as verbatim text (a manual's example of such a definition defines nothing).
{
  my $pre = join '|', 'verbatim\*?', 'Verbatim', 'lstlisting', 'comment', @ownverb;
  (my $read = $t) =~ s/\\begin\s*\{($pre)\}.*?\\end\{\1\}//gs;
  push @ownverb, verbenvs($read);
}
my $verb = join '|', 'verbatim\*?', 'Verbatim', 'lstlisting', 'comment', @ownverb;
$verb = qr/$verb/;
# Verbatim text and comments go; an escaped character (\\, \$, \%) becomes
# a blank pair. The classes of LaTeX's own guides and of the amsmath guide
# make |...| verbatim too (the output has it as \verb|...|).
my $short = $mode eq 'source' && $t =~ /\\documentclass\s*(?:\[[^\]]*\])?\s*\{(?:ltxguide|ltxdoc|amsldoc)\}/ ? qr/\|[^|\n]*\|/ : qr/(?!)/;
$t =~ s/(\\begin\s*\{($verb)\}.*?\\end\{\2\})|(\\verb\*? ?([^a-zA-Z\s*]).*?\4)|(\\[\\%\$])|(%[^\n]*)|$short/defined $5 ? '  ' : ''/gse;
# A formula's delimiter alone in braces is a name shown ("\cmd{\[}"), no
# formula.
$t =~ s/\{\s*\\[\[\]()]\s*\}/  /g;
# Text TeX never reads.
$t =~ s/\\iffalse\b.*?\\fi\b//gs;
# Definition bodies are not formulas of the document; but a command of the
# document's own whose body holds formulas shows them wherever it is used
# in text (\newcommand{\spx}[1]{$#1$}, \ensuremath in a body): each use
# there is as many formulas as its body holds. A use inside a formula is
# part of that formula. The output has the uses written out, so both
# sides count what the reader sees.
my $env = qr/equation\*?|align\*?|gather\*?|multline\*?|flalign\*?|alignat\*?|eqnarray\*?|displaymath|math/;
# formulas(TEXT): the number of formulas in TEXT and TEXT without them.
sub formulas {
  my ($s) = @_;
  my ($n, $rest, $from) = (0, '', 0);
  while ($s =~ /\G.*?(\\begin\s*\{($env)\}|\$\$|\$|\\\[|\\\()/gs) {
    $n++;
    my ($open, $name, $at) = ($1, $2, $-[1]);
    $rest .= substr($s, $from, $at - $from) . ' ';
    # An inline formula ends at the first $ outside braces ($ inside
    # \mbox{...} belongs to a formula inside it).
    my $close = defined $name ? qr/.*?\\end\s*\{\Q$name\E\}/s : $open eq '$$' ? qr/.*?\$\$/s
      : $open eq '$' ? qr/(?:[^\$\{\\]++|\\.|$br)*?\$/s : $open eq '\\[' ? qr/.*?\\\]/s : qr/.*?\\\)/s;
    unless ($s =~ /\G$close/g) { $from = length $s; last; }
    $from = pos($s);
  }
  $rest .= substr($s, $from) if $from < length $s;
  # \ensuremath in text is a formula too.
  $n += () = $rest =~ /\\ensuremath(?![A-Za-z@])/g;
  return ($n, $rest);
}
# One pass in document order: each definition leaves a mark, so that a use
# counts with the definition in force where it stands (a later
# \renewcommand changes what the uses after it show). A body counts the
# formulas of the commands it uses too. \NewDocumentCommand and its kin
# count with mandatory arguments only: mathprep leaves the others as
# written, formulas and all.
my (%shows, @marks);
sub shown {
  my ($body) = @_;
  my ($n, $rest) = formulas($body);
  while ($rest =~ /(\\[A-Za-z@]+)/g) { $n += $shows{$1} // 0; }
  return $n;
}
# A command that takes arguments shows nothing where it has none (a
# manual's "\cmd{\mymacro}" names it).
sub mark {
  my ($name, $params, $body) = @_;
  $shows{$name} = shown(substr($body, 1, -1));
  push @marks, [$name, $shows{$name}, $params =~ /[1-9#m]/ ? 1 : 0];
  "\x01$#marks\x01"
}
$t =~ s/(?|\\(?:renew|provide|new)command\*?\s*\{?\s*(\\[A-Za-z@]+)\s*\}?\s*((?:\[\d\])?)\s*(?:\[[^\]]*\])?\s*($br)
         |\\[gex]?def\s*(\\[A-Za-z@]+)([^{]*)($br)
         |\\(?:New|Renew|Provide|Declare)DocumentCommand\s*\{?\s*(\\[A-Za-z@]+)\s*\}?\s*\{\s*((?:m\s*)*)\}\s*($br))/mark($1, $2, $3)/gsex;
$t =~ s/\\(?:re)?newenvironment\*?\s*\{[^}]*\}\s*(?:\[\d\])?\s*(?:\[[^\]]*\])?\s*$br\s*$br//gs;
# A column type's $ (>{$}c<{$}) only opens and closes its cells' formulas.
$t =~ s/\\newcolumntype\s*$br\s*(?:\[\d\])?\s*$br//gs;
my ($n, $text) = formulas($t);
my %live;
my %takes;
# \let\a\b names two commands and runs neither.
$text =~ s/\\let\s*\\[A-Za-z@]+\s*=?\s*\\[A-Za-z@]+//g;
while ($text =~ /\x01(\d+)\x01|(\\[A-Za-z@]+)(\s*\})?/g) {
  if (defined $1) { $live{$marks[$1][0]} = $marks[$1][1]; $takes{$marks[$1][0]} = $marks[$1][2]; }
  elsif (!(defined $3 && $takes{$2})) { $n += $live{$2} // 0; }
}
print $mode eq 'output' ? "$mathml $n\n" : "$n\n";
PERL

status=0
while IFS= read -r -d '' src; do
  grep -q '\\begin[[:space:]]*{document}' "$src" || continue
  dir="$work/run"; rm -rf "$dir"; mkdir -p "$dir"
  cp "$src" "$dir/doc.tex"
  # The document's own packages go with it (files it \input's do not: the
  # source's count is of the one file).
  srcdir="$(dirname "$src")"
  find "$srcdir" -maxdepth 1 -name '*.sty' -exec cp {} "$dir/" \;
  enc=-clatin1
  if LC_ALL=C grep -q '[^ -~[:space:]]' "$src" && iconv -f UTF-8 -t UTF-8 "$src" >/dev/null 2>&1; then enc=-cutf8; fi
  (cd "$dir" && "$mathprep" "-i$bindir/" "$enc" doc.tex doc.out >/dev/null 2>&1)
  source=$(perl "$work/count.pl" source "$src" "$srcdir")
  if [ ! -f "$dir/doc.out" ]; then
    printf 'DIFF  source %5d  no output  %s\n' "$source" "$src"
    status=1
    continue
  fi
  read -r mathml kept < <(perl "$work/count.pl" output "$dir/doc.out")
  verdict=ok
  if [ "$source" -ne $((mathml + kept)) ]; then verdict=DIFF; status=1; fi
  printf '%-4s  source %5d  mathml %5d  kept %4d  %s\n' "$verdict" "$source" "$mathml" "$kept" "$src"
done < <(find "$1" -name '*.tex' -print0 | sort -z)
exit $status

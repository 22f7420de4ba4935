// Grammar of the export filters' command tables. An entry: the name, an
// optional "*", its parameters, one mode word, optional "symbol" and
// "fragile", one to three quoted translations separated by ",", optional
// flag words.
%require "3.8"
%define api.pure full
%define api.prefix {ltxcmd}
%define api.token.prefix {TK_}
%define lr.default-reduction accepting
%define api.value.type {std::string_view}
%define parse.error simple
// A "," after the first translation could start the second or (with an
// empty second) the third; shifting makes it the second, as it must be.
%expect 1
%param {writerframe::table::Lexer& lexer}
%parse-param {writerframe::table::Builder& b}

%code requires {
#include <string_view>
#include "CommandTableBuild.h"
}
%code {
static int ltxcmdlex(std::string_view* value, writerframe::table::Lexer& lexer)
{
    return writerframe::table::NextToken(lexer, *value);
}
static void ltxcmderror(writerframe::table::Lexer&, writerframe::table::Builder&, const char*) {}
namespace K = writerframe::CommandKind;
namespace F = writerframe::CommandFlag;
}

%token CMDNAME EXCLAM DIGIT STAR COMMA WYRMAC MODELESS MATHMODE MATHOP FRAGILE TEXTMODE
%token TEXTARG MATHARG SECTIONING QUOTE PARAM MOVING_PARAM STRING_PARAM OPTPARAM
%token MOVING_OPTPARAM LOF LOT TOC REF CIT BIB LAB IND SUB BAR CHAR ESC_QUOTE AMP SYMBOL

%%
table: %empty { b.working.text.clear(); }
     | table entry ;
entry: entryStart commandName starOption parameters mode symbolOption fragileOption templates kinds
       { b.Store(); } ;
entryStart: %empty { b.NewEntry(); } ;
commandName: CMDNAME { b.record->name = std::string($1); } ;
starOption: %empty | STAR { b.record->starred = true; } ;
parameters: %empty | parameters parameter ;
parameter: PARAM { b.Parameter(false, false, false); }
         | OPTPARAM { b.Parameter(true, false, false); }
         | MOVING_PARAM { b.Parameter(false, false, true); }
         | MOVING_OPTPARAM { b.Parameter(false, false, true); }
         | STRING_PARAM { b.Parameter(false, true, true); } ;
mode: MODELESS { b.Mode(K::kModeless); }
    | MATHMODE { b.Mode(K::kMathMode); }
    | TEXTMODE { b.Mode(K::kTextMode); }
    | MATHOP { b.Mode(K::kMathOperator); }
    | SECTIONING { b.Mode(K::kSectioning); } ;
symbolOption: %empty | SYMBOL { b.record->symbol = true; } ;
fragileOption: %empty | FRAGILE { b.record->fragile = true; } ;
templates: template1 template2 template3 ;
template1: translation { b.Translation(0); } ;
template2: %empty | COMMA translation { b.Translation(1); } ;
template3: %empty | COMMA translation { b.Translation(2); } ;
translation: argMode macroOption bangBefore QUOTE templateText QUOTE bangAfter ampOption ;
argMode: TEXTARG { b.working.argumentMode = 1; }
       | MATHARG { b.working.argumentMode = 0; }
       | %empty { b.working.argumentMode = 2; } ;
macroOption: %empty { b.working.editorMacro = false; }
           | WYRMAC { b.working.editorMacro = true; } ;
bangBefore: %empty { b.working.breakBefore = false; }
          | EXCLAM { b.working.breakBefore = true; } ;
bangAfter: %empty { b.working.breakAfter = false; }
         | EXCLAM { b.working.breakAfter = true; } ;
ampOption: %empty { b.working.endsInControlWord = false; }
         | AMP { b.working.endsInControlWord = true; } ;
templateText: %empty { b.working.text.clear(); }
            | templateText CHAR { b.working.text.append($2); }
            | templateText PARAM { b.working.text.append($2); }
            | templateText ESC_QUOTE { b.working.text += '"'; } ;
kinds: %empty | kind | kinds BAR kind ;
kind: TOC { b.record->flags |= F::kTableOfContents; }
    | LOF { b.record->flags |= F::kListOfFigures; }
    | LOT { b.record->flags |= F::kListOfTables; }
    | CIT { b.record->flags |= F::kCitation; }
    | REF { b.record->flags |= F::kReference; }
    | LAB { b.record->flags |= F::kLabel; }
    | BIB { b.record->flags |= F::kBibliography; }
    | IND { b.record->flags |= F::kIndex; }
    | SUB { b.record->flags |= F::kSubdocument; } ;
%%

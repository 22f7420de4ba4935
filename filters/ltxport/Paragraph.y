// Grammar of a paragraph token: the header "<p" attributes ">", optional
// item tags, then the body in the editor's markup. Each rule tells the
// translator its production number; a few rules switch the lexer's lists.
%require "3.8"
%define api.pure full
%define api.prefix {ltxpar}
%define api.token.prefix {K_}
%define lr.default-reduction accepting
%define api.value.type {int}
%define parse.error simple
%locations
%define api.location.type {ltxport::grammar::Span}
%param {ltxport::grammar::ParseState& s}
// Optional parts are read greedily: a "[" after a section header or a
// command with an optional argument opens that argument, \limits and
// scripts after an operator belong to it (the shifts Bison prefers). A
// "]" inside a bracketed text closes it rather than being its text.
%expect 19

%code requires {
#include "ParagraphGrammar.h"
#define YYLLOC_DEFAULT(cur, rhs, n)                                           \
    do {                                                                      \
        if (n) { (cur).begin = YYRHSLOC(rhs, 1).begin;                        \
                 (cur).end = YYRHSLOC(rhs, n).end; }                          \
        else { (cur).begin = (cur).end = YYRHSLOC(rhs, 0).end; }              \
    } while (0)
}
%code {
static int ltxparlex(int* value, ltxport::grammar::Span* span, ltxport::grammar::ParseState& s,
                     int runs)
{
    *value = -1;  // terminals carry their text only
    return s.NextToken(*span, runs);
}
namespace {
int LetterRuns(int state);
}
// The lexer is told which runs of letters the parser's state takes as one
// LETTER token (the call sits in ltxparparse, where yystate is known).
#define ltxparlex(value, span, s) (ltxparlex)(value, span, s, LetterRuns(yystate))
static void ltxparerror(ltxport::grammar::Span*, ltxport::grammar::ParseState&, const char*) {}
// Every reduction hands the translator its right-hand side: the values of
// the symbols (fragment numbers, -1 for terminals) and their text spans.
#define R(n) (yyval = s.Reduced(n, yyloc, yychar, yyvsp + 1 - yylen, yylsp + 1 - yylen, yylen))
}

// The tokens and their numbers: the paragraph lexer's table (writerframe's
// ParagraphTokens.def), written here by the build.
%paragraph-tokens

%precedence RBRACKET RBRACK
%precedence CLOSE_BRACKET

%start paragraph
%%
paragraph: header body { R(1); }
  | sectionHeader LBRACK bracketText RBRACK body { R(2); }
  | sectionHeader body { R(3); }
  | sectionHeader LBRACKET bracketText RBRACKET body { R(4); } ;
header: elementName attributes THEEND itemTag { R(5); } ;
paraHeader: elementName attributes THEEND itemTag { R(6); } ;
sectionHeader: elementName attributes THEEND_SEC itemTag { R(7); } ;
elementName: IDENT { R(8); } ;
attributes: %empty { R(9); } | attributes attribute { R(10); } ;
attribute: IDENT EQUALS ATTRIBSTR { R(11); } ;
itemTag: %empty { R(12); } | QIT LBRACE itemTagList RBRACE { R(13); } ;
itemTagList: %empty { R(14); } | itemTagList itemTagEntry { R(15); } ;
itemTagEntry: QES arg { R(16); } | QLI arg { R(17); } | QLN { R(18); } | QLS arg { R(19); }
  | QBI arg arg { R(20); } ;
body: %empty { R(21); } | body item { R(22); } | body LETTER { R(23); } ;
groupBody: %empty { R(24); } | groupBody item { R(25); } | groupBody LETTER { R(26); } ;
item: otherChar { R(27); } | SPACE { R(28); } | UNKNOWNCS { R(29); } | UNKNOWNCC { R(30); }
  | LBRACE groupBody RBRACE { R(31); } | DOLLAR { R(32); }
  | equationStart EQN equationKind arg rawArg subequationSetting LBRACE equationRows RBRACE
    equationEnd { R(33); }
  | matrixStart MATRIX optArg gridLayout matrixCells matrixEnd { R(38); }
  | tableStart TABLE gridLayout tableCells tableEnd { R(39); }
  | frameStart FRAME arg arg arg arg frameCaptions frameLabels arg LBRACE SPECIAL specialStart
    LBRACE specialEntries RBRACE RBRACE frameEnd { R(40); }
  | frameStart FRAME arg arg arg arg frameCaptions frameLabels arg LBRACE paraListStart
    paraList paraListEnd RBRACE frameEnd { R(41); }
  | frameStart FRAME arg arg arg arg frameCaptions frameLabels arg LBRACE RBRACE frameEnd
    { R(42); }
  | QTv verbatimCount LBRACE verbatimChars RBRACE { R(60); }
  | QTvs verbatimCount LBRACE verbatimChars RBRACE { R(312); }
  | LBRACKET { R(61); } | RBRACKET { R(62); } | LIMITS { R(74); } | NOLIMITS { R(75); }
  | HLINE { R(76); } | CLINE { R(77); }
  | linkStart HYPERREF linkArg linkArg linkArg arg linkEnd { R(78); }
  | linkStart HREF linkArg linkArg arg linkEnd { R(79); }
  | linkStart HREFTOLABEL linkArg arg linkEnd { R(80); }
  | linkStart HYPERLINK linkArg arg linkEnd { R(81); }
  | linkStart HYPERTARGET linkArg arg linkEnd { R(82); }
  | linkStart HYPERDEF linkArg linkArg arg linkEnd { R(83); }
  | linkStart ZKSHYPERREF arg arg arg linkArg linkArg linkEnd { R(84); }
  | WYRDATA { R(85); } | COMMENT { R(86); } | LITERAL { R(87); }
  | CARET arg { R(88); } | UNDERSCORE arg { R(89); } | AMP { R(90); }
  | ROOT arg spaces OF arg { R(91); }
  | Sp LBRACE stackedCells RBRACE { R(92); } | Sb LBRACE stackedCells RBRACE { R(93); }
  | ESC_LBRACE { R(94); } | ESC_RBRACE { R(95); }
  | footnoteStart FOOTNOTE optArg arg arg { R(96); }
  | MARGINPAR optArg arg { R(98); }
  | QTO arg nestedStart LBRACE nestedText nestedEnd RBRACE { R(99); }
  | QBIBTEX arg arg { R(100); } | LBRACK { R(101); } | RBRACK { R(102); }
  | SETSIZE singleToken arg { R(103); } | SYMBOL arg { R(104); }
  | NEWTHEOREM rawArg optArg rawArg { R(105); }
  | QTagDef rawArg optArg arg rawArg { R(106); }
  | LEFT delimiter groupBody RIGHT delimiter { R(107); }
  | operator limitsOption scripts { R(108); }
  | command0 { R(117); } | command1 arg { R(118); } | commandOpt optArg { R(119); }
  | commandOpt1 optArg arg { R(120); } | command2 arg arg { R(121); }
  | command1Raw arg rawArg { R(122); } | command3 arg arg arg { R(123); }
  | commandOpt2 optArg arg arg { R(124); } | command4 arg arg arg arg { R(125); }
  | command5 arg arg arg arg arg { R(126); } | command6 arg arg arg arg arg arg { R(127); }
  | QCOM rawCommandCount LBRACE verbatimChars RBRACE { R(217); } ;
para: PARA paraStart LBRACE paraHeader groupBody RBRACE { R(34); } ;
paraList: para { R(35); } | paraList para { R(36); } ;
paraStart: %empty { R(37); } ;
frameStart: %empty { R(43); } ;
frameEnd: %empty { R(44); } ;
specialStart: %empty { R(45); } ;
frameCaptions: LBRACE RBRACE { R(46); } | LBRACE captionAbove RBRACE { R(47); }
  | LBRACE captionBelow RBRACE { R(48); } | LBRACE captionAbove captionBelow RBRACE { R(49); }
  | LBRACE captionBelow captionAbove RBRACE { R(50); } ;
captionBelow: Qcb optArg arg { R(51); } ;
captionAbove: Qct optArg arg { R(52); } ;
frameLabels: LBRACE RBRACE { R(53); } | LBRACE labelAbove RBRACE { R(54); }
  | LBRACE labelBelow RBRACE { R(55); } | LBRACE labelAbove labelBelow RBRACE { R(56); }
  | LBRACE labelBelow labelAbove RBRACE { R(57); } ;
labelBelow: Qlb LBRACE nameText RBRACE { R(58); } ;
labelAbove: Qlt LBRACE nameText RBRACE { R(59); } ;
verbatimCount: arg { R(63); } ;
equationStart: %empty { R(64); } ;
equationEnd: %empty { R(65); } ;
linkStart: %empty { R(66); } ;
linkEnd: %empty { R(67); } ;
paraListStart: %empty { R(68); } ;
paraListEnd: %empty { R(69); } ;
matrixStart: %empty { R(70); } ;
matrixEnd: %empty { R(71); } ;
tableStart: %empty { R(72); } ;
tableEnd: %empty { R(73); } ;
footnoteStart: %empty { R(97); } ;
limitsOption: LIMITS { R(109); } | NOLIMITS { R(110); } | %empty { R(111); } ;
scripts: scripts UNDERSCORE arg { R(112); } | scripts CARET arg { R(113); }
  | scripts Sb LBRACE stackedCells RBRACE { R(114); }
  | scripts Sp LBRACE stackedCells RBRACE { R(115); } | %empty { R(116); } ;
command0: CS { R(128); } | UNICODE arg { R(129); } | U arg { R(130); } ;
command1: CSRT { R(131); } | QTR arg { R(132); } ;
commandOpt: CSOT { R(133); } ;
commandOpt1: CSOTRT { R(134); } ;
command2: CSRTRT { R(135); } ;
command1Raw: CSRTST { R(136); } ;
command3: CSRTRTRT { R(137); } ;
commandOpt2: CSOTRTRT { R(138); } ;
command4: CSRTRTRTRT { R(139); } ;
command5: CSRTRTRTRTRT { R(140); } ;
command6: CSRTRTRTRTRTRT { R(141); } ;
operator: OPER { R(142); } ;
specialEntries: %empty { R(143); } | specialEntries specialEntry { R(144); } ;
specialEntry: KEY VALUE SEMICOLON { R(145); } | KEY texSource SEMICOLON { R(146); } ;
texSource: TEXUX nestedStart LBRACE nestedText nestedEnd RBRACE { R(147); } ;
nestedStart: %empty { R(148); } ;
nestedEnd: %empty { R(149); } ;
nestedText: %empty { R(150); } | nestedText NESTEDSTUFF { R(151); }
  | nestedText LBRACE nestedText RBRACE { R(152); } ;
gridLayout: LBRACE columnCount COMMA rowCount RBRACE gridAlign gridOption columnRules rowRules
    { R(153); } ;
columnCount: numberField { R(154); } ;
rowCount: numberField { R(155); } ;
gridAlign: arg { R(156); } ;
gridOption: optArg { R(157); } ;
columnRules: VR columnSpecs { R(158); } ;
columnSpecs: %empty { R(159); }
  | columnSpecs LBRACE columnRuleCount COMMA columnAtArg COMMA columnAlign COMMA
    columnLetterArg COMMA columnBefore COMMA columnAfter RBRACE { R(160); } ;
columnRuleCount: %empty { R(161); } | signedNumber { R(162); }
// The rules before a column as the format gives them when it holds more
// than bars ("1[!{\qquad}]" for "!{\qquad}").
  | signedNumber LBRACKET bracketText RBRACKET { R(163); } ;
columnAtArg: %empty { R(164); } | AT arg { R(165); } ;
columnAlign: %empty { R(166); } | LETTER { R(167); } ;
columnLetterArg: %empty { R(168); } | LETTER arg { R(169); } ;
columnBefore: %empty { R(170); } | GREATER arg { R(171); } ;
columnAfter: %empty { R(172); } | LESS arg { R(173); } ;
rowRules: HR LBRACE rowRuleList RBRACE { R(174); } ;
rowRuleList: rowRule { R(175); } | rowRuleList COMMA rowRule { R(176); } ;
rowRule: rowSpacing rowRuleLines { R(177); } ;
rowSpacing: %empty { R(178); } | LBRACKET nameText RBRACKET spaces { R(179); } ;
// Blanks between the rules of a row boundary ("\HR{ , ,\hline }", as the
// reader writes them) are not part of any rule.
rowRuleLines: %empty { R(180); } | rowRuleLines ruleLine { R(181); } | rowRuleLines SPACE { R(311); } ;
ruleLine: HLINE { R(182); } | CLINE rawArg { R(183); } ;
matrixCells: %empty { R(184); } | matrixCells matrixCell { R(185); } ;
matrixCell: CELL cellAttributes arg { R(186); } | CELL arg { R(187); } ;
tableCells: %empty { R(188); } | tableCells tableCell { R(189); } ;
tableCell: CELL cellAttributes arg { R(190); } | CELL arg { R(191); } ;
subequationSetting: LBRACE digits COMMA nameText RBRACE { R(192); } | LBRACE RBRACE { R(193); }
  | LBRACE digits RBRACE { R(194); } ;
equationKind: arg { R(195); } ;
equationRows: %empty { R(196); } | equationRows equationRow { R(197); } ;
// The reader writes a row of text between the rows (\intertext) as the
// command alone in the row, without cells.
equationRow: RD LBRACE rowCells RBRACE arg arg rawArg rawArg { R(198); }
  | RD LBRACE UNKNOWNCS arg RBRACE arg arg rawArg rawArg { R(323); } ;
rowCells: %empty { R(199); } | rowCells rowCell { R(200); } ;
rowCell: CELL arg { R(201); } ;
stackedCells: CELL arg { R(202); } | stackedCells CELL arg { R(203); } ;
delimiter: LPAREN { R(204); } | RPAREN { R(205); } | BAR { R(206); } | DOT { R(207); }
  | LBRACKET { R(208); } | RBRACKET { R(209); } | ESC_LBRACE { R(210); }
  | ESC_RBRACE { R(211); } | UNKNOWNCS { R(212); } | UNKNOWNCHAR { R(213); }
  | UNKNOWNCC { R(214); } | LESS { R(215); } | GREATER { R(216); } ;
rawCommandCount: arg { R(218); } ;
verbatimChars: %empty { R(219); } | verbatimChars VERBCHAR { R(220); } ;
arg: spaces LBRACE optArgStart groupBody RBRACE { R(221); } | spaces singleToken { R(222); }
  | spaces LBRACE paraListStart paraList paraListEnd RBRACE { R(223); }
  | spaces command2 arg arg { R(224); } ;
optArg: %empty { R(225); } | LBRACKET optArgStart bracketText RBRACKET { R(226); } ;
bracketText: groupBody %prec CLOSE_BRACKET { R(227); } ;
optArgStart: %empty { R(228); } ;
rawArg: rawStart LBRACE rawText rawEnd RBRACE { R(229); } ;
linkArg: urlStart LBRACE urlChars urlEnd RBRACE { R(230); } ;
urlChars: urlChars URLCHAR { R(231); } | urlChars COMMENT { R(232); } | %empty { R(233); } ;
urlStart: %empty { R(234); } ;
urlEnd: %empty { R(235); } ;
rawStart: %empty { R(236); } ;
rawEnd: %empty { R(237); } ;
rawText: %empty { R(238); } | rawText rawPiece { R(239); } ;
rawPiece: singleToken { R(240); } | LBRACE rawText RBRACE { R(241); } | DOLLAR { R(242); }
  | AMP { R(243); } | CARET { R(244); } | SPACE { R(245); } | COMMENT { R(246); }
  | LIMITS { R(247); } | NOLIMITS { R(248); } | LEFT { R(249); } | RIGHT { R(250); }
  | HLINE { R(251); } | CLINE { R(252); } | ROOT { R(253); } | OF { R(254); }
  | NEWTHEOREM { R(255); } | SYMBOL { R(256); } | U { R(257); } ;
nameText: %empty { R(258); } | nameText namePiece { R(259); } ;
namePiece: LETTER { R(260); } | otherChar { R(261); } | UNDERSCORE { R(262); }
  | SPACE { R(263); } | DOLLAR { R(264); } | AMP { R(265); } | CARET { R(266); }
// A length command in a row end's spacing ("\\[0.5\baselineskip]").
  | UNKNOWNCS { R(324); } ;
cellAttributes: LBRACKET numberField COMMA numberField COMMA numberField COMMA numberField COMMA
    numberField COMMA numberField COMMA cellField7 COMMA cellField8 COMMA cellField9 RBRACKET
    { R(267); } ;
singleToken: LETTER { R(268); } | otherChar { R(269); } | ESC_LBRACE { R(270); }
  | ESC_RBRACE { R(271); } | UNKNOWNCS { R(272); } | UNKNOWNCC { R(273); }
  | LBRACKET { R(274); } | RBRACKET { R(275); } | UNDERSCORE { R(276); } ;
digits: DIGIT { R(277); } | digits DIGIT { R(278); } ;
signedNumber: digits { R(279); } | PLUS spaces digits { R(280); } | MINUS spaces digits { R(281); } ;
numberField: spaces signedNumber spaces { R(282); } | spaces { R(283); } ;
cellField7: spaces LETTER spaces { R(284); } | spaces { R(285); }
  | spaces cellSpec spaces { R(313); } ;
cellField8: spaces AT arg spaces { R(286); } | spaces { R(287); } ;
// The reader writes a spanning cell's whole column format in the
// alignment field (">{\bfseries}c", "@{}c"): more than a single letter.
cellSpec: cellSpecOther { R(314); } | LETTER cellSpecPiece { R(315); }
  | cellSpec cellSpecPiece { R(316); } ;
cellSpecPiece: LETTER { R(317); } | cellSpecOther { R(318); } ;
cellSpecOther: AT arg { R(319); } | GREATER arg { R(320); } | LESS arg { R(321); } | BAR { R(322); } ;
cellField9: spaces LETTER arg spaces { R(288); } | spaces { R(289); } ;
spaces: %empty { R(290); } | spaces SPACE { R(291); } ;
otherChar: UNKNOWNCHAR { R(292); } | DIGIT { R(293); } | LPAREN { R(294); } | RPAREN { R(295); }
  | STAR { R(296); } | PLUS { R(297); } | MINUS { R(298); } | EQUALS { R(299); }
  | SLQUOTE { R(300); } | SRQUOTE { R(301); } | DQUOTE { R(302); } | DOT { R(303); }
  | AT { R(304); } | COMMA { R(305); } | LESS { R(306); } | GREATER { R(307); }
  | BAR { R(308); } | NEWLINE { R(309); } | HASH { R(310); } ;
%%
namespace {

// What the parser does in a state on a token kind: the state it shifts
// to (> 0), the rule it reduces negated (< 0), or 0 on an error.
int ActionOn(int state, int token)
{
    int n = yypact[state];
    if (!yypact_value_is_default(n)) {
        n += token;
        if (0 <= n && n <= YYLAST && yycheck[n] == token) {
            const int t = yytable[n];
            return t > 0 ? t : yytable_value_is_error(t) ? 0 : t;
        }
    }
    return -yydefact[state];
}

// The state a nonterminal leads to from a state.
int GotoOn(int state, int symbol)
{
    const int i = yypgoto[symbol - YYNTOKENS] + state;
    return 0 <= i && i <= YYLAST && yycheck[i] == state ? yytable[i] : yydefgoto[symbol - YYNTOKENS];
}

// Body text is read a letter at a time ("body: body LETTER"), which made
// every letter a shift and a reduction of its own. A run of letters may
// be one token wherever the parse of the run, letter by letter, could
// only be that loop: the first letter's reductions lead to a state that
// shifts it into a state reducing "N: N LETTER", which comes back to the
// state before it. The run is then shifted once, with the same
// reductions before and after it, and the rule's translation writes all
// its letters. A blank before the run may be part of it too where the
// blank's reductions are the letter's and the blank then makes just
// "item: SPACE" and "N: N item" (the translation makes those first).
// Worked out from the tables, so a change of the grammar that breaks a
// loop only makes the runs shorter again. Bit 1: letters, bit 2: a blank
// and letters.
int LetterRuns(int state)
{
    static const std::vector<int> states = [] {
        const int letter = YYSYMBOL_LETTER, blank = YYSYMBOL_SPACE;
        // Whether the letter loop "N: N LETTER" runs from state g.
        auto lettersLoop = [](int g, int symbol) {
            const int a = ActionOn(g, YYSYMBOL_LETTER);
            const int b = a > 0 ? ActionOn(a, YYSYMBOL_LETTER) : 0;
            return a > 0 && yystos[a] == YYSYMBOL_LETTER && b < 0 && yyr1[-b] == symbol && yyr2[-b] == 2;
        };
        // Whether a blank from state g makes "item: SPACE" and "N: N item"
        // before a letter, and so comes back to g.
        auto blankLoop = [](int g, int symbol) {
            const int a = ActionOn(g, YYSYMBOL_SPACE);
            const int r1 = a > 0 ? -ActionOn(a, YYSYMBOL_LETTER) : 0;
            if (r1 <= 0 || yystos[a] != YYSYMBOL_SPACE || yyr1[r1] != YYSYMBOL_item || yyr2[r1] != 1) return false;
            const int s2 = GotoOn(g, YYSYMBOL_item);
            const int r2 = -ActionOn(s2, YYSYMBOL_LETTER);
            return r2 > 0 && yystos[s2] == YYSYMBOL_item && yyr1[r2] == symbol && yyr2[r2] == 2;
        };
        // Nonterminals whose every state leads a LETTER into the loop
        // (absorbs), and a blank and a LETTER alike (absorbsBoth).
        std::vector<bool> absorbs(YYNTOKENS + YYNNTS, false), absorbsBoth = absorbs;
        auto reducesInto = [](int action, const std::vector<bool>& set) { return action < 0 && set[yyr1[-action]]; };
        for (bool changed = true; changed;) {
            changed = false;
            for (int symbol = YYNTOKENS; symbol < YYNTOKENS + YYNNTS; ++symbol) {
                bool seen = false, leads = true, leadsBoth = true;
                for (int g = 0; g < YYNSTATES; ++g) {
                    if (yystos[g] != symbol) continue;
                    seen = true;
                    const int a = ActionOn(g, letter);
                    leads = leads && (lettersLoop(g, symbol) || reducesInto(a, absorbs));
                    leadsBoth = leadsBoth && ((lettersLoop(g, symbol) && blankLoop(g, symbol)) ||
                                              (ActionOn(g, blank) == a && reducesInto(a, absorbsBoth)));
                }
                if (seen && leads && !absorbs[symbol]) absorbs[symbol] = changed = true;
                if (seen && leads && leadsBoth && !absorbsBoth[symbol]) absorbsBoth[symbol] = changed = true;
            }
        }
        std::vector<int> result(YYNSTATES, 0);
        for (int s = 0; s < YYNSTATES; ++s) {
            const int a = ActionOn(s, letter);
            result[s] = (reducesInto(a, absorbs) ? 1 : 0) |
                        (ActionOn(s, blank) == a && reducesInto(a, absorbsBoth) ? 2 : 0);
        }
        return result;
    }();
    return state >= 0 && state < YYNSTATES ? states[state] : 0;
}

}  // namespace

// Grammar of a paragraph token of the HTML writer: the header "NNN<p"
// attributes ">", optional item tags, then the body in the editor's markup.
// Forms the editor writes have productions beyond 309: the starred
// verbatim \QTvs (310), a table's width after its position (311), and a
// spanning cell's column with its @{…}, >{…}, <{…} and rules around the
// alignment letter (312-314; only the letter is kept).
// Each rule hands the translator its production number; the empty rules
// mark places where the lexer switches lists or a construct begins.
%require "3.8"
%define api.pure full
%define api.prefix {webpar}
%define api.token.prefix {W_}
%define lr.default-reduction accepting
%define api.value.type {int}
%define parse.error simple
%locations
%define api.location.type {writerframe::Span}
%param {webemit::grammar::ParseState& s}
// Optional parts are read greedily: a "[" after a command with an optional
// argument opens that argument, \limits and scripts after an operator
// belong to it (the shifts Bison prefers); a "]" inside a bracketed text
// closes it rather than being its text.
%expect 18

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
static int webparlex(int* value, writerframe::Span* span, webemit::grammar::ParseState& s)
{
    *value = -1;  // terminals carry their text only
    return s.NextToken(*span);
}
static void webparerror(writerframe::Span*, webemit::grammar::ParseState&, const char*) {}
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
header: headerStart OPENHEADER elementName attributes headerEnd THEEND itemTag { R(5); } ;
paraHeader: headerStart OPENHEADER elementName attributes headerEnd THEEND itemTag { R(6); } ;
sectionHeader: headerStart OPENHEADER elementName attributes headerEnd THEEND_SEC itemTag { R(7); } ;
headerStart: %empty { R(8); } ;
headerEnd: %empty { R(9); } ;
elementName: IDENT { R(10); } ;
attributes: %empty { R(11); } | attributes attribute { R(12); } ;
attribute: IDENT EQUALS ATTRIBSTR { R(13); } ;
itemTag: %empty { R(14); } | QIT LBRACE itemTagList RBRACE { R(15); } ;
itemTagList: %empty { R(16); } | itemTagList itemTagEntry { R(17); } ;
itemTagEntry: QES arg { R(18); } | QLI arg { R(19); } | QLN { R(20); } | QLS arg { R(21); }
  | QBI arg arg { R(22); } ;
body: %empty { R(23); } | body item { R(24); } | body LETTER { R(25); } | body inlineMath { R(26); } ;
groupBody: %empty { R(27); } | groupBody item { R(28); } | groupBody LETTER { R(29); }
  | groupBody inlineMath { R(30); } ;
item: otherChar { R(31); } | SPACE { R(32); } | UNKNOWNCS { R(33); } | UNKNOWNCC { R(34); }
  | LBRACE groupBody RBRACE { R(35); }
  | equationStart EQN equationKind arg rawArg subequationSetting LBRACE equationRows
    equationEnd RBRACE { R(42); }
  | matrixStart MATRIX optArg gridLayout matrixCells matrixEnd { R(47); }
  | tableStart TABLE gridLayout tableCells tableEnd { R(48); }
  | frameStart FRAME arg arg arg arg frameCaptions frameLabels rawArg LBRACE SPECIAL
    specialStart LBRACE specialEntries RBRACE RBRACE frameEnd { R(49); }
  | frameStart FRAME arg arg arg arg frameCaptions frameLabels rawArg LBRACE paraListStart
    paraList paraListEnd RBRACE frameEnd { R(50); }
  | QTv verbatimCount LBRACE verbatimChars RBRACE { R(68); }
  | QTvs verbatimCount LBRACE verbatimChars RBRACE { R(310); }
  | LBRACKET { R(69); } | RBRACKET { R(70); } | LIMITS { R(80); } | NOLIMITS { R(81); }
  | HLINE { R(82); } | CLINE { R(83); }
  | ZKSHYPERREF arg arg arg linkArg linkArg { R(84); }
  | HYPERREF linkArg linkArg linkArg arg { R(85); }
  | HREF linkArg linkArg arg { R(86); }
  | HREFTOLABEL linkArg arg { R(87); }
  | HYPERLINK linkArg arg { R(88); }
  | HYPERTARGET linkArg arg { R(89); }
  | HYPERDEF linkArg linkArg arg { R(90); }
  | HTMLButton rawArg nestedStart LBRACE nestedText nestedEnd RBRACE { R(91); }
  | WYRDATA { R(92); } | COMMENT { R(93); } | LITERAL { R(94); }
  | CARET arg { R(95); } | UNDERSCORE arg { R(96); } | AMP { R(97); }
  | ROOT arg spaces OF arg { R(98); }
  | Sp LBRACE stackedCells RBRACE { R(99); } | Sb LBRACE stackedCells RBRACE { R(100); }
  | ESC_LBRACE { R(101); } | ESC_RBRACE { R(102); }
  | footnoteStart FOOTNOTE optArg arg arg { R(103); }
  | MARGINPAR optArg arg { R(105); }
  | CustomNote optArg rawArg arg { R(106); }
  | QTO arg nestedStart LBRACE nestedText nestedEnd RBRACE { R(107); }
  | QBIBTEX arg arg { R(108); } | LBRACK { R(109); } | RBRACK { R(110); }
  | SETSIZE singleToken arg { R(111); } | SYMBOL arg { R(112); }
  | NEWTHEOREM rawArg optArg rawArg { R(113); }
  | QTagDef rawArg optArg arg rawArg { R(114); }
  | LEFT delimiter groupBody RIGHT delimiter { R(115); }
  | operator limitsOption scripts { R(116); }
  | command0 { R(125); } | command1 arg { R(126); } | commandOpt optArg { R(127); }
  | commandOpt1 optArg arg { R(128); } | command2 arg arg { R(129); }
  | command1Raw arg rawArg { R(130); } | command3 arg arg arg { R(131); }
  | commandOpt2 optArg arg arg { R(132); } | command4 arg arg arg arg { R(133); }
  | command5 arg arg arg arg arg { R(134); } | command6 arg arg arg arg arg arg { R(135); }
  | QCOM rawCommandCount LBRACE verbatimChars RBRACE { R(224); } ;
inlineMath: mathStart DOLLAR mathBody mathEnd DOLLAR { R(36); } ;
mathStart: %empty { R(37); } ;
mathEnd: %empty { R(38); } ;
mathBody: %empty { R(39); } | mathBody item { R(40); } | mathBody LETTER { R(41); } ;
para: PARA paraStart LBRACE paraHeader groupBody RBRACE { R(43); } ;
paraList: para { R(44); } | paraList para { R(45); } ;
paraStart: %empty { R(46); } ;
frameStart: %empty { R(51); } ;
frameEnd: %empty { R(52); } ;
specialStart: %empty { R(53); } ;
frameCaptions: LBRACE RBRACE { R(54); } | LBRACE captionAbove RBRACE { R(55); }
  | LBRACE captionBelow RBRACE { R(56); } | LBRACE captionAbove captionBelow RBRACE { R(57); }
  | LBRACE captionBelow captionAbove RBRACE { R(58); } ;
captionBelow: Qcb optArg arg { R(59); } ;
captionAbove: Qct optArg arg { R(60); } ;
frameLabels: LBRACE RBRACE { R(61); } | LBRACE labelAbove RBRACE { R(62); }
  | LBRACE labelBelow RBRACE { R(63); } | LBRACE labelAbove labelBelow RBRACE { R(64); }
  | LBRACE labelBelow labelAbove RBRACE { R(65); } ;
labelBelow: Qlb rawArg { R(66); } ;
labelAbove: Qlt rawArg { R(67); } ;
verbatimCount: arg { R(71); } ;
equationStart: %empty { R(72); } ;
equationEnd: %empty { R(73); } ;
paraListStart: %empty { R(74); } ;
paraListEnd: %empty { R(75); } ;
matrixStart: %empty { R(76); } ;
matrixEnd: %empty { R(77); } ;
tableStart: %empty { R(78); } ;
tableEnd: %empty { R(79); } ;
footnoteStart: %empty { R(104); } ;
limitsOption: LIMITS { R(117); } | NOLIMITS { R(118); } | %empty { R(119); } ;
scripts: scripts UNDERSCORE arg { R(120); } | scripts CARET arg { R(121); }
  | scripts Sb LBRACE stackedCells RBRACE { R(122); } | scripts Sp LBRACE stackedCells RBRACE { R(123); }
  | %empty { R(124); } ;
command0: CS { R(136); } | UNICODE arg { R(137); } | U arg { R(138); } ;
command1: CSRT { R(139); } | QTR arg { R(140); } ;
commandOpt: CSOT { R(141); } ;
commandOpt1: CSOTRT { R(142); } ;
command2: CSRTRT { R(143); } ;
command1Raw: CSRTST { R(144); } ;
command3: CSRTRTRT { R(145); } ;
commandOpt2: CSOTRTRT { R(146); } ;
command4: CSRTRTRTRT { R(147); } ;
command5: CSRTRTRTRTRT { R(148); } ;
command6: CSRTRTRTRTRTRT { R(149); } ;
operator: OPER { R(150); } ;
specialEntries: %empty { R(151); } | specialEntries specialEntry { R(152); } ;
specialEntry: KEY VALUE SEMICOLON { R(153); } | KEY texSource SEMICOLON { R(154); } ;
texSource: TEXUX nestedStart LBRACE nestedText nestedEnd RBRACE { R(155); } ;
nestedStart: %empty { R(156); } ;
nestedEnd: %empty { R(157); } ;
nestedText: %empty { R(158); } | nestedText NESTEDSTUFF { R(159); }
  | nestedText LBRACE nestedText RBRACE { R(160); } ;
gridLayout: LBRACE columnCount COMMA rowCount RBRACE gridAlign gridWidth columnRules rowRules
    { R(161); } ;
gridWidth: optArg { R(311); } ;
columnCount: numberField { R(162); } ;
rowCount: numberField { R(163); } ;
gridAlign: arg { R(164); } ;
columnRules: VR columnSpecs { R(165); } ;
columnSpecs: %empty { R(166); }
  | columnSpecs LBRACE columnRuleCount COMMA columnAtArg COMMA columnAlign COMMA columnLetterArg
    COMMA columnBefore COMMA columnAfter RBRACE { R(167); } ;
columnRuleCount: %empty { R(168); } | signedNumber { R(169); }
  | signedNumber LBRACKET RBRACKET { R(170); } ;
columnAtArg: %empty { R(171); } | AT arg { R(172); } ;
columnAlign: %empty { R(173); } | LETTER { R(174); } ;
columnLetterArg: %empty { R(175); } | LETTER arg { R(176); } ;
columnBefore: %empty { R(177); } | GREATER arg { R(178); } ;
columnAfter: %empty { R(179); } | LESS arg { R(180); } ;
rowRules: HR LBRACE rowRuleList RBRACE { R(181); } ;
rowRuleList: rowRule { R(182); } | rowRuleList COMMA rowRule { R(183); } ;
rowRule: rowSpacing rowRuleLines { R(184); } ;
rowSpacing: %empty { R(185); } | LBRACKET nameText RBRACKET spaces { R(186); }
  | STAR LBRACKET nameText RBRACKET spaces { R(187); } ;
rowRuleLines: %empty { R(188); } | rowRuleLines ruleLine { R(189); } ;
ruleLine: HLINE { R(190); } | CLINE rawArg { R(191); } ;
matrixCells: %empty { R(192); } | matrixCells matrixCell { R(193); } ;
matrixCell: CELL cellAttributes arg { R(194); } | CELL arg { R(195); } ;
tableCells: %empty { R(196); } | tableCells tableCell { R(197); } ;
tableCell: CELL cellAttributes arg { R(198); } | CELL arg { R(199); } ;
subequationSetting: LBRACE digits COMMA nameText RBRACE { R(200); } | LBRACE RBRACE { R(201); }
  | LBRACE digits RBRACE { R(202); } ;
equationKind: arg { R(203); } ;
equationRows: %empty { R(204); } | equationRows equationRow { R(205); } ;
// The reader writes a row of text between the rows (\intertext) as the
// command alone in the row, without cells.
equationRow: RD LBRACE rowCells RBRACE arg arg rawArg rawArg { R(206); }
  | RD LBRACE UNKNOWNCS arg RBRACE arg arg rawArg rawArg { R(315); } ;
rowCells: %empty { R(207); } | rowCells rowCell { R(208); } ;
rowCell: CELL arg { R(209); } ;
stackedCells: CELL arg { R(210); } | stackedCells CELL arg { R(211); } ;
delimiter: LPAREN { R(212); } | RPAREN { R(213); } | BAR { R(214); } | DOT { R(215); }
  | LBRACKET { R(216); } | RBRACKET { R(217); } | ESC_LBRACE { R(218); } | ESC_RBRACE { R(219); }
  | UNKNOWNCS { R(220); } | UNKNOWNCHAR { R(221); } | UNKNOWNCC { R(222); } | LETTER { R(223); } ;
rawCommandCount: arg { R(225); } ;
verbatimChars: %empty { R(226); } | verbatimChars VERBCHAR { R(227); } ;
arg: spaces LBRACE optArgStart groupBody RBRACE { R(228); } | spaces singleToken { R(229); }
  | spaces LBRACE paraListStart paraList paraListEnd RBRACE { R(230); }
  | spaces command2 arg arg { R(231); } ;
optArg: %empty { R(232); } | LBRACKET optArgStart bracketText RBRACKET { R(233); } ;
bracketText: groupBody %prec CLOSE_BRACKET { R(234); } ;
optArgStart: %empty { R(235); } ;
rawArg: rawStart LBRACE rawText rawEnd RBRACE { R(236); } ;
linkArg: rawStart LBRACE rawText rawEnd RBRACE { R(237); } ;
rawStart: %empty { R(238); } ;
rawEnd: %empty { R(239); } ;
rawText: %empty { R(240); } | rawText rawPiece { R(241); } ;
rawPiece: singleToken { R(242); } | LBRACE rawText RBRACE { R(243); } | DOLLAR { R(244); }
  | AMP { R(245); } | CARET { R(246); } | SPACE { R(247); } | COMMENT { R(248); }
  | LIMITS { R(249); } | NOLIMITS { R(250); } | LEFT { R(251); } | RIGHT { R(252); }
  | HLINE { R(253); } | CLINE { R(254); } | ROOT { R(255); } | OF { R(256); }
  | NEWTHEOREM { R(257); } ;
nameText: %empty { R(258); } | nameText namePiece { R(259); } ;
namePiece: LETTER { R(260); } | otherChar { R(261); } | UNDERSCORE { R(262); } | SPACE { R(263); }
  | DOLLAR { R(264); } | AMP { R(265); }
// A length command in a row end's spacing ("\\[0.5\baselineskip]").
  | UNKNOWNCS { R(316); } ;
cellAttributes: LBRACKET numberField COMMA numberField COMMA numberField COMMA numberField COMMA
    numberField COMMA numberField COMMA cellField7 COMMA cellField8 COMMA cellField9 RBRACKET
    { R(266); } ;
singleToken: LETTER { R(267); } | otherChar { R(268); } | ESC_LBRACE { R(269); }
  | ESC_RBRACE { R(270); } | UNKNOWNCS { R(271); } | UNKNOWNCC { R(272); } | LBRACKET { R(273); }
  | RBRACKET { R(274); } | UNDERSCORE { R(275); } ;
digits: DIGIT { R(276); } | digits DIGIT { R(277); } ;
signedNumber: digits { R(278); } | PLUS spaces digits { R(279); } | MINUS spaces digits { R(280); } ;
numberField: spaces signedNumber spaces { R(281); } | spaces { R(282); } ;
cellField7: spaces LETTER spaces { R(283); } | spaces { R(284); }
  | spaces cellSpecPieces LETTER spaces { R(312); } | spaces LETTER cellSpecPieces spaces { R(313); }
  | spaces cellSpecPieces LETTER cellSpecPieces spaces { R(314); } ;
cellSpecPieces: cellSpecPiece | cellSpecPieces cellSpecPiece ;
cellSpecPiece: AT rawArg | GREATER rawArg | LESS rawArg | BAR ;
cellField8: spaces AT arg spaces { R(285); } | spaces { R(286); } ;
cellField9: spaces LETTER arg spaces { R(287); } | spaces { R(288); } ;
spaces: %empty { R(289); } | spaces SPACE { R(290); } ;
otherChar: UNKNOWNCHAR { R(291); } | DIGIT { R(292); } | LPAREN { R(293); } | RPAREN { R(294); }
  | STAR { R(295); } | PLUS { R(296); } | MINUS { R(297); } | EQUALS { R(298); }
  | SLQUOTE { R(299); } | SRQUOTE { R(300); } | DQUOTE { R(301); } | DOT { R(302); }
  | AT { R(303); } | COMMA { R(304); } | LESS { R(305); } | GREATER { R(306); } | BAR { R(307); }
  | NEWLINE { R(308); } | HASH { R(309); } ;

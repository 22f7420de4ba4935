// Keyword tables of the filter core and the reader's definitions
// dictionary. The name tables are data; the lookups run over open-addressed
// hash indexes built once on first use, so a lookup never allocates.
#include "KeywordTables.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Turns LaTeX command names into numeric codes, answers questions about those codes, and holds the
// definitions a reader collects. A token enters through LookupCommandCode, which tries the symbol
// index first and then KeywordCode, where the first character or the length of the name picks the
// way. The code that comes out is the key to the sorted tables of argument patterns, masks,
// starred forms and accent marks. Environments go by name instead: EnvironmentArgPattern asks a
// fixed list, then the ReaderDictionary made by CreateReaderDefinitions. That dictionary and the
// feature flags are global state, and zero or null stands for nothing found.
constexpr KeywordTable kX = KeywordTable::Special;
constexpr KeywordTable kY = KeywordTable::Symbol;
constexpr KeywordTable kS = KeywordTable::Short;
constexpr KeywordTable kL = KeywordTable::Long;

// Every name with its code, by range of codes; the names of the two symbol
// classes 8407 and 8506 follow their ranges.
constexpr KeywordEntry kEntries[] = {
    {"\\and", 8, kS},
    {"\\appendix", 9, kS},
    {"\\arraycolsep", 15, kL},
    {"\\arrayrulewidth", 16, kL},
    {"\\arraystretch", 17, kL},
    {"\\baselineskip", 21, kL},
    {"\\baselinestretch", 22, kL},
    {"\\bigskip", 28, kS},
    {"\\bigskipamount", 29, kL},
    {"\\bmod", 30, kS},
    {"\\boldmath", 31, kS},
    {"\\bottomfraction", 32, kL},
    {"\\centering", 38, kS},
    {"\\cleardoublepage", 45, kL},
    {"\\clearpage", 46, kS},
    {"\\columnsep", 49, kS},
    {"\\columnseprule", 50, kL},
    {"\\columnwidth", 51, kL},
    {"\\day", 60, kS},
    {"\\dblfloatpagefraction", 61, kL},
    {"\\dblfloatsep", 62, kL},
    {"\\dbltextfloatsep", 63, kL},
    {"\\dbltopfraction", 64, kL},
    {"\\displaystyle", 69, kL},
    {"\\dotfill", 72, kS},
    {"\\doublerulesep", 73, kL},
    {"\\evensidemargin", 77, kL},
    {"\\fboxrule", 80, kS},
    {"\\fboxsep", 81, kS},
    {"\\fill", 82, kS},
    {"\\floatpagefraction", 83, kL},
    {"\\floatsep", 84, kS},
    {"\\flushbottom", 85, kL},
    {"\\footheight", 87, kL},
    {"\\footnotesep", 90, kL},
    {"\\footskip", 92, kS},
    {"\\fussy", 97, kS},
    {"\\headheight", 104, kL},
    {"\\headsep", 105, kS},
    {"\\hfill", 106, kS},
    {"\\hline", 107, kS},
    {"\\hrulefill", 109, kS},
    {"\\indexspace", 119, kL},
    {"\\intextsep", 122, kS},
    {"\\itemindent", 125, kL},
    {"\\itemsep", 126, kS},
    {"\\kill", 128, kS},
    {"\\labelwidth", 130, kL},
    {"\\labelsep", 131, kS},
    {"\\LaTeX", 135, kS},
    {"\\left", 136, kS},
    {"\\leftmargin", 138, kL},
    {"\\linewidth", 146, kS},
    {"\\listoffigures", 147, kL},
    {"\\listoftables", 148, kL},
    {"\\listparindent", 149, kL},
    {"\\makeglossary", 153, kL},
    {"\\makeindex", 154, kS},
    {"\\maketitle", 155, kS},
    {"\\marginparpush", 157, kL},
    {"\\marginparsep", 158, kL},
    {"\\marginparwidth", 159, kL},
    {"\\mathstrut", 162, kS},
    {"\\medskip", 165, kS},
    {"\\medskipamount", 166, kL},
    {"\\mit", 168, kS},
    {"\\month", 169, kS},
    {"\\newline", 177, kS},
    {"\\newpage", 178, kS},
    {"\\nofiles", 181, kS},
    {"\\noindent", 182, kS},
    {"\\nonumber", 184, kS},
    {"\\normalmarginpar", 186, kL},
    {"\\obeycr", 189, kS},
    {"\\oddsidemargin", 190, kL},
    {"\\onecolumn", 191, kS},
    {"\\parindent", 203, kS},
    {"\\parsep", 204, kS},
    {"\\parskip", 205, kS},
    {"\\partopsep", 208, kS},
    {"\\poptabs", 210, kS},
    {"\\protect", 212, kS},
    {"\\ps", 213, kS},
    {"\\pushtabs", 214, kS},
    {"\\raggedbottom", 216, kL},
    {"\\raggedleft", 217, kL},
    {"\\raggedright", 218, kL},
    {"\\restorecr", 223, kS},
    {"\\reversemarginpar", 224, kL},
    {"\\right", 225, kS},
    {"\\rightmargin", 226, kL},
    {"\\scriptstyle", 235, kL},
    {"\\scriptscriptstyle", 236, kL},
    {"\\sloppy", 249, kS},
    {"\\smallskip", 251, kS},
    {"\\smallskipamount", 252, kL},
    {"\\stop", 255, kS},
    {"\\strut", 256, kS},
    {"\\tabbingsep", 266, kL},
    {"\\tabcolsep", 267, kS},
    {"\\tableofcontents", 268, kL},
    {"\\TeX", 271, kS},
    {"\\textfloatsep", 272, kL},
    {"\\textfraction", 273, kL},
    {"\\textheight", 274, kL},
    {"\\textstyle", 275, kS},
    {"\\textwidth", 276, kS},
    {"\\thicklines", 278, kL},
    {"\\thinlines", 279, kS},
    {"\\thinspace", 280, kS},
    {"\\today", 285, kS},
    {"\\topfraction", 286, kL},
    {"\\topmargin", 287, kS},
    {"\\topsep", 288, kS},
    {"\\topskip", 289, kS},
    {"\\unboldmath", 295, kL},
    {"\\unitlength", 298, kL},
    {"\\vfill", 307, kS},
    {"\\year", 312, kS},
    {"\\frenchspacing", 314, kL},
    {"\\makelabels", 317, kL},
    {"\\nonfrenchspacing", 319, kL},
    {"\\par", 320, kS},
    {"\\samepage", 322, kS},
    {"\\draft", 349, kS},
    {"%", 352, kX},
    {"&", 353, kX},
    {"{", 356, kX},
    {"}", 357, kX},
    {"~", 358, kX},
    {"\\ ", 361, kS},
    {"\\!", 362, kS},
    {"\\#", 364, kS},
    {"\\$", 365, kS},
    {"\\%", 366, kS},
    {"\\&", 367, kS},
    {"\\(", 369, kS},
    {"\\)", 370, kS},
    {"\\+", 371, kS},
    {"\\,", 372, kS},
    {"\\-", 373, kS},
    {"\\/", 375, kS},
    {"\\:", 376, kS},
    {"\\;", 377, kS},
    {"\\<", 378, kS},
    {"\\>", 380, kS},
    {"\\@", 381, kS},
    {"\\[", 382, kS},
    {"\\]", 385, kS},
    {"\\_", 387, kS},
    {"\\{", 389, kS},
    {"\\|", 390, kS},
    {"\\}", 391, kS},
    {"\\lvert", 393, kY},
    {"\\lVert", 394, kY},
    {"\\rvert", 395, kY},
    {"\\rVert", 396, kY},
    {"$", 408, kX},
    {"$$", 409, kX},
    {"\\qquad", 413, kS},
    {"\\quad", 418, kS},
    {"'", 419, kY},
    {"\\limits", 453, kS},
    {"\\nolimits", 454, kS},
    {"\\Sb", 455, kS},
    {"\\endSb", 456, kS},
    {"\\Sp", 457, kS},
    {"\\endSp", 458, kS},
    {"\\allowbreak", 504, kL},
    {"\\qnewcommand", 514, kL},
    {"\\qrenewcommand", 515, kL},
    {"{}", 517, kX},
    {"\\PROTECTED", 551, kS},
    {"\\WYREnd", 567, kS},
    {"\\textcompwordmark", 601, kY},
    {"\\euro", 648, kY},
    {"\\texteuro", 648, kY},
    {"\\addcontentsline", 1001, kL},
    {"\\address", 1002, kS},
    {"\\addtocontents", 1003, kL},
    {"\\addtocounter", 1004, kL},
    {"\\addtolength", 1005, kL},
    {"\\alph", 1006, kS},
    {"\\Alph", 1007, kS},
    {"\\arabic", 1010, kS},
    {"\\author", 1018, kS},
    {"\\begin", 1023, kS},
    {"\\bibitem", 1025, kS},
    {"\\bibliography", 1026, kL},
    {"\\bibliographystyle", 1027, kL},
    {"\\caption", 1036, kS},
    {"\\cc", 1037, kS},
    {"\\circle", 1042, kS},
    {"\\circle*", 1043, kS},
    {"\\cite", 1044, kS},
    {"\\cline", 1047, kS},
    {"\\closing", 1048, kS},
    {"\\dashbox", 1058, kS},
    {"\\date", 1059, kS},
    {"\\documentstyle", 1070, kL},
    {"\\encl", 1075, kS},
    {"\\end", 1076, kS},
    {"\\fbox", 1079, kS},
    {"\\fnsymbol", 1086, kS},
    {"\\footnote", 1088, kS},
    {"\\footnotemark", 1089, kL},
    {"\\footnotetext", 1093, kL},
    {"\\frac", 1094, kS},
    {"\\frame", 1095, kS},
    {"\\framebox", 1096, kS},
    {"\\glossary", 1099, kS},
    {"\\glossaryentry", 1100, kL},
    {"\\hspace", 1110, kS},
    {"\\hspace*", 1111, kS},
    {"\\hyphenation", 1114, kL},
    {"\\include", 1115, kS},
    {"\\includeonly", 1116, kL},
    {"\\index", 1117, kS},
    {"\\indexentry", 1118, kL},
    {"\\input", 1121, kS},
    {"\\item", 1124, kS},
    {"\\label", 1129, kS},
    {"\\lefteqn", 1137, kS},
    {"\\line", 1143, kS},
    {"\\linebreak", 1144, kS},
    {"\\linethickness", 1145, kL},
    {"\\makebox", 1152, kS},
    {"\\marginpar", 1156, kS},
    {"\\markboth", 1160, kS},
    {"\\markright", 1161, kS},
    {"\\mbox", 1164, kS},
    {"\\multicolumn", 1170, kL},
    {"\\multiput", 1171, kS},
    {"\\newcommand", 1172, kL},
    {"\\newcounter", 1173, kL},
    {"\\newenvironment", 1174, kL},
    {"\\newfont", 1175, kS},
    {"\\newlength", 1176, kS},
    {"\\newsavebox", 1179, kL},
    {"\\newtheorem", 1180, kL},
    {"\\nolinebreak", 1183, kL},
    {"\\nopagebreak", 1185, kL},
    {"\\not", 1188, kS},
    {"\\opening", 1192, kS},
    {"\\oval", 1193, kS},
    {"\\overbrace", 1194, kS},
    {"\\overline", 1195, kS},
    {"\\pagebreak", 1196, kS},
    {"\\pagenumbering", 1197, kL},
    {"\\pageref", 1198, kS},
    {"\\pagestyle", 1199, kS},
    {"\\parbox", 1202, kS},
    {"\\pmod", 1209, kS},
    {"\\put", 1215, kS},
    {"\\raisebox", 1219, kS},
    {"\\ref", 1220, kS},
    {"\\renewcommand", 1221, kL},
    {"\\renewenvironment", 1222, kL},
    {"\\roman", 1228, kS},
    {"\\Roman", 1229, kS},
    {"\\rule", 1230, kS},
    {"\\savebox", 1231, kS},
    {"\\sbox", 1232, kS},
    {"\\setcounter", 1240, kL},
    {"\\setlength", 1241, kS},
    {"\\settowidth", 1242, kL},
    {"\\shortstack", 1244, kL},
    {"\\signature", 1245, kS},
    {"\\sqrt", 1253, kS},
    {"\\stackrel", 1254, kS},
    {"\\symbol", 1264, kS},
    {"\\thanks", 1277, kS},
    {"\\thispagestyle", 1281, kL},
    {"\\title", 1284, kS},
    {"\\twocolumn", 1291, kS},
    {"\\typein", 1292, kS},
    {"\\typeout", 1293, kS},
    {"\\underbrace", 1296, kL},
    {"\\underline", 1297, kS},
    {"\\usebox", 1299, kS},
    {"\\usecounter", 1300, kL},
    {"\\value", 1302, kS},
    {"\\vector", 1304, kS},
    {"\\verb", 1305, kS},
    {"\\verb*", 1306, kS},
    {"\\vspace", 1308, kS},
    {"\\vspace*", 1309, kS},
    {"\\widehat", 1310, kS},
    {"\\widetilde", 1311, kS},
    {"\\addvspace", 1313, kS},
    {"\\load", 1315, kS},
    {"\\makelabel", 1316, kS},
    {"\\nocite", 1318, kS},
    {"\\refstepcounter", 1321, kL},
    {"\\stepcounter", 1323, kL},
    {"\\stretch", 1324, kS},
    {"\\NeedsTeXFormat", 1334, kL},
    {"\\usepackage", 1335, kL},
    {"\\documentclass", 1336, kL},
    {"\\CustomNote", 1337, kL},
    {"\\operatorname", 1338, kL},
    {"\\operatornamewithlimits", 1339, kL},
    {"\\newverbatim", 1346, kL},
    {"\\break", 1347, kS},
    {"\\substack", 1348, kS},
    {"\\pacs", 1350, kS},
    {"_", 1354, kX},
    {"^", 1355, kX},
    {"\\includegraphics", 1359, kL},
    {"\\genfrac", 1360, kS},
    {"\\\\", 1383, kS},
    {"\\curraddr", 1397, kS},
    {"\\email", 1398, kS},
    {"\\translator", 1399, kL},
    {"\\subjclass", 1400, kS},
    {"\\dedicatory", 1401, kL},
    {"\\keywords", 1402, kS},
    {"\\overset", 1403, kS},
    {"\\emph", 1405, kS},
    {"\\textbf", 1405, kS},
    {"\\textit", 1405, kS},
    {"\\textmd", 1405, kS},
    {"\\textnormal", 1405, kL},
    {"\\textrm", 1405, kS},
    {"\\textsc", 1405, kS},
    {"\\textsf", 1405, kS},
    {"\\textsl", 1405, kS},
    {"\\texttt", 1405, kS},
    {"\\textup", 1405, kS},
    {"\\boldsymbol", 1406, kL},
    {"\\mathbb", 1406, kS},
    {"\\mathbf", 1406, kS},
    {"\\mathcal", 1406, kS},
    {"\\mathfrak", 1406, kS},
    {"\\mathit", 1406, kS},
    {"\\mathnormal", 1406, kL},
    {"\\mathrm", 1406, kS},
    {"\\mathsf", 1406, kS},
    {"\\mathtt", 1406, kS},
    {"\\Bigr", 1410, kS},
    {"\\Bigl", 1411, kS},
    {"\\llap", 1412, kS},
    {"\\rlap", 1414, kS},
    {"\\text", 1417, kS},
    {"\\big", 1420, kS},
    {"\\Big", 1421, kS},
    {"\\bigg", 1422, kS},
    {"\\Bigg", 1423, kS},
    {"\\bigggl", 1424, kS},
    {"\\bigggr", 1425, kS},
    {"\\biggl", 1426, kS},
    {"\\Biggl", 1427, kS},
    {"\\biggr", 1428, kS},
    {"\\Biggr", 1429, kS},
    {"\\bigl", 1430, kS},
    {"\\bigr", 1431, kS},
    {"\\biggm", 1432, kS},
    {"\\Biggm", 1433, kS},
    {"\\bigm", 1434, kS},
    {"\\Bigm", 1435, kS},
    {"\\dfrac", 1436, kS},
    {"\\tfrac", 1437, kS},
    {"\\binom", 1438, kS},
    {"\\dbinom", 1439, kS},
    {"\\tbinom", 1440, kS},
    {"\\underrightarrow", 1448, kL},
    {"\\underleftarrow", 1449, kL},
    {"\\overleftrightarrow", 1450, kL},
    {"\\underleftrightarrow", 1451, kL},
    {"\\underset", 1452, kS},
    {"\\matrix", 1459, kS},
    {"\\INDEX", 1460, kS},
    {"\\SUBINDEX", 1461, kS},
    {"\\limfunc", 1498, kS},
    {"\\overleftarrow", 1499, kL},
    {"\\overrightarrow", 1500, kL},
    {"\\hbox", 1501, kS},
    {"\\vbox", 1502, kS},
    {"\\vtop", 1503, kS},
    {"\\def", 1509, kS},
    {"\\bold", 1510, kS},
    {"\\special", 1511, kS},
    {"\\func", 1513, kS},
    {"\\FRAME", 1516, kS},
    {"\\QQQ", 1518, kS},
    {"\\QATOP", 1519, kS},
    {"\\QABOVE", 1520, kS},
    {"\\QOVERD", 1521, kS},
    {"\\QATOPD", 1522, kS},
    {"\\QABOVED", 1523, kS},
    {"\\TeXButton", 1524, kS},
    {"\\QTP", 1525, kS},
    {"\\QTR", 1526, kS},
    {"\\QTATOP", 1527, kS},
    {"\\QDATOP", 1528, kS},
    {"\\QTABOVE", 1529, kS},
    {"\\QDABOVE", 1530, kS},
    {"\\QTOVERD", 1531, kS},
    {"\\QDOVERD", 1532, kS},
    {"\\QTATOPD", 1533, kS},
    {"\\QDATOPD", 1534, kS},
    {"\\QTABOVED", 1535, kS},
    {"\\QDABOVED", 1536, kS},
    {"\\stackunder", 1537, kL},
    {"\\QQA", 1538, kS},
    {"\\EXPAND", 1549, kS},
    {"\\NOEXPAND", 1550, kS},
    {"\\NEG", 1552, kS},
    {"\\newfield", 1553, kS},
    {"\\LaTeXparent", 1554, kL},
    {"\\tcol", 1555, kS},
    {"\\QQfnmark", 1556, kS},
    {"\\QQfntext", 1557, kS},
    {"\\TEXTsymbol", 1558, kL},
    {"%WYRMACRO", 1559, kX},
    {"\\QTagDef", 1562, kS},
    {"\\ChildDefaults", 1564, kL},
    {"\\ChildStyles", 1565, kL},
    {"\\QSubDoc", 1566, kS},
    {"%WYRDATA", 1568, kX},
    {"\\newlist", 1569, kS},
    {"\\Qct", 1570, kS},
    {"\\Qcb", 1571, kS},
    {"\\hyperref", 1572, kS},
    {"\\qExtProgCall", 1573, kL},
    {"\\U", 1575, kS},
    {"\\UNICODE", 1575, kS},
    {"\\WYRIcon", 1576, kS},
    {"\\HTML", 1577, kS},
    {"\\unit", 1578, kS},
    {"\\FORMULA", 1579, kS},
    {"\\Qlb", 1596, kS},
    {"\\Qlt", 1597, kS},
    {"\\lbrack", 1599, kY},
    {"\\rbrack", 1600, kY},
    {"\\ensuremath", 1602, kL},
    {"\\autoref", 1605, kS},
    {"\\href", 1606, kS},
    {"\\hyperlink", 1607, kS},
    {"\\hypertarget", 1608, kL},
    {"\\hyperdef", 1609, kS},
    {"\\HTMLButton", 1612, kL},
    {"\\qhyperref", 1613, kS},
    {"\\mod", 1644, kS},
    {"\\pod", 1645, kS},
    {"\\chapter", 2039, kS},
    {"\\chapter*", 2040, kS},
    {"\\paragraph", 2200, kS},
    {"\\paragraph*", 2201, kL},
    {"\\part", 2206, kS},
    {"\\part*", 2207, kS},
    {"\\section", 2238, kS},
    {"\\section*", 2239, kS},
    {"\\subparagraph", 2257, kL},
    {"\\subparagraph*", 2258, kL},
    {"\\subsection", 2259, kL},
    {"\\subsection*", 2260, kL},
    {"\\subsubsection", 2261, kL},
    {"\\subsubsection*", 2262, kL},
    {"\\acute", 3000, kS},
    {"\\b", 3019, kS},
    {"\\bar", 3020, kS},
    {"\\breve", 3033, kS},
    {"\\c", 3034, kS},
    {"\\check", 3041, kS},
    {"\\d", 3057, kS},
    {"\\ddot", 3065, kS},
    {"\\dot", 3071, kS},
    {"\\grave", 3101, kS},
    {"\\H", 3102, kS},
    {"\\hat", 3103, kS},
    {"\\t", 3265, kS},
    {"\\tilde", 3282, kS},
    {"\\u", 3294, kS},
    {"\\v", 3301, kS},
    {"\\vec", 3303, kS},
    {"\\\"", 3363, kS},
    {"\\'", 3368, kS},
    {"\\.", 3374, kS},
    {"\\=", 3379, kS},
    {"\\^", 3386, kS},
    {"\\`", 3388, kS},
    {"\\~", 3392, kS},
    {"\\dddot", 3580, kS},
    {"\\ddddot", 3581, kS},
    {"\\Hat", 3582, kS},
    {"\\Check", 3583, kS},
    {"\\Tilde", 3584, kS},
    {"\\Acute", 3585, kS},
    {"\\Grave", 3586, kS},
    {"\\Dot", 3587, kS},
    {"\\Ddot", 3588, kS},
    {"\\Breve", 3589, kS},
    {"\\Bar", 3590, kS},
    {"\\Vec", 3591, kS},
    {"\\k", 3592, kS},
    {"\\r", 3593, kS},
    {"\\mathring", 3598, kS},
    {"\\over", 4441, kS},
    {"\\atop", 4442, kS},
    {"\\choose", 4443, kS},
    {"\\above", 4444, kS},
    {"\\overwithdelims", 4445, kL},
    {"\\atopwithdelims", 4446, kL},
    {"\\abovewithdelims", 4447, kL},
    {"\\bf", 5024, kS},
    {"\\cal", 5035, kS},
    {"\\em", 5074, kS},
    {"\\footnotesize", 5091, kL},
    {"\\huge", 5112, kS},
    {"\\Huge", 5113, kS},
    {"\\it", 5123, kS},
    {"\\large", 5132, kS},
    {"\\Large", 5133, kS},
    {"\\LARGE", 5134, kS},
    {"\\normalsize", 5187, kL},
    {"\\rm", 5227, kS},
    {"\\sc", 5233, kS},
    {"\\scriptsize", 5234, kL},
    {"\\sf", 5243, kS},
    {"\\sl", 5248, kS},
    {"\\small", 5250, kS},
    {"\\tiny", 5283, kS},
    {"\\tt", 5290, kS},
    {"\\Bbb", 5332, kS},
    {"\\frak", 5333, kS},
    {"\\userA", 5539, kS},
    {"\\userB", 5540, kS},
    {"\\userC", 5541, kS},
    {"\\userD", 5542, kS},
    {"\\userE", 5543, kS},
    {"\\userF", 5544, kS},
    {"\\userG", 5545, kS},
    {"\\userH", 5546, kS},
    {"\\userI", 5547, kS},
    {"\\userJ", 5548, kS},
    {"\\arccos", 7011, kY},
    {"\\arcsin", 7012, kY},
    {"\\arctan", 7013, kY},
    {"\\arg", 7014, kY},
    {"\\cos", 7052, kY},
    {"\\cosh", 7053, kY},
    {"\\cot", 7054, kY},
    {"\\coth", 7055, kY},
    {"\\csc", 7056, kY},
    {"\\deg", 7066, kY},
    {"\\det", 7067, kY},
    {"\\dim", 7068, kY},
    {"\\exp", 7078, kY},
    {"\\gcd", 7098, kY},
    {"\\hom", 7108, kY},
    {"\\inf", 7120, kY},
    {"\\ker", 7127, kY},
    {"\\lg", 7139, kY},
    {"\\lim", 7140, kY},
    {"\\liminf", 7141, kY},
    {"\\limsup", 7142, kY},
    {"\\ln", 7150, kY},
    {"\\log", 7151, kY},
    {"\\max", 7163, kY},
    {"\\min", 7167, kY},
    {"\\Pr", 7211, kY},
    {"\\sec", 7237, kY},
    {"\\sin", 7246, kY},
    {"\\sinh", 7247, kY},
    {"\\sup", 7263, kY},
    {"\\tan", 7269, kY},
    {"\\tanh", 7270, kY},
    {"\\injlim", 7340, kY},
    {"\\projlim", 7341, kY},
    {"\\varliminf", 7342, kY},
    {"\\varlimsup", 7343, kY},
    {"\\varinjlim", 7344, kY},
    {"\\varprojlim", 7345, kY},
    {"\\int", 8325, kY},
    {"\\iint", 8326, kY},
    {"\\iiint", 8327, kY},
    {"\\iiiint", 8328, kY},
    {"\\idotsint", 8329, kY},
    {"\\Vert", 8330, kY},
    {"\\QWE", 8331, kY},
    {"\\tint", 8462, kY},
    {"\\tiint", 8463, kY},
    {"\\tiiint", 8464, kY},
    {"\\tiiiint", 8465, kY},
    {"\\tidotsint", 8466, kY},
    {"\\toint", 8467, kY},
    {"\\tsum", 8468, kY},
    {"\\tprod", 8469, kY},
    {"\\tbigcap", 8470, kY},
    {"\\tbigwedge", 8471, kY},
    {"\\tbigoplus", 8472, kY},
    {"\\tbigodot", 8473, kY},
    {"\\tbigsqcup", 8474, kY},
    {"\\tcoprod", 8475, kY},
    {"\\tbigcup", 8476, kY},
    {"\\tbigvee", 8477, kY},
    {"\\tbigotimes", 8478, kY},
    {"\\tbiguplus", 8479, kY},
    {"\\dint", 8480, kY},
    {"\\diint", 8481, kY},
    {"\\diiint", 8482, kY},
    {"\\diiiint", 8483, kY},
    {"\\didotsint", 8484, kY},
    {"\\doint", 8485, kY},
    {"\\dsum", 8486, kY},
    {"\\dprod", 8487, kY},
    {"\\dbigcap", 8488, kY},
    {"\\dbigwedge", 8489, kY},
    {"\\dbigoplus", 8490, kY},
    {"\\dbigodot", 8491, kY},
    {"\\dbigsqcup", 8492, kY},
    {"\\dcoprod", 8493, kY},
    {"\\dbigcup", 8494, kY},
    {"\\dbigvee", 8495, kY},
    {"\\dbigotimes", 8496, kY},
    {"\\dbiguplus", 8497, kY},
    {"\\dots", 8505, kY},
    {"\\cents", 8507, kY},
    {"\\yen", 8508, kY},
    {"\\negthinspace", 8512, kY},
    {"\\And", 8594, kY},
    {"\\dotsb", 8594, kY},
    {"\\dotsc", 8594, kY},
    {"\\dotsi", 8594, kY},
    {"\\dotsm", 8594, kY},
    {"\\impliedby", 8594, kY},
    {"\\implies", 8594, kY},
    {"\\colon", 8595, kY},
    {"\\textcurrency", 8610, kY},
    {"\\textpeseta", 8611, kY},
    {"\\L", 8614, kY},
    {"\\l", 8615, kY},
    {"\\O", 8616, kY},
    {"\\o", 8617, kY},
    {"\\P", 8618, kY},
    {"\\S", 8619, kY},
    {"\\AA", 8620, kY},
    {"\\aa", 8621, kY},
    {"\\AE", 8622, kY},
    {"\\ae", 8623, kY},
    {"\\DH", 8624, kY},
    {"\\dh", 8625, kY},
    {"\\DJ", 8626, kY},
    {"\\dj", 8627, kY},
    {"\\TH", 8628, kY},
    {"\\th", 8629, kY},
    {"\\ss", 8630, kY},
    {"\\NG", 8631, kY},
    {"\\ng", 8632, kY},
    {"\\OE", 8633, kY},
    {"\\oe", 8634, kY},
    {"\\pounds", 8635, kY},
    {"\\copyright", 8636, kY},
    {"\\registered", 8637, kY},
    {"\\guillemotleft", 8638, kY},
    {"\\guillemotright", 8639, kY},
    {"\\guilsinglleft", 8640, kY},
    {"\\guilsinglright", 8641, kY},
    {"\\textexclamdown", 8642, kY},
    {"\\textquestiondown", 8643, kY},
    {"\\Delta", 8407, kY},
    {"\\Downarrow", 8407, kY},
    {"\\Gamma", 8407, kY},
    {"\\Im", 8407, kY},
    {"\\Lambda", 8407, kY},
    {"\\Leftarrow", 8407, kY},
    {"\\Leftrightarrow", 8407, kY},
    {"\\Longleftarrow", 8407, kY},
    {"\\Longleftrightarrow", 8407, kY},
    {"\\Longrightarrow", 8407, kY},
    {"\\Omega", 8407, kY},
    {"\\Phi", 8407, kY},
    {"\\Pi", 8407, kY},
    {"\\Psi", 8407, kY},
    {"\\Re", 8407, kY},
    {"\\Rightarrow", 8407, kY},
    {"\\SS", 8407, kY},
    {"\\Sigma", 8407, kY},
    {"\\Theta", 8407, kY},
    {"\\Uparrow", 8407, kY},
    {"\\Updownarrow", 8407, kY},
    {"\\Upsilon", 8407, kY},
    {"\\Xi", 8407, kY},
    {"\\aleph", 8407, kY},
    {"\\alpha", 8407, kY},
    {"\\amalg", 8407, kY},
    {"\\angle", 8407, kY},
    {"\\approx", 8407, kY},
    {"\\ast", 8407, kY},
    {"\\asymp", 8407, kY},
    {"\\backslash", 8407, kY},
    {"\\beta", 8407, kY},
    {"\\bigcap", 8407, kY},
    {"\\bigcirc", 8407, kY},
    {"\\bigcup", 8407, kY},
    {"\\bigodot", 8407, kY},
    {"\\bigoplus", 8407, kY},
    {"\\bigotimes", 8407, kY},
    {"\\bigsqcup", 8407, kY},
    {"\\bigtriangledown", 8407, kY},
    {"\\bigtriangleup", 8407, kY},
    {"\\biguplus", 8407, kY},
    {"\\bigvee", 8407, kY},
    {"\\bigwedge", 8407, kY},
    {"\\bot", 8407, kY},
    {"\\bowtie", 8407, kY},
    {"\\bullet", 8407, kY},
    {"\\cap", 8407, kY},
    {"\\cdot", 8407, kY},
    {"\\cdots", 8407, kY},
    {"\\chi", 8407, kY},
    {"\\circ", 8407, kY},
    {"\\clubsuit", 8407, kY},
    {"\\cong", 8407, kY},
    {"\\coprod", 8407, kY},
    {"\\cup", 8407, kY},
    {"\\dag", 8407, kY},
    {"\\dagger", 8407, kY},
    {"\\dashv", 8407, kY},
    {"\\ddag", 8407, kY},
    {"\\ddagger", 8407, kY},
    {"\\ddots", 8407, kY},
    {"\\delta", 8407, kY},
    {"\\diamond", 8407, kY},
    {"\\diamondsuit", 8407, kY},
    {"\\div", 8407, kY},
    {"\\doteq", 8407, kY},
    {"\\downarrow", 8407, kY},
    {"\\ell", 8407, kY},
    {"\\emptyset", 8407, kY},
    {"\\epsilon", 8407, kY},
    {"\\equiv", 8407, kY},
    {"\\eta", 8407, kY},
    {"\\exists", 8407, kY},
    {"\\flat", 8407, kY},
    {"\\forall", 8407, kY},
    {"\\frown", 8407, kY},
    {"\\gamma", 8407, kY},
    {"\\ge", 8407, kY},
    {"\\geq", 8407, kY},
    {"\\gets", 8407, kY},
    {"\\gg", 8407, kY},
    {"\\hbar", 8407, kY},
    {"\\heartsuit", 8407, kY},
    {"\\hookleftarrow", 8407, kY},
    {"\\hookrightarrow", 8407, kY},
    {"\\i", 8407, kY},
    {"\\iff", 8407, kY},
    {"\\imath", 8407, kY},
    {"\\in", 8407, kY},
    {"\\infty", 8407, kY},
    {"\\intprod", 8407, kY},
    {"\\iota", 8407, kY},
    {"\\j", 8407, kY},
    {"\\jmath", 8407, kY},
    {"\\kappa", 8407, kY},
    {"\\lambda", 8407, kY},
    {"\\lambdabar", 8407, kY},
    {"\\land", 8407, kY},
    {"\\langle", 8407, kY},
    {"\\lbrace", 8407, kY},
    {"\\lceil", 8407, kY},
    {"\\ldots", 8407, kY},
    {"\\le", 8407, kY},
    {"\\leftarrow", 8407, kY},
    {"\\leftharpoondown", 8407, kY},
    {"\\leftharpoonup", 8407, kY},
    {"\\leftrightarrow", 8407, kY},
    {"\\leq", 8407, kY},
    {"\\lfloor", 8407, kY},
    {"\\ll", 8407, kY},
    {"\\lnot", 8407, kY},
    {"\\longleftarrow", 8407, kY},
    {"\\longleftrightarrow", 8407, kY},
    {"\\longmapsto", 8407, kY},
    {"\\longrightarrow", 8407, kY},
    {"\\lor", 8407, kY},
    {"\\lq", 8407, kY},
    {"\\mapsto", 8407, kY},
    {"\\mid", 8407, kY},
    {"\\models", 8407, kY},
    {"\\mp", 8407, kY},
    {"\\mu", 8407, kY},
    {"\\nabla", 8407, kY},
    {"\\natural", 8407, kY},
    {"\\ne", 8407, kY},
    {"\\nearrow", 8407, kY},
    {"\\neg", 8407, kY},
    {"\\neq", 8407, kY},
    {"\\ni", 8407, kY},
    {"\\nobreakspace", 8407, kY},
    {"\\notin", 8407, kY},
    {"\\nu", 8407, kY},
    {"\\nwarrow", 8407, kY},
    {"\\odot", 8407, kY},
    {"\\oiint", 8407, kY},
    {"\\oint", 8407, kY},
    {"\\omega", 8407, kY},
    {"\\ominus", 8407, kY},
    {"\\oplus", 8407, kY},
    {"\\oslash", 8407, kY},
    {"\\otimes", 8407, kY},
    {"\\owns", 8407, kY},
    {"\\parallel", 8407, kY},
    {"\\partial", 8407, kY},
    {"\\perp", 8407, kY},
    {"\\phi", 8407, kY},
    {"\\pi", 8407, kY},
    {"\\pm", 8407, kY},
    {"\\prec", 8407, kY},
    {"\\preceq", 8407, kY},
    {"\\prime", 8407, kY},
    {"\\prod", 8407, kY},
    {"\\propto", 8407, kY},
    {"\\psi", 8407, kY},
    {"\\quotedblbase", 8407, kY},
    {"\\quotesinglbase", 8407, kY},
    {"\\rangle", 8407, kY},
    {"\\rbrace", 8407, kY},
    {"\\rceil", 8407, kY},
    {"\\rfloor", 8407, kY},
    {"\\rho", 8407, kY},
    {"\\rightarrow", 8407, kY},
    {"\\rightharpoondown", 8407, kY},
    {"\\rightharpoonup", 8407, kY},
    {"\\rightleftharpoons", 8407, kY},
    {"\\rq", 8407, kY},
    {"\\searrow", 8407, kY},
    {"\\setminus", 8407, kY},
    {"\\sharp", 8407, kY},
    {"\\sigma", 8407, kY},
    {"\\sim", 8407, kY},
    {"\\simeq", 8407, kY},
    {"\\smallint", 8407, kY},
    {"\\smile", 8407, kY},
    {"\\spadesuit", 8407, kY},
    {"\\sqcap", 8407, kY},
    {"\\sqcup", 8407, kY},
    {"\\sqsubseteq", 8407, kY},
    {"\\sqsupseteq", 8407, kY},
    {"\\star", 8407, kY},
    {"\\subset", 8407, kY},
    {"\\subseteq", 8407, kY},
    {"\\succ", 8407, kY},
    {"\\succeq", 8407, kY},
    {"\\sum", 8407, kY},
    {"\\supset", 8407, kY},
    {"\\supseteq", 8407, kY},
    {"\\surd", 8407, kY},
    {"\\swarrow", 8407, kY},
    {"\\tau", 8407, kY},
    {"\\textasciicircum", 8407, kY},
    {"\\textasciitilde", 8407, kY},
    {"\\textbackslash", 8407, kY},
    {"\\textbar", 8407, kY},
    {"\\textbraceleft", 8407, kY},
    {"\\textbraceright", 8407, kY},
    {"\\textbullet", 8407, kY},
    {"\\textdollar", 8407, kY},
    {"\\textemdash", 8407, kY},
    {"\\textendash", 8407, kY},
    {"\\textfranc", 8407, kY},
    {"\\textgreater", 8407, kY},
    {"\\textless", 8407, kY},
    {"\\textlira", 8407, kY},
    {"\\textperiodcentered", 8407, kY},
    {"\\textquotedbl", 8407, kY},
    {"\\textquotedblleft", 8407, kY},
    {"\\textquotedblright", 8407, kY},
    {"\\textquoteleft", 8407, kY},
    {"\\textquoteright", 8407, kY},
    {"\\textregistered", 8407, kY},
    {"\\textsection", 8407, kY},
    {"\\textsterling", 8407, kY},
    {"\\texttrademark", 8407, kY},
    {"\\textunderscore", 8407, kY},
    {"\\textvisiblespace", 8407, kY},
    {"\\theta", 8407, kY},
    {"\\times", 8407, kY},
    {"\\to", 8407, kY},
    {"\\top", 8407, kY},
    {"\\triangle", 8407, kY},
    {"\\triangleleft", 8407, kY},
    {"\\triangleright", 8407, kY},
    {"\\uparrow", 8407, kY},
    {"\\updownarrow", 8407, kY},
    {"\\uplus", 8407, kY},
    {"\\upsilon", 8407, kY},
    {"\\varepsilon", 8407, kY},
    {"\\varphi", 8407, kY},
    {"\\varpi", 8407, kY},
    {"\\varrho", 8407, kY},
    {"\\varsigma", 8407, kY},
    {"\\vartheta", 8407, kY},
    {"\\vdash", 8407, kY},
    {"\\vdots", 8407, kY},
    {"\\vee", 8407, kY},
    {"\\vert", 8407, kY},
    {"\\wedge", 8407, kY},
    {"\\wp", 8407, kY},
    {"\\wr", 8407, kY},
    {"\\wyrFourier", 8407, kY},
    {"\\wyrLaplace", 8407, kY},
    {"\\xi", 8407, kY},
    {"\\zeta", 8407, kY},
    {"\\Bbbk", 8506, kY},
    {"\\Box", 8506, kY},
    {"\\Bumpeq", 8506, kY},
    {"\\Cap", 8506, kY},
    {"\\Cup", 8506, kY},
    {"\\Diamond", 8506, kY},
    {"\\Doteq", 8506, kY},
    {"\\Eth", 8506, kY},
    {"\\Finv", 8506, kY},
    {"\\Game", 8506, kY},
    {"\\Join", 8506, kY},
    {"\\Lleftarrow", 8506, kY},
    {"\\Lsh", 8506, kY},
    {"\\Rrightarrow", 8506, kY},
    {"\\Rsh", 8506, kY},
    {"\\Subset", 8506, kY},
    {"\\Supset", 8506, kY},
    {"\\Thorn", 8506, kY},
    {"\\Vdash", 8506, kY},
    {"\\Vvdash", 8506, kY},
    {"\\approxeq", 8506, kY},
    {"\\backepsilon", 8506, kY},
    {"\\backprime", 8506, kY},
    {"\\backsim", 8506, kY},
    {"\\backsimeq", 8506, kY},
    {"\\barwedge", 8506, kY},
    {"\\because", 8506, kY},
    {"\\beth", 8506, kY},
    {"\\between", 8506, kY},
    {"\\bigstar", 8506, kY},
    {"\\blacklozenge", 8506, kY},
    {"\\blacksquare", 8506, kY},
    {"\\blacktriangle", 8506, kY},
    {"\\blacktriangledown", 8506, kY},
    {"\\blacktriangleleft", 8506, kY},
    {"\\blacktriangleright", 8506, kY},
    {"\\boxdot", 8506, kY},
    {"\\boxminus", 8506, kY},
    {"\\boxplus", 8506, kY},
    {"\\boxtimes", 8506, kY},
    {"\\bumpeq", 8506, kY},
    {"\\centerdot", 8506, kY},
    {"\\checkmark", 8506, kY},
    {"\\circeq", 8506, kY},
    {"\\circlearrowleft", 8506, kY},
    {"\\circlearrowright", 8506, kY},
    {"\\circledR", 8506, kY},
    {"\\circledS", 8506, kY},
    {"\\circledast", 8506, kY},
    {"\\circledcirc", 8506, kY},
    {"\\circleddash", 8506, kY},
    {"\\complement", 8506, kY},
    {"\\curlyeqprec", 8506, kY},
    {"\\curlyeqsucc", 8506, kY},
    {"\\curlyvee", 8506, kY},
    {"\\curlywedge", 8506, kY},
    {"\\curvearrowleft", 8506, kY},
    {"\\curvearrowright", 8506, kY},
    {"\\daleth", 8506, kY},
    {"\\dasharrow", 8506, kY},
    {"\\dashleftarrow", 8506, kY},
    {"\\dashrightarrow", 8506, kY},
    {"\\diagdown", 8506, kY},
    {"\\diagup", 8506, kY},
    {"\\digamma", 8506, kY},
    {"\\divideontimes", 8506, kY},
    {"\\doteqdot", 8506, kY},
    {"\\dotplus", 8506, kY},
    {"\\doublebarwedge", 8506, kY},
    {"\\doublecap", 8506, kY},
    {"\\doublecup", 8506, kY},
    {"\\downdownarrows", 8506, kY},
    {"\\downharpoonleft", 8506, kY},
    {"\\downharpoonright", 8506, kY},
    {"\\eqcirc", 8506, kY},
    {"\\eqsim", 8506, kY},
    {"\\eqslantgtr", 8506, kY},
    {"\\eqslantless", 8506, kY},
    {"\\eth", 8506, kY},
    {"\\fallingdotseq", 8506, kY},
    {"\\geqq", 8506, kY},
    {"\\geqslant", 8506, kY},
    {"\\ggg", 8506, kY},
    {"\\gggtr", 8506, kY},
    {"\\gimel", 8506, kY},
    {"\\gnapprox", 8506, kY},
    {"\\gneq", 8506, kY},
    {"\\gneqq", 8506, kY},
    {"\\gnsim", 8506, kY},
    {"\\gtrapprox", 8506, kY},
    {"\\gtrdot", 8506, kY},
    {"\\gtreqless", 8506, kY},
    {"\\gtreqqless", 8506, kY},
    {"\\gtrless", 8506, kY},
    {"\\gtrsim", 8506, kY},
    {"\\gvertneqq", 8506, kY},
    {"\\hslash", 8506, kY},
    {"\\intercal", 8506, kY},
    {"\\leadsto", 8506, kY},
    {"\\leftarrowtail", 8506, kY},
    {"\\leftleftarrows", 8506, kY},
    {"\\leftrightarrows", 8506, kY},
    {"\\leftrightharpoons", 8506, kY},
    {"\\leftrightsquigarrow", 8506, kY},
    {"\\leftthreetimes", 8506, kY},
    {"\\leqq", 8506, kY},
    {"\\leqslant", 8506, kY},
    {"\\lessapprox", 8506, kY},
    {"\\lessdot", 8506, kY},
    {"\\lesseqgtr", 8506, kY},
    {"\\lesseqqgtr", 8506, kY},
    {"\\lessgtr", 8506, kY},
    {"\\lesssim", 8506, kY},
    {"\\lhd", 8506, kY},
    {"\\llcorner", 8506, kY},
    {"\\lll", 8506, kY},
    {"\\llless", 8506, kY},
    {"\\lnapprox", 8506, kY},
    {"\\lneq", 8506, kY},
    {"\\lneqq", 8506, kY},
    {"\\lnsim", 8506, kY},
    {"\\looparrowleft", 8506, kY},
    {"\\looparrowright", 8506, kY},
    {"\\lozenge", 8506, kY},
    {"\\lrcorner", 8506, kY},
    {"\\ltimes", 8506, kY},
    {"\\lvertneqq", 8506, kY},
    {"\\maltese", 8506, kY},
    {"\\measuredangle", 8506, kY},
    {"\\mho", 8506, kY},
    {"\\multimap", 8506, kY},
    {"\\nLeftarrow", 8506, kY},
    {"\\nLeftrightarrow", 8506, kY},
    {"\\nRightarrow", 8506, kY},
    {"\\nVDash", 8506, kY},
    {"\\nVdash", 8506, kY},
    {"\\ncong", 8506, kY},
    {"\\nexists", 8506, kY},
    {"\\ngeq", 8506, kY},
    {"\\ngeqq", 8506, kY},
    {"\\ngeqslant", 8506, kY},
    {"\\ngtr", 8506, kY},
    {"\\nleftarrow", 8506, kY},
    {"\\nleftrightarrow", 8506, kY},
    {"\\nleq", 8506, kY},
    {"\\nleqq", 8506, kY},
    {"\\nleqslant", 8506, kY},
    {"\\nless", 8506, kY},
    {"\\nmid", 8506, kY},
    {"\\nparallel", 8506, kY},
    {"\\nprec", 8506, kY},
    {"\\npreceq", 8506, kY},
    {"\\nrightarrow", 8506, kY},
    {"\\nshortmid", 8506, kY},
    {"\\nshortparallel", 8506, kY},
    {"\\nsim", 8506, kY},
    {"\\nsubseteq", 8506, kY},
    {"\\nsubseteqq", 8506, kY},
    {"\\nsucc", 8506, kY},
    {"\\nsucceq", 8506, kY},
    {"\\nsupseteq", 8506, kY},
    {"\\nsupseteqq", 8506, kY},
    {"\\ntriangleleft", 8506, kY},
    {"\\ntrianglelefteq", 8506, kY},
    {"\\ntriangleright", 8506, kY},
    {"\\ntrianglerighteq", 8506, kY},
    {"\\nvDash", 8506, kY},
    {"\\nvdash", 8506, kY},
    {"\\pitchfork", 8506, kY},
    {"\\precapprox", 8506, kY},
    {"\\preccurlyeq", 8506, kY},
    {"\\precnapprox", 8506, kY},
    {"\\precneqq", 8506, kY},
    {"\\precnsim", 8506, kY},
    {"\\precsim", 8506, kY},
    {"\\restriction", 8506, kY},
    {"\\rhd", 8506, kY},
    {"\\rightarrowtail", 8506, kY},
    {"\\rightleftarrows", 8506, kY},
    {"\\rightrightarrows", 8506, kY},
    {"\\rightsquigarrow", 8506, kY},
    {"\\rightthreetimes", 8506, kY},
    {"\\risingdotseq", 8506, kY},
    {"\\rtimes", 8506, kY},
    {"\\shortmid", 8506, kY},
    {"\\shortparallel", 8506, kY},
    {"\\smallfrown", 8506, kY},
    {"\\smallsetminus", 8506, kY},
    {"\\smallsmile", 8506, kY},
    {"\\sphericalangle", 8506, kY},
    {"\\sqsubset", 8506, kY},
    {"\\sqsupset", 8506, kY},
    {"\\square", 8506, kY},
    {"\\subseteqq", 8506, kY},
    {"\\subsetneq", 8506, kY},
    {"\\subsetneqq", 8506, kY},
    {"\\succapprox", 8506, kY},
    {"\\succcurlyeq", 8506, kY},
    {"\\succnapprox", 8506, kY},
    {"\\succneqq", 8506, kY},
    {"\\succnsim", 8506, kY},
    {"\\succsim", 8506, kY},
    {"\\supseteqq", 8506, kY},
    {"\\supsetneq", 8506, kY},
    {"\\supsetneqq", 8506, kY},
    {"\\therefore", 8506, kY},
    {"\\thickapprox", 8506, kY},
    {"\\thicksim", 8506, kY},
    {"\\thorn", 8506, kY},
    {"\\triangledown", 8506, kY},
    {"\\trianglelefteq", 8506, kY},
    {"\\triangleq", 8506, kY},
    {"\\trianglerighteq", 8506, kY},
    {"\\twoheadleftarrow", 8506, kY},
    {"\\twoheadrightarrow", 8506, kY},
    {"\\ulcorner", 8506, kY},
    {"\\unlhd", 8506, kY},
    {"\\unrhd", 8506, kY},
    {"\\upharpoonleft", 8506, kY},
    {"\\upharpoonright", 8506, kY},
    {"\\upuparrows", 8506, kY},
    {"\\urcorner", 8506, kY},
    {"\\vDash", 8506, kY},
    {"\\varkappa", 8506, kY},
    {"\\varnothing", 8506, kY},
    {"\\varpropto", 8506, kY},
    {"\\varsubsetneq", 8506, kY},
    {"\\varsubsetneqq", 8506, kY},
    {"\\varsupsetneq", 8506, kY},
    {"\\varsupsetneqq", 8506, kY},
    {"\\vartriangle", 8506, kY},
    {"\\vartriangleleft", 8506, kY},
    {"\\vartriangleright", 8506, kY},
    {"\\veebar", 8506, kY},
};

// One row shape for four tables that differ only in what the value means: an argument pattern, an
// argument mask, a character code or another command code. None of the rows holds a value of 0,
// which lets ValueOfCode use 0 for a code that has no row.
struct CodeValue {
    CommandCode code;
    std::uint32_t value;
};

// Tables keyed by code, sorted by code.
// Argument patterns (octal digits per argument, first argument lowest).
constexpr CodeValue kArgPatterns[] = {
    {514, 729},  {1001, 73},  {1002, 11},      {1003, 41},   {1004, 9},    {1005, 9},   {1006, 1},     {1007, 1},     {1010, 1},
    {1018, 11},  {1025, 11},  {1026, 1},       {1027, 1},    {1036, 11},   {1037, 1},   {1042, 1},     {1043, 1},     {1044, 11},
    {1047, 1},   {1048, 1},   {1058, 721},     {1059, 11},   {1070, 203},  {1075, 1},   {1076, 1},     {1079, 1},     {1086, 1},
    {1088, 11},  {1089, 3},   {1093, 11},      {1094, 75},   {1095, 1},    {1096, 90},  {1099, 1},     {1100, 9},     {1110, 1},
    {1111, 1},   {1114, 1},   {1115, 1},       {1116, 1},    {1117, 1},    {1118, 9},   {1121, 1},     {1124, 3},     {1129, 11},
    {1137, 1},   {1143, 10},  {1144, 3},       {1145, 1},    {1152, 90},   {1156, 11},  {1160, 45},    {1161, 5},     {1164, 1},
    {1170, 73},  {1171, 594}, {1172, 729},     {1173, 25},   {1174, 4825}, {1175, 9},   {1176, 1},     {1179, 1},     {1180, 1625},
    {1183, 3},   {1185, 3},   {1188, 1},       {1192, 1},    {1193, 26},   {1194, 1},   {1195, 1},     {1196, 3},     {1197, 1},
    {1198, 1},   {1199, 1},   {1202, 75},      {1209, 1},    {1215, 10},   {1219, 729}, {1220, 1},     {1221, 729},   {1222, 4825},
    {1228, 1},   {1229, 1},   {1230, 75},      {1231, 729},  {1232, 9},    {1240, 9},   {1241, 9},     {1242, 9},     {1244, 11},
    {1245, 1},   {1253, 11},  {1254, 9},       {1264, 1},    {1277, 1},    {1281, 1},   {1284, 11},    {1291, 3},     {1292, 43},
    {1293, 1},   {1296, 1},   {1297, 1},       {1299, 1},    {1300, 1},    {1302, 1},   {1304, 10},    {1305, 1},     {1306, 1},
    {1308, 1},   {1309, 1},   {1310, 1},       {1311, 1},    {1313, 1},    {1315, 9},   {1316, 1},     {1318, 1},     {1321, 1},
    {1323, 1},   {1324, 1},   {1334, 25},      {1335, 203},  {1336, 203},  {1337, 75},  {1338, 1},     {1339, 1},     {1346, 4825},
    {1347, 3},   {1348, 1},   {1350, 1},       {1354, 1},    {1355, 1},    {1359, 11},  {1360, 37449}, {1383, 3},     {1384, 3},
    {1397, 11},  {1398, 11},  {1399, 1},       {1400, 11},   {1401, 1},    {1402, 1},   {1403, 9},     {1404, 1625},  {1405, 1},
    {1406, 1},   {1410, 1},   {1411, 1},       {1412, 1},    {1414, 1},    {1415, 1},   {1416, 1},     {1417, 1},     {1420, 1},
    {1421, 1},   {1422, 1},   {1423, 1},       {1424, 1},    {1425, 1},    {1426, 1},   {1427, 1},     {1428, 1},     {1429, 1},
    {1430, 1},   {1431, 1},   {1432, 1},       {1433, 1},    {1434, 1},    {1435, 1},   {1436, 9},     {1437, 9},     {1438, 9},
    {1439, 9},   {1440, 9},   {1448, 1},       {1449, 1},    {1450, 1},    {1451, 1},   {1452, 9},     {1459, 1},     {1460, 9},
    {1461, 73},  {1498, 1},   {1499, 1},       {1500, 1},    {1501, 1},    {1502, 1},   {1503, 1},     {1509, 89},    {1510, 1},
    {1511, 1},   {1513, 1},   {1516, 2396745}, {1518, 9},    {1519, 9},    {1520, 73},  {1521, 585},   {1522, 585},   {1523, 4681},
    {1524, 9},   {1525, 1},   {1526, 9},       {1527, 9},    {1528, 9},    {1529, 73},  {1530, 73},    {1531, 585},   {1532, 585},
    {1533, 585}, {1534, 585}, {1535, 4681},    {1536, 4681}, {1537, 9},    {1538, 1},   {1549, 729},   {1550, 729},   {1552, 1},
    {1553, 9},   {1554, 1},   {1555, 1},       {1556, 11},   {1557, 75},   {1558, 1},   {1559, 1},     {1562, 601},   {1564, 1},
    {1565, 1},   {1566, 9},   {1568, 1},       {1569, 9},    {1570, 11},   {1571, 11},  {1572, 37467}, {1573, 37449}, {1575, 11},
    {1576, 585}, {1577, 1},   {1578, 1},       {1579, 73},   {1596, 1},    {1597, 1},   {1602, 1},     {1603, 1},     {1604, 1},
    {1605, 1},   {1606, 9},   {1607, 9},       {1608, 9},    {1609, 73},   {1612, 9},   {1613, 585},   {1644, 1},     {1645, 1},
    {2039, 47},  {2040, 5},   {2200, 47},      {2201, 5},    {2206, 47},   {2207, 5},   {2238, 47},    {2239, 5},     {2257, 47},
    {2258, 5},   {2259, 47},  {2260, 5},       {2261, 47},   {2262, 5},    {3000, 1},   {3019, 1},     {3020, 1},     {3033, 1},
    {3034, 1},   {3041, 1},   {3057, 1},       {3065, 1},    {3071, 1},    {3101, 1},   {3102, 1},     {3103, 1},     {3265, 1},
    {3282, 1},   {3294, 1},   {3301, 1},       {3303, 1},    {3363, 1},    {3368, 1},   {3374, 1},     {3379, 1},     {3386, 1},
    {3388, 1},   {3392, 1},   {3580, 1},       {3581, 1},    {3582, 1},    {3583, 1},   {3584, 1},     {3585, 1},     {3586, 1},
    {3587, 1},   {3588, 1},   {3589, 1},       {3590, 1},    {3591, 1},    {3592, 1},   {3593, 1},     {3598, 1},     {4444, 2},
    {4445, 9},   {4446, 9},   {4447, 137},
};

// Argument masks: bit 0 for the first argument of the pattern.
constexpr CodeValue kArgMasks[] = {
    {1079, 1}, {1094, 6}, {1095, 1}, {1117, 1}, {1194, 1},  {1195, 1},   {1253, 2},  {1296, 1},  {1297, 1},  {1310, 1},  {1311, 1},
    {1436, 3}, {1437, 3}, {1438, 3}, {1439, 3}, {1440, 3},  {1448, 1},   {1449, 1},  {1450, 1},  {1451, 1},  {1452, 3},  {1460, 2},
    {1461, 6}, {1498, 1}, {1499, 1}, {1500, 1}, {1513, 1},  {1516, 176}, {1519, 3},  {1520, 7},  {1521, 15}, {1522, 15}, {1523, 31},
    {1527, 3}, {1528, 3}, {1529, 7}, {1530, 7}, {1531, 15}, {1532, 15},  {1533, 15}, {1534, 15}, {1535, 31}, {1536, 31}, {1570, 3},
    {1571, 3}, {1573, 2}, {1578, 1}, {1579, 3}, {3000, 1},  {3019, 1},   {3020, 1},  {3033, 1},  {3034, 1},  {3041, 1},  {3057, 1},
    {3065, 1}, {3071, 1}, {3101, 1}, {3102, 1}, {3103, 1},  {3265, 1},   {3282, 1},  {3294, 1},  {3301, 1},  {3303, 1},  {3580, 1},
    {3581, 1}, {3582, 1}, {3583, 1}, {3584, 1}, {3585, 1},  {3586, 1},   {3587, 1},  {3588, 1},  {3589, 1},  {3590, 1},  {3591, 1},
};

// Combining marks of the accent commands.
constexpr CodeValue kAccentMarks[] = {
    {3000, 0x0301}, {3019, 0x0331}, {3020, 0x0304}, {3033, 0x0306}, {3034, 0x0327}, {3041, 0x030C}, {3057, 0x0323}, {3065, 0x0308},
    {3071, 0x0307}, {3101, 0x0300}, {3102, 0x030B}, {3103, 0x0302}, {3265, 0xE0C9}, {3282, 0x0303}, {3294, 0x0306}, {3301, 0x030C},
    {3303, 0x20D6}, {3363, 0x0308}, {3368, 0x0301}, {3374, 0x0307}, {3379, 0x0304}, {3386, 0x0302}, {3388, 0x0300}, {3392, 0x0303},
    {3580, 0x20DB}, {3581, 0x20DC}, {3582, 0xE0C7}, {3583, 0xE0C3}, {3584, 0xE0C8}, {3585, 0xE0C0}, {3586, 0xE0C4}, {3587, 0xE0C5},
    {3588, 0xE0C6}, {3589, 0xE0C2}, {3590, 0xE0C1}, {3591, 0xE0CA}, {3592, 0x0328}, {3593, 0x030A}, {3598, 0x030A},
};

// Commands the reader hands on as raw TeX with their arguments.
constexpr CommandCode kKeptAsTeX[] = {
    8,    9,    15,   16,   17,   21,   22,   30,   31,   32,   38,   45,   46,   49,   50,   51,   60,   61,   62,   63,   64,
    69,   73,   77,   80,   81,   82,   83,   84,   85,   87,   90,   92,   97,   104,  105,  107,  119,  122,  125,  126,  130,
    131,  135,  138,  146,  149,  153,  154,  157,  158,  159,  166,  168,  169,  181,  184,  186,  189,  190,  191,  203,  204,
    205,  208,  210,  213,  216,  217,  218,  223,  224,  226,  235,  236,  249,  252,  266,  267,  271,  272,  273,  274,  275,
    276,  278,  279,  285,  286,  287,  288,  289,  295,  298,  307,  312,  601,  1000, 1001, 1003, 1004, 1005, 1006, 1007, 1010,
    1037, 1042, 1043, 1048, 1075, 1086, 1096, 1100, 1114, 1115, 1116, 1118, 1121, 1145, 1152, 1160, 1161, 1164, 1173, 1175, 1176,
    1179, 1180, 1185, 1192, 1197, 1199, 1202, 1209, 1219, 1221, 1222, 1228, 1229, 1231, 1232, 1240, 1241, 1242, 1244, 1245, 1281,
    1291, 1292, 1293, 1299, 1300, 1302, 1359, 1404, 1410, 1411, 1412, 1414, 1420, 1421, 1422, 1423, 1424, 1425, 1426, 1427, 1428,
    1429, 1430, 1431, 1432, 1433, 1434, 1435, 1459, 1501, 1502, 1503, 1555, 1644, 1645,
};

// From the code of a command to the code of its starred form, as 2238 (\section) to 2239
// (\section*). 1172 and 1221 map to themselves: a star on \newcommand or \renewcommand is accepted
// and changes nothing in the code. 1384, 1404, 1603 and 1604 have no name in kEntries, so a lookup
// by name never yields them; they are reached through this table.
constexpr CodeValue kStarredForms[] = {
    {1042, 1043}, {1110, 1111}, {1172, 1172}, {1180, 1404}, {1198, 1604}, {1220, 1603}, {1221, 1221}, {1305, 1306}, {1308, 1309},
    {1338, 1339}, {1383, 1384}, {2039, 2040}, {2200, 2201}, {2206, 2207}, {2238, 2239}, {2257, 2258}, {2259, 2260}, {2261, 2262},
};

// Compares each row with the one before it at compile time, so a table that breaks the order stops
// the build instead of making a binary search miss rows at run time.
template <std::size_t N> constexpr bool SortedByCode(const CodeValue (&table)[N])
{
    for (std::size_t i = 1; i < N; ++i) {
        // Equal codes fail too, not only falling ones: the search stops at the first row of a
        // code, so a second row for it could never be read.
        if (table[i - 1].code >= table[i].code) return false;
    }
    return true;
}
// ValueOfCode searches these four tables by halving, which is only right on sorted rows. A new row
// goes in at the place of its code, not at the end.
static_assert(SortedByCode(kArgPatterns));
static_assert(SortedByCode(kArgMasks));
static_assert(SortedByCode(kAccentMarks));
static_assert(SortedByCode(kStarredForms));
// A list of bare codes is only asked whether it contains a code, so plain ascending order is
// enough here and a repeated code would do no harm.
static_assert(std::is_sorted(std::begin(kKeptAsTeX), std::end(kKeptAsTeX)));

// Binary search for the row of a code. For 1094 in kArgPatterns it stops at the row {1094, 75} and
// gives 75; for 600 it stops at the next higher row, 1001, sees that the codes differ and gives 0.
template <std::size_t N> std::uint32_t ValueOfCode(const CodeValue (&table)[N], int code)
{
    // Zero and negative numbers mean no command, and no code lies above 0xFFFF, so such input is
    // answered before the search.
    if (code <= 0 || code > 0xFFFF) return 0;
    const auto* end = table + N;
    const auto* it = std::lower_bound(table, end, code, [](const CodeValue& entry, int c) { return entry.code < c; });
    // The end test has to come first: for a code above the last row, such as 5000 in kArgPatterns,
    // whose last code is 4447, the search returns the end, which must not be read.
    return (it != end && it->code == code) ? it->value : 0;
}

// An open-addressed hash index from names (without the backslash) to codes.
// Built once; lookups compare lengths first and never allocate.
class NameIndex {
public:
    // Fills the index with the names of one class in two passes over kEntries, the first to count
    // them and so fix the table size, the second to place them. Since the table never grows
    // afterwards, no name has to be placed twice.
    void Build(KeywordTable which)
    {
        std::size_t count = 0;
        for (const auto& entry : kEntries) {
            // Rows that the second pass leaves out for want of a backslash are counted as well;
            // the count only sets the size, so it may be too high but not too low.
            if (entry.table == which) ++count;
        }
        // The size is a power of two, at least 16 and at least twice the count: 100 names take the
        // steps 16, 32, 64, 128 and end at 256. At least half the slots therefore stay empty, and
        // it is an empty slot that ends the probing loops here and in Find. A table allowed to
        // fill up would make a search for an unknown name run for ever.
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        // Every slot starts with code 0, the mark of an empty one, and whatever an earlier Build
        // left is dropped.
        slots_.assign(capacity, Slot{});
        // With a power of two as capacity, masking does the work of a remainder: for 256 slots the
        // mask is 255, and the step after slot 255 gives 256 & 255 = 0, back at the start.
        mask_ = static_cast<std::uint32_t>(capacity - 1);
        for (const auto& entry : kEntries) {
            // A name without a backslash cannot be looked up here, since callers strip that
            // character first. The apostrophe is such a row in the symbol class; SymbolCode
            // answers it on its own.
            if (entry.table != which || entry.name[0] != '\\') continue;
            // The view starts behind the backslash and points into the string literal of the row.
            // Literals live as long as the program, so the slots can keep the bare pointer without
            // a copy.
            std::string_view name(entry.name + 1);
            // The hash gives the first slot to try; if it is taken, the name moves on to the next
            // free one. Find walks the same path, so both must use the same hash, mask and step.
            std::uint32_t i = Hash(name.data(), name.size()) & mask_;
            while (slots_[i].code != 0) i = (i + 1) & mask_;
            // An entry must not have code 0, or its slot would still count as empty and the next
            // name could overwrite it. Were a name listed twice in one class, the later row would
            // land behind the earlier one and stay hidden.
            slots_[i] = Slot{name.data(), static_cast<std::uint32_t>(name.size()), entry.code};
        }
    }

    // Walks from the hashed slot until the name or an empty slot turns up, the latter giving 0.
    // Build must have run, because without slots even the first access is out of range. The name
    // is given by its length and needs no terminating zero; case counts, so \l and \L are two
    // names.
    CommandCode Find(const char* name, std::size_t length) const
    {
        std::uint32_t i = Hash(name, length) & mask_;
        while (slots_[i].code != 0) {
            const Slot& slot = slots_[i];
            // The length test is a cheap filter and also keeps the comparison within the caller's
            // bytes, as both sides then have exactly this many characters.
            if (slot.length == length && std::memcmp(slot.name, name, length) == 0) { return slot.code; }
            // A different name in the slot proves nothing, for the wanted one may have been pushed
            // further along when the index was built.
            i = (i + 1) & mask_;
        }
        return 0;
    }

private:
    // One place in the index. It owns nothing; the name belongs to the literal in kEntries.
    struct Slot {
        const char* name = nullptr;
        // Kept because the stored name is compared by length and bytes, which spares a strlen for
        // every slot passed.
        std::uint32_t length = 0;
        // Zero means the slot is empty, and the loops test this field alone to see whether a slot
        // is in use.
        CommandCode code = 0;
    };

    // FNV-1a over the bytes of the name, with a final fold. It needs no strong mixing, since a
    // collision costs one more step and never a wrong answer: Find compares the name itself.
    static std::uint32_t Hash(const char* text, std::size_t length)
    {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i < length; ++i) {
            // Without the cast, a byte above 0x7F would be sign-extended where char is signed and
            // would disturb the upper 24 bits, so the hash of the same bytes would depend on the
            // platform.
            h ^= static_cast<unsigned char>(text[i]);
            h *= 16777619u;
        }
        // The mask keeps only the low bits of the result, so the high ones are folded down to let
        // them have a say in the choice of slot.
        return h ^ (h >> 15);
    }

    // Its size is settled in Build and stays fixed, always a power of two.
    std::vector<Slot> slots_;
    // The number of slots less one; valid only together with the slots set in the same Build.
    std::uint32_t mask_ = 0;
};

// One index for each class that is looked up by name. The special class has none, because
// KeywordCode recognises those tokens from their first character.
struct NameIndexes {
    NameIndex symbol;
    NameIndex shortNames;
    NameIndex longNames;
    NameIndexes()
    {
        symbol.Build(KeywordTable::Symbol);
        shortNames.Build(KeywordTable::Short);
        longNames.Build(KeywordTable::Long);
    }
};

const NameIndexes& Indexes()
{
    // A function-local static is built on the first call, and the language sees to it that this
    // happens once even if several threads arrive together. After that the indexes are only read.
    // No other static object can meet them before they are built.
    static const NameIndexes indexes;
    return indexes;
}

// Longest name, without its backslash, that the short index holds. KeywordCode repeats this border
// as a literal: its test for 11 characters is this 9, plus one for the backslash, plus one to be
// past the limit. The two and the classes in kEntries have to change together.
constexpr int kShortNameMax = 9;

// Collects the features met so far, one bit for each. In this code bits are only ever added, so
// they last from one document to the next unless a caller clears them through ReaderFeatureFlags.
std::uint32_t g_readerFeatureFlags = 0;
// The single dictionary of the reader. Null until CreateReaderDefinitions is called and again
// after FreeReaderDefinitions.
std::unique_ptr<ReaderDictionary> g_readerDefinitions;

// Given to the name table, which knows its values only as void pointers. The cast is right because
// Add stores a pointer of exactly the type DictionaryValue*; a pointer to a derived class stored
// directly as void* could not be turned back this way.
void DeleteDictionaryValue(void* value) { delete static_cast<DictionaryValue*>(value); }

}  // namespace

// A view of the static table itself, so it stays valid for the whole run. The rows come in table
// order with their backslashes, special characters included, and one code can turn up under
// several names, as 1405 does for \emph and \textbf.
std::span<const KeywordEntry> AllKeywordEntries() { return std::span<const KeywordEntry>(kEntries); }

// Takes the name without its backslash. The count in available says how many characters may be
// read from name on and may reach past the name; it matters only for the look at the following
// brace.
CommandCode KeywordCodeShort(const char* name, int length, bool math, int available)
{
    // Longer names are turned away rather than passed on to the long index; choosing between the
    // two is the caller's part.
    if (name == nullptr || length <= 0 || length > kShortNameMax) return 0;
    CommandCode code = Indexes().shortNames.Find(name, static_cast<std::size_t>(length));
    // \Bbb, \cal and \frak directly followed by a brace are math alphabets
    // in mathematics and declarations everywhere else.
    if (math && (code == 5332 || code == 5035 || code == 5333) && available > length && name[length] == '{') {
        // With mathematics on, \cal{A} arrives as cal with length 3, and the brace at position 3
        // leads here, while \cal A keeps its own code 5035. The test of available against length
        // comes before that character is read, so a name at the very end of the buffer is never
        // read past.
        return CommandClass::kMathAlphabet;
    }
    return code;
}

// The counterpart of KeywordCodeShort for names of ten characters and more. It needs no
// mathematics flag, since the three names whose code depends on it are all short.
CommandCode KeywordCodeLong(const char* name, int length)
{
    if (name == nullptr || length <= kShortNameMax) return 0;
    return Indexes().longNames.Find(name, static_cast<std::size_t>(length));
}

// Takes the token with its first character, backslash included, and decides by that character;
// only a backslash leads to an index. Characters that begin no keyword give 0, as do null and
// empty input.
CommandCode KeywordCode(const char* text, int length, bool math, int available)
{
    if (text == nullptr || length <= 0) return 0;
    // A caller may pass an available count smaller than the token, so the larger of the two is
    // taken. It is used for the brace case, which may look at one character beyond the token.
    const int readable = std::max(length, available);
    switch (text[0]) {
    // Goes by the length alone and does not look at the second character, so the caller must pass
    // a longer token only for a real $$.
    case '$': return length == 1 ? 408 : 409;
    case '%':
        // These two markers begin like an ordinary comment, so they need an exact match of length
        // and text. Anything else after a percent sign, including a longer token that starts with
        // a marker, is the plain comment code 352.
        if (length == 9 && std::memcmp(text, "%WYRMACRO", 9) == 0) return 1559;
        if (length == 8 && std::memcmp(text, "%WYRDATA", 8) == 0) return 1568;
        return 352;
    case '&': return 353;
    case '^': return 1355;
    case '_': return 1354;
    case '}': return 357;
    case '~': return 358;
    // Looks ahead to tell an empty group from an opening brace: { followed by } gives 517 even
    // when the token passed in is just the one brace. A caller that gets 517 must therefore count
    // on two characters, whatever length it gave.
    case '{': return (readable > 1 && text[1] == '}') ? 517 : 356;
    case '\\':
        if (length >= 11) return KeywordCodeLong(text + 1, length - 1);
        // Both counts shrink by one because the name starts one character later. A lone backslash
        // leaves length 0 and comes back as 0. An available count of 0 becomes -1, which simply
        // rules out the look at the next character.
        return KeywordCodeShort(text + 1, length - 1, math, available - 1);
    default: return 0;
    }
}

// Looks only among the symbols. Many of them share a code: \alpha and \leq both give 8407, so a
// caller that must tell them apart has to keep the name as well.
CommandCode SymbolCode(const char* text, int length)
{
    if (text == nullptr || length <= 0) return 0;
    // The apostrophe is the one symbol without a backslash and is recognised by its first
    // character; all other text without a backslash is no symbol.
    if (text[0] != '\\') return text[0] == '\'' ? 419 : 0;
    // A backslash alone has no name to look up.
    if (length < 2) return 0;
    return Indexes().symbol.Find(text + 1, static_cast<std::size_t>(length - 1));
}

// Groups codes under the feature of the document they give away, so that several commands can set
// the same bit. Every other code gives 0, which adds nothing when it is combined with the flags.
std::uint32_t FeatureFlagOfCode(int code)
{
    switch (code) {
    case 268: return ReaderFeature::kTableOfContents;
    case 147: return ReaderFeature::kListOfFigures;
    case 148: return ReaderFeature::kListOfTables;
    case 1099:
    case 1198:
    case 1220:
    case 1572:
    // 1603 and 1604 are the starred forms of \ref and \pageref. No name leads to them, so they can
    // only come from a caller that went through StarredFormCode; LookupCommandCode alone never
    // sets the flag by way of these two.
    case 1603:
    case 1604:
    case 1613: return ReaderFeature::kReferences;
    case 1044:
    case 1318: return ReaderFeature::kCitations;
    case 1026: return ReaderFeature::kBibliography;
    case 1117:
    case 1460:
    case 1461: return ReaderFeature::kIndex;
    default: return 0;
    }
}

// Hands out the variable itself and not a copy, so a caller can read the bits and also set them
// back to zero before the next document.
std::uint32_t& ReaderFeatureFlags() { return g_readerFeatureFlags; }

// The full lookup for a token, and the one that leaves a trace: calling it with \cite not only
// gives 1044 but also marks the document as having citations. SymbolCode and KeywordCode find the
// same codes without touching the flags.
CommandCode LookupCommandCode(const char* text, int length, bool math, int available)
{
    // Symbols come first, so they would win if a name stood in both kinds of table. The early
    // return skips the flags without loss, because no symbol code belongs to a feature.
    CommandCode code = SymbolCode(text, length);
    if (code != 0) return code;
    code = KeywordCode(text, length, math, available);
    // A code of 0 or one without a feature adds no bit, so the result needs no test first.
    g_readerFeatureFlags |= FeatureFlagOfCode(code);
    return code;
}

// To read the pattern, take the lowest three bits for an argument, shift right by three and stop
// at zero. Digit 1 is an argument in braces and 3 an optional one in brackets. \rule has 75, octal
// 113: one bracket, then two braces. \newcommand has 729, octal 1331: brace, bracket, bracket,
// brace. A result of 0 means that no arguments are listed for the code.
std::uint32_t CommandArgPattern(int code) { return ValueOfCode(kArgPatterns, code); }

bool IsKeptAsTeX(int code)
{
    // The range has to be checked before the cast below: in a 16-bit type 65544 would turn into 8,
    // which is on the list.
    if (code <= 0 || code > 0xFFFF) return false;
    return std::binary_search(std::begin(kKeptAsTeX), std::end(kKeptAsTeX), static_cast<CommandCode>(code));
}

// The bits count the arguments of CommandArgPattern, optional ones included. \frac has the pattern
// octal 113 and the mask 6, binary 110, which picks the second and third argument and passes over
// the bracket; \sqrt with octal 13 and mask 2 picks the one in braces.
std::uint32_t CommandArgMask(int code) { return ValueOfCode(kArgMasks, code); }

// Gives 0 when the command has no starred form, so a caller has to test the result before using it
// as a code. For \newcommand it gives back the same code.
int StarredFormCode(int code) { return static_cast<int>(ValueOfCode(kStarredForms, code)); }

// Gives the mark as a character code, the same one for the text and the mathematics accent: \'
// (3368) and \acute (3000) both give 0x0301. The values from 0xE0C0 to 0xE0CA lie in Unicode's
// private use area and mean something only to a font or converter that knows them. 0 says that the
// code is no accent.
std::uint32_t AccentCombiningMark(int code) { return ValueOfCode(kAccentMarks, code); }

// 136 is \left and 225 is \right.
bool IsLeftOrRight(int code) { return code == 136 || code == 225; }

// The range covers the four bars \lvert, \lVert, \rvert and \rVert, which have codes of their own
// and would be missed by a test for the shared code alone.
bool IsAMSMathCode(int code) { return (code >= 393 && code <= 396) || code == CommandClass::kAmsMath; }

// --- Definitions dictionary ----------------------------------------------------

const char* EnvironmentDefinition::ArgumentText(int index) const
{
    // Four arguments at most are kept, the same limit that SetArgument applies. An index outside
    // them is answered like an argument that is not there.
    if (index < 0 || index >= 4) return nullptr;
    const int offset = argumentOffsets[index];
    // A negative offset has no text behind it, and one at or past the end of the buffer would
    // point outside it; both give null. An argument stored as empty is different: it gives an
    // empty string.
    if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) return nullptr;
    // Points into the buffer, where SetArgument has put a zero behind the text. A later
    // SetArgument may move the buffer, so the pointer must not be kept across one.
    return text.data() + offset;
}

// Appends the text to one common buffer and remembers where it starts. Into an empty buffer, [2]
// as argument 0 gets offset 0 and fills four bytes with its zero, so argument 1 starts at 4.
// Setting an index again points it at the new text and leaves the old bytes in place.
void EnvironmentDefinition::SetArgument(int index, const char* argument, int length)
{
    // Null is accepted together with length 0, which stores an empty argument. Other bad input
    // changes nothing and is not reported.
    if (index < 0 || index >= 4 || length < 0 || (argument == nullptr && length > 0)) return;
    // Must come before the insertion, as the size at this moment is the start of the new text.
    argumentOffsets[index] = static_cast<int>(text.size());
    text.insert(text.end(), argument, argument + length);
    // The zero separates this argument from the next and lets readers such as
    // NewEnvironmentPattern stop without knowing the length.
    text.push_back('\0');
}

// The table is given the function that deletes values, so what Add hands over is freed along with
// its entry and not by the code that made it.
ReaderDictionary::ReaderDictionary() : table_(31, true, DeleteDictionaryValue) { table_.SetKeyMode(NameTable::kBytesExact); }

// Needs no walk over the entries: the values go with the table, which holds their delete function.
ReaderDictionary::~ReaderDictionary() = default;

// Takes over the value and enters it under name and kind together, so an environment and a tag of
// the same name stand side by side. A second definition of the same name and kind takes the place
// of the first. When it returns false, the value passed in has been freed.
bool ReaderDictionary::Add(const char* name, int length, std::int32_t kind, std::unique_ptr<DictionaryValue> value)
{
    // Each entry needs one definite kind, so the kind that stands for any of them is refused, as
    // are a missing name and a missing value.
    if (name == nullptr || length <= 0 || kind == DictionaryKind::kAny || !value) return false;
    const auto size = static_cast<std::uint32_t>(length);
    // The old entry has to go first, because AddIfAbsent would refuse the name while it is there.
    // Pointers that Find gave out for the old definition end with it.
    table_.Remove(name, size, kind);
    // The serial records the order of definition, which is what RollBack goes by. The number is
    // used up even if the entry is then refused, which leaves a gap but keeps the order.
    value->serial = nextSerial_++;
    DictionaryValue* raw = value.release();
    if (!table_.AddIfAbsent(name, size, kind, static_cast<void*>(raw))) {
        // The unique_ptr has already let go and the table has not taken the value, so nobody else
        // would free it.
        delete raw;
        return false;
    }
    return true;
}

// The value still belongs to the dictionary. The pointer is good until the entry is replaced,
// removed or rolled back, or the dictionary itself is freed, so it should be used at once and not
// stored.
DictionaryValue* ReaderDictionary::Find(const char* name, int length, std::int32_t kind) const
{
    if (name == nullptr || length <= 0) return nullptr;
    void* value = nullptr;
    if (!table_.Lookup(name, static_cast<std::uint32_t>(length), kind, value)) return nullptr;
    return static_cast<DictionaryValue*>(value);
}

// False means that there was nothing to remove or that the name was empty. On success the value is
// gone too, along with any pointer Find gave for it.
bool ReaderDictionary::Remove(const char* name, int length, std::int32_t kind)
{
    if (name == nullptr || length <= 0) return false;
    return table_.Remove(name, static_cast<std::uint32_t>(length), kind);
}

// Drops every definition whose serial is the mark or higher, that is, all that were added from the
// mark on. With serials 1 to 8 in use, a mark of 5 removes 5 to 8 and keeps 1 to 4.
void ReaderDictionary::RollBack(std::uint32_t mark)
{
    // Holds copies of the names with their kinds and not the entries, which are gone once their
    // removal begins.
    std::vector<std::pair<TextString, std::int32_t>> doomed;
    TextString name;
    std::int32_t tag = 0;
    void* value = nullptr;
    // The walk starts from null and goes on from the entry it last returned, so that entry must
    // still exist at each step.
    for (const NameTableEntry* entry = table_.NextInOrder(nullptr, name, tag, value); entry != nullptr;
         entry = table_.NextInOrder(entry, name, tag, value)) {
        if (value != nullptr && static_cast<DictionaryValue*>(value)->serial >= mark) { doomed.emplace_back(name, tag); }
    }
    // Removal waits until the walk is over, since deleting the current entry would take away the
    // place from which the walk continues.
    for (const auto& [doomedName, doomedTag] : doomed) {
        table_.Remove(doomedName.c_str(), static_cast<std::uint32_t>(doomedName.GetLength()), doomedTag);
    }
    // The next definition takes up the numbering at the mark: with the counter at 9 and a mark of
    // 5 it goes back to 5. A mark ahead of the counter changes nothing, as the smaller number is
    // kept. A mark of 0 counts as 1 here, so 0 is never given out as a serial after a rollback.
    nextSerial_ = std::min(nextSerial_, std::max<std::uint32_t>(mark, 1));
}

// Null while no dictionary exists, so callers have to test it, as EnvironmentArgPattern does. The
// pointer stays owned here and ends with the next create or free.
ReaderDictionary* ReaderDefinitions() { return g_readerDefinitions.get(); }

// Starts over with an empty dictionary for each call. One that is still there is destroyed with
// all its definitions, which ends every pointer taken from it. The reference returned lasts until
// the next create or free.
ReaderDictionary& CreateReaderDefinitions()
{
    g_readerDefinitions = std::make_unique<ReaderDictionary>();
    return *g_readerDefinitions;
}

// May be called without a dictionary and then does nothing. Afterwards EnvironmentArgPattern knows
// only the built-in names.
void FreeReaderDefinitions() { g_readerDefinitions.reset(); }

namespace {

// The pattern is coded like those of the commands, three bits to an argument with the first one
// lowest.
struct BuiltInEnvironment {
    std::string_view name;
    std::uint32_t pattern;
};

// Searched from front to back, so the order is free. Three values read as examples: 11 is octal
// 13, the optional position and the column format of tabular; 89 is octal 131, width, optional
// position and format of tabular*; 3 is the single optional bracket of table and figure.
constexpr BuiltInEnvironment kBuiltInEnvironments[] = {
    {"memo", 1},      {"letter", 1}, {"alignat", 1}, {"alignat*", 1}, {"xalignat", 1}, {"xxalignat", 1}, {"thebibliography", 1},
    {"table", 3},     {"table*", 3}, {"figure", 3},  {"figure*", 3},  {"aligned", 3},  {"gathered", 3},  {"alignedat", 3},
    {"list", 9},      {"array", 11}, {"arrax", 11},  {"tabular", 11}, {"tabulax", 11}, {"minipage", 11}, {"picture", 18},
    {"tabular*", 89},
};

// LaTeX allows at most nine parameters; more would not fit the pattern.
constexpr int kMaxEnvironmentArguments = 9;

// Works out the pattern of an environment from its declaration as stored: argument 0 is the count
// with its bracket, argument 1 the default of an optional first argument. For [3] the result is
// octal 111, or 73; with a default it is octal 113, or 75.
std::uint32_t NewEnvironmentPattern(const EnvironmentDefinition& definition)
{
    const char* count = definition.ArgumentText(0);
    // No count, or something other than a bracket in its place, means that the environment takes
    // no arguments.
    if (count == nullptr || count[0] != '[') return 0;
    int n = 0;
    // Reads digits up to the closing bracket or the terminating zero. It also stops as soon as the
    // number is over nine, so a long row of digits cannot overflow: [12345] ends at 12 and is cut
    // to 9 below. A bracket that does not start with a digit leaves 0, which counts as no
    // arguments.
    for (const char* p = count + 1; *p >= '0' && *p <= '9' && n <= kMaxEnvironmentArguments; ++p) { n = n * 10 + (*p - '0'); }
    if (n < 1) return 0;
    n = std::min(n, kMaxEnvironmentArguments);
    std::uint32_t pattern = 0;
    // Puts digit 1, an argument in braces, into each of the n places: 1 + 8 + 64 = 73 for three.
    for (int i = 0; i < n; ++i) pattern |= 1u << (3 * i);
    // Turns the lowest digit from 1 into 3; nothing carries into the next digit. The test is for
    // an offset above 0 because the count in argument 0 lies at the front of the buffer. This
    // relies on the count being stored before the default: a default stored first would sit at
    // offset 0 and be overlooked.
    if (definition.argumentOffsets[1] > 0) pattern += 2;  // first argument bracketed
    return pattern;
}

}  // namespace

// Answers for an environment what CommandArgPattern answers for a command. Built-in names come
// first, then environments in the dictionary, then tags. The last parameter may be null; otherwise
// it receives the dictionary entry of an environment, which stays owned by the dictionary.
std::uint32_t EnvironmentArgPattern(const char* name, int length, DictionaryValue** dictionaryValue)
{
    // Cleared before anything else, so the caller sees null on every way out except the one where
    // an environment is found in the dictionary.
    if (dictionaryValue != nullptr) *dictionaryValue = nullptr;
    if (name == nullptr || length <= 0) return 0;
    const std::string_view key(name, static_cast<std::size_t>(length));
    // A built-in name settles the matter before the dictionary is asked, so a definition of the
    // same name in the dictionary does not change its pattern.
    for (const auto& builtIn : kBuiltInEnvironments) {
        if (builtIn.name == key) return builtIn.pattern;
    }
    const ReaderDictionary* dictionary = ReaderDefinitions();
    // Without a dictionary only the built-in names can be known.
    if (dictionary == nullptr) return 0;
    if (auto* found = dictionary->Find(name, length, DictionaryKind::kEnvironment)) {
        // Set before the checks that follow, so the caller gets the entry even when the pattern
        // comes out as 0. That is how it can tell a defined environment without arguments from an
        // unknown name.
        if (dictionaryValue != nullptr) *dictionaryValue = found;
        // The kind of an entry does not prove its class, as Add takes any DictionaryValue under
        // any kind. An entry of another class has no declaration to read and gives 0.
        const auto* definition = dynamic_cast<const EnvironmentDefinition*>(found);
        if (definition == nullptr) return 0;
        // A verbatim-like environment reads its text from the line after
        // its \begin on: it takes only the arguments it declares (looking
        // past the line end for an optional one would take the first line
        // of its text, a comment line, as an argument's surroundings).
        if (definition->sort == EnvironmentDefinition::kSortVerbatim) return NewEnvironmentPattern(*definition);
        // The remaining sorts do not go by a declared count: they are given one optional argument
        // in brackets, pattern 3.
        if (definition->sort != EnvironmentDefinition::kSortEnvironment) return 3;
        return NewEnvironmentPattern(*definition);
    }
    if (auto* found = dictionary->Find(name, length, DictionaryKind::kTag)) {
        const auto* tag = dynamic_cast<const TagDefinition*>(found);
        // A tag takes one optional argument in brackets if the letter O occurs anywhere in its
        // options. The entry is not passed back to the caller in this case.
        if (tag != nullptr && tag->options.Find('O') >= 0) return 3;
    }
    return 0;
}

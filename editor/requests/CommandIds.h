// The command ids of the menus, the toolbars, the palettes, the
// accelerators and the editing view, by name, with the ids of the bars and
// of their combo boxes: the numbers are those the resource tables, the
// stored settings, the tool bar layouts users saved and the automation's
// commands carry, so they never change (the resource files write them in
// decimal: the decimal number follows a name given in hex). The view's own
// command handling (docview/ViewCommands.h), the engine's command table
// (engine/ComputeCommands.h), the frame, its bars and the palettes use
// these names; tools/request-code-check.py reports an id written as a bare
// number elsewhere.
#pragma once

#include <cstdint>

namespace viewcmd {

// Commands of the view.
constexpr unsigned kSavePicture = 0x196C;
constexpr unsigned kSaveFragment = 0x196D;
constexpr unsigned kInsertFragment = 0x196E;
constexpr unsigned kInsertPicture = 0x196F;
constexpr unsigned kInsertFile = 0x1970;
// Stop: ends the work in progress (the button of the bar Stop, Ctrl+Break).
constexpr unsigned kStop = 0x1974;  // 6516
// The properties of the object at the selection.
constexpr unsigned kObjectProperties = 0x1975;
constexpr unsigned kDeleteSelection = 0x1976;
constexpr unsigned kSelectAll = 0x1977;
constexpr unsigned kCopyPicture = 0x1978;
constexpr unsigned kCopyPlainText = 0x1979;
// The text tags of the tool bar: none, bold, italic, emphasis.
constexpr unsigned kTextTagNormal = 0x197A;
constexpr unsigned kTextTagBold = 0x197B;
constexpr unsigned kTextTagItalic = 0x197C;
constexpr unsigned kTextTagEmphasis = 0x197D;
// Typing goes on in mathematics, or in text.
constexpr unsigned kMathMode = 0x197E;
constexpr unsigned kTextMode = 0x197F;
// A fraction or radical with the defaults of their style dialogs.
constexpr unsigned kInsertFraction = 0x1982;
constexpr unsigned kInsertRadical = 0x1983;
// The first button of the bar Mathematics Templates: an object of kind 14.
constexpr unsigned kInsertObjectKind14 = 0x1986;  // 6534
constexpr unsigned kBrackets = 0x1987;
constexpr unsigned kOperator = 0x1988;
constexpr unsigned kMatrix = 0x1989;
constexpr unsigned kTable = 0x198A;
// The main frame's unit panel.
constexpr unsigned kUnitPanel = 0x198C;
constexpr unsigned kHorizontalSpace = 0x198D;
constexpr unsigned kVerticalSpace = 0x198E;
constexpr unsigned kRule = 0x198F;
constexpr unsigned kBreak = 0x1990;
constexpr unsigned kFraction = 0x1991;
constexpr unsigned kLabel = 0x1992;
constexpr unsigned kDecoration = 0x1993;
constexpr unsigned kFunctionName = 0x198B;
// The note dialog (an editing view for the note's text).
constexpr unsigned kNote = 0x1995;
// The hypertext link dialog (editing views for its texts).
constexpr unsigned kHypertextLink = 0x1997;
constexpr unsigned kTexButton = 0x1998;
// The index entry dialog (editing views for the printed forms).
constexpr unsigned kIndexEntry = 0x1999;
constexpr unsigned kButtonKind = 0x199A;
// The citation dialog (it holds an editing view for the remark).
constexpr unsigned kCitation = 0x199B;
constexpr unsigned kBibliography = 0x199C;
constexpr unsigned kTexField = 0x199D;
constexpr unsigned kHtmlField = 0x199E;
constexpr unsigned kSubDocument = 0x199F;
constexpr unsigned kTarget = 0x19A0;
constexpr unsigned kTexLink = 0x19A1;
// The display options: each command turns one display flag over (0x1
// invisible characters' marks, 0x2 helper boxes and the empty delimiter,
// 0x4 frame boxes, 0x8 buttons, 0x10 buttons' faces); its item is checked
// while the flag is clear, that is while the thing is shown.
constexpr unsigned kShowInvisibleMarks = 0x19A2;
constexpr unsigned kShowHelperMarks = 0x19A3;
constexpr unsigned kShowFrameBoxes = 0x19A4;
constexpr unsigned kShowButtons = 0x19A5;
constexpr unsigned kShowButtonFaces = 0x19A6;
constexpr unsigned kZoom100 = 0x19A7;
constexpr unsigned kZoom200 = 0x19A8;
constexpr unsigned kZoomOther = 0x19A9;
// View > Tool Bars...: the tool bar dialog, modal over the frame.
constexpr unsigned kToolBars = 0x19AA;  // 6570
constexpr unsigned kNavigateBack = 0x19AC;
constexpr unsigned kNavigateForward = 0x19AD;
constexpr unsigned kGoToMarker = 0x19AE;
constexpr unsigned kGoToNumber = 0x19AF;
constexpr unsigned kApplyTag = 0x19B5;
// The automatic substitution dialog.
constexpr unsigned kAutoSubstitution = 0x19BF;
constexpr unsigned kPreamble = 0x19CE;
constexpr unsigned kBibliographyScheme = 0x19CF;
// The scratch editing window beside the document.
constexpr unsigned kScratchWindow = 0x19CD;
// The document information sheet.
constexpr unsigned kDocumentInfo = 0x1972;
// The document's own commands (its window answers them for the frame).
constexpr unsigned kExport = 0x196B;
constexpr unsigned kDocumentStyle = 0x1973;
constexpr unsigned kClassOptions = 0x19D0;
constexpr unsigned kPortableSettings = 0x19D1;
constexpr unsigned kDocumentProperties = 0x19D2;
// The typesetting commands (compile, preview, print, BibTeX, MakeIndex,
// options).
constexpr unsigned kFirstTypesetCommand = 0x19D3;
constexpr unsigned kLastTypesetCommand = 0x19E5;
// The commands of the link relations (contents, index ... made).
constexpr unsigned kFirstLinkCommand = 0x1A33;
constexpr unsigned kLastLinkCommand = 0x1A4A;
// The link commands on the bar Fields: to the contents, the first, last,
// next, previous and parent document.
constexpr unsigned kLinkContents = 0x1A33;  // 6707
constexpr unsigned kLinkFirst = 0x1A36;  // 6710
constexpr unsigned kLinkLast = 0x1A37;  // 6711
constexpr unsigned kLinkNext = 0x1A38;  // 6712
constexpr unsigned kLinkPrevious = 0x1A39;  // 6713
constexpr unsigned kLinkParent = 0x1A3A;  // 6714
// The typesetting runs: preview, print and compile, for DVI then PDF, in
// two sets (the option set of each).
constexpr unsigned kFirstTypesetRun = 0x19D3;
constexpr unsigned kLastTypesetRun = 0x19DE;
constexpr unsigned kPreviewDvi = 0x19D3;  // 6611
constexpr unsigned kPrintDvi = 0x19D4;  // 6612
constexpr unsigned kCompileDvi = 0x19D5;  // 6613
constexpr unsigned kPreviewPdf = 0x19D6;  // 6614
constexpr unsigned kPrintPdf = 0x19D7;  // 6615
constexpr unsigned kCompilePdf = 0x19D8;  // 6616
constexpr unsigned kPreviewDviSecondSet = 0x19D9;  // 6617
constexpr unsigned kPrintDviSecondSet = 0x19DA;  // 6618
constexpr unsigned kCompileDviSecondSet = 0x19DB;  // 6619
constexpr unsigned kPreviewPdfSecondSet = 0x19DC;  // 6620
constexpr unsigned kPrintPdfSecondSet = 0x19DD;  // 6621
constexpr unsigned kCompilePdfSecondSet = 0x19DE;  // 6622
// BibTeX and MakeIndex alone, in the two sets.
constexpr unsigned kBibTeX = 0x19E0;
constexpr unsigned kMakeIndex = 0x19E1;
constexpr unsigned kBibTeXSecondSet = 0x19E2;
constexpr unsigned kMakeIndexSecondSet = 0x19E3;
// The options sheet of each set.
constexpr unsigned kTypesetOptions = 0x19E4;
constexpr unsigned kTypesetOptionsSecondSet = 0x19E5;
// The application's commands that the frame gives a state.
constexpr unsigned kSaveAll = 0x196A;
constexpr unsigned kLinkHistoryList = 0x19B0;
constexpr unsigned kLinkHistoryBack = 0x19B1;
constexpr unsigned kLinkHistoryForward = 0x19B2;
constexpr unsigned kTagAppearance = 0x19B3;
constexpr unsigned kTagKeys = 0x19B4;
constexpr unsigned kEngineSetup = 0x19BE;
constexpr unsigned kComputeSettings = 0x19BD;
constexpr unsigned kUserCommands = 0x19CC;
// The two outside programs of the settings 1309 and 1333.
constexpr unsigned kRunProgramA = 0x19B9;
constexpr unsigned kRunProgramB = 0x19BA;
constexpr unsigned kOpenLocation = 0x1969;
constexpr unsigned kImportLatex = 0x1971;
// The settings: the document manager, the user's setup, export, save and
// load of the settings, and the document that describes them.
constexpr unsigned kDocumentManager = 0x19B8;
constexpr unsigned kUserSetup = 0x19BB;
constexpr unsigned kExportSettings = 0x19BC;
constexpr unsigned kSaveSettings = 0x19C0;
constexpr unsigned kLoadSettings = 0x19C1;
constexpr unsigned kSettingDocument = 0x19F3;
constexpr unsigned kCloseAll = 0x19E6;
// The help documents of the settings (650, 652), (650, 654), (650, 656).
constexpr unsigned kHelpDocumentFirst = 0x19E8;
constexpr unsigned kHelpDocumentSecond = 0x19ED;
constexpr unsigned kHelpDocumentThird = 0x19EF;
// Commands run outside any document, and Search Help.
constexpr unsigned kOutsideDocument = 0x19EE;
constexpr unsigned kHelpSearch = 0x19F0;
// Commands whose items keep the state they have.
constexpr unsigned kKeepStateCommand = 0x19E7;
constexpr unsigned kFirstKeepStateCommand = 0x19E9;
constexpr unsigned kLastKeepStateCommand = 0x19EB;
// The view sends it to the frame, which sends the paragraph request 22 to
// the active view.
constexpr unsigned kFrameParagraphCommand = 0x1A55;
// The commands of the context menu and its items (insert rows and columns,
// table edits, drop ranges ...).
constexpr unsigned kFirstContextCommand = 0x19F6;
constexpr unsigned kLastContextCommand = 0x1A02;
// Objects of kinds 1 and 0 at the caret.
constexpr unsigned kInsertObjectKind1 = 0x1984;
constexpr unsigned kInsertObjectKind0 = 0x1985;
// Table edits: delete columns, merge cells, split cells.
constexpr unsigned kTableDeleteColumns = 0x19F9;
constexpr unsigned kTableMergeCells = 0x19FA;
constexpr unsigned kTableSplitCells = 0x19FB;
constexpr unsigned kContextRequest2 = 0x19FC;
// The drop-range request with its mode 1, 2, 3 and 0.
constexpr unsigned kDropRange1 = 0x19FE;
constexpr unsigned kDropRange2 = 0x19FF;
constexpr unsigned kDropRange3 = 0x1A00;
constexpr unsigned kDropRange0 = 0x1A01;
// Quick inserts: the first two delimiter pairs, a sum and an integral.
constexpr unsigned kFirstQuickInsert = 0x1A14;
constexpr unsigned kQuickDelimiters0 = 0x1A14;
constexpr unsigned kQuickDelimiters1 = 0x1A15;
constexpr unsigned kQuickSum = 0x1A16;
constexpr unsigned kQuickIntegral = 0x1A17;
constexpr unsigned kLastQuickInsert = 0x1A17;
// The items of a symbol palette's own menu: Reset and Customize...
constexpr unsigned kPaletteReset = 0x1A0F;  // 6671
constexpr unsigned kPaletteCustomise = 0x1A10;  // 6672
// The Symbols menu and the bar Symbol Palettes: each shows or hides one
// symbol palette, in the order of the palette list.
constexpr unsigned kFirstPaletteToggle = 0x1A18;  // 6680
constexpr unsigned kLowerGreekPalette = 0x1A18;  // 6680
constexpr unsigned kUpperGreekPalette = 0x1A19;  // 6681
constexpr unsigned kBinaryOperationsPalette = 0x1A1A;  // 6682
constexpr unsigned kBinaryRelationsPalette = 0x1A1B;  // 6683
constexpr unsigned kNegatedRelationsPalette = 0x1A1C;  // 6684
constexpr unsigned kArrowsPalette = 0x1A1D;  // 6685
constexpr unsigned kMiscellaneousSymbolsPalette = 0x1A1E;  // 6686
constexpr unsigned kDelimitersPalette = 0x1A1F;  // 6687
constexpr unsigned kLatin1Palette = 0x1A20;  // 6688
constexpr unsigned kLatinExtendedPalette = 0x1A21;  // 6689
constexpr unsigned kGeneralPunctuationPalette = 0x1A22;  // 6690
constexpr unsigned kLastPaletteToggle = 0x1A22;  // 6690
// The formula dialog with its computation.
constexpr unsigned kFormula = 0x1996;
// The computation commands (they need an engine).
constexpr unsigned kFirstComputeCommand = 0x1A73;
constexpr unsigned kLastComputeCommand = 0x1B26;
// The Compute menu's commands that run an operation at once (its menus and
// the bar Compute).
constexpr unsigned kEvaluate = 0x1A87;  // 6791
constexpr unsigned kEvaluateNumerically = 0x1A88;  // 6792
constexpr unsigned kSimplify = 0x1A89;  // 6793
constexpr unsigned kFactor = 0x1A8A;  // 6794
constexpr unsigned kExpand = 0x1A8B;  // 6795
constexpr unsigned kSolveExact = 0x1A9F;  // 6815
constexpr unsigned kDefine = 0x1AB4;  // 6836
constexpr unsigned kUndefine = 0x1AB5;  // 6837
constexpr unsigned kPlot2D = 0x1ADE;  // 6878
constexpr unsigned kPlot2DImplicit = 0x1AE0;  // 6880
constexpr unsigned kPlot3D = 0x1AE5;  // 6885
constexpr unsigned kApproximateIntegral = 0x1AFD;  // 6909
constexpr unsigned kPlot3DImplicit = 0x1B10;  // 6928
// Fit a curve to the selected data.
constexpr unsigned kFitCurve = 0x1A82;
// The computation commands that ask for their settings first.
constexpr unsigned kComputeDocumentSettings = 0x1A73;
constexpr unsigned kMatrixFill = 0x1A74;
constexpr unsigned kMatrixDimension = 0x1A75;
constexpr unsigned kChangeVariable = 0x1A76;
constexpr unsigned kImplicitDifferentiation = 0x1A77;
constexpr unsigned kIntegrateByParts = 0x1A78;
constexpr unsigned kIterates = 0x1A79;
constexpr unsigned kComputeDefinitions = 0x1A7A;
constexpr unsigned kPlotVariables = 0x1A81;
constexpr unsigned kProbability = 0x1A83;
constexpr unsigned kCountBound = 0x1A84;
constexpr unsigned kRandomNumbers = 0x1A85;
constexpr unsigned kRandomMatrix = 0x1AF2;
constexpr unsigned kEngineName = 0x1AF3;
// The view drains its queue of posted requests.
constexpr unsigned kDrainRequests = 0x19F4;
constexpr unsigned kWholeObject = 0x19B6;
constexpr unsigned kSpellCheck = 0x19B7;
constexpr unsigned kFirstUserTool = 0x19C2;
constexpr unsigned kLastUserTool = 0x19CB;
constexpr unsigned kFirstContextItem = 0x19F7;  // item kinds 1..11
constexpr unsigned kLastContextItem = 0x1A01;
constexpr unsigned kContextMenuAtCaret = 0x1A03;
// The frame's own commands of the File, Edit, View, Window and Help menus
// and their accelerators.
constexpr unsigned kFileNew = 0xE100;  // 57600
constexpr unsigned kFileOpen = 0xE101;  // 57601
constexpr unsigned kFileClose = 0xE102;  // 57602
constexpr unsigned kFileSave = 0xE103;  // 57603
constexpr unsigned kFileSaveAs = 0xE104;  // 57604
constexpr unsigned kFilePageSetup = 0xE105;  // 57605
constexpr unsigned kFilePrint = 0xE107;
constexpr unsigned kFilePrintDirect = 0xE108;
constexpr unsigned kFilePrintPreview = 0xE109;
// Sends the document by mail (a document command).
constexpr unsigned kFileSendMail = 0xE10C;
// The recent files' list: its first entry (the next entries follow it).
constexpr unsigned kFirstRecentFile = 0xE110;  // 57616
constexpr unsigned kEditCopy = 0xE122;
constexpr unsigned kEditCut = 0xE123;
constexpr unsigned kEditFind = 0xE124;
constexpr unsigned kEditReplace = 0xE129;
constexpr unsigned kEditPaste = 0xE125;
constexpr unsigned kEditPasteSpecial = 0xE127;
constexpr unsigned kEditUndo = 0xE12B;
constexpr unsigned kEditRedo = 0xE12C;
// The Window menu: New Window, arrange the icons, Cascade, Tile (two ways).
constexpr unsigned kFirstWindowCommand = 0xE130;
constexpr unsigned kWindowNew = 0xE130;  // 57648
constexpr unsigned kWindowArrange = 0xE131;  // 57649
constexpr unsigned kWindowCascade = 0xE132;  // 57650
constexpr unsigned kWindowTile = 0xE133;  // 57651
constexpr unsigned kLastWindowCommand = 0xE134;
constexpr unsigned kAppAbout = 0xE140;  // 57664
constexpr unsigned kAppExit = 0xE141;  // 57665
// Help > Contents: the help document of the settings (650, 653).
constexpr unsigned kHelpContents = 0xE142;  // 57666
// View > Status Bar; the status bar's own id too.
constexpr unsigned kStatusBar = 0xE801;  // 59393

// The symbol commands: each inserts one character (app/SymbolChars.cpp
// gives the character of each). The palettes hold them in these ranges, in
// the order of the palette list, and the Symbols menu the Greek letters.
constexpr unsigned kFirstSymbolCommand = 9000;
constexpr unsigned kFirstLowerGreek = 9000;
constexpr unsigned kLastLowerGreek = 9029;
constexpr unsigned kFirstUpperGreek = 9030;
constexpr unsigned kLastUpperGreek = 9041;
constexpr unsigned kFirstBinaryOperation = 9042;
constexpr unsigned kLastBinaryOperation = 9102;
constexpr unsigned kFirstBinaryRelation = 9103;
constexpr unsigned kLastBinaryRelation = 9204;
constexpr unsigned kFirstNegatedRelation = 9205;
constexpr unsigned kLastNegatedRelation = 9266;
constexpr unsigned kFirstArrow = 9267;
constexpr unsigned kLastArrow = 9331;
constexpr unsigned kFirstMiscellaneousSymbol = 9332;
constexpr unsigned kLastMiscellaneousSymbol = 9414;
constexpr unsigned kFirstDelimiter = 9415;
constexpr unsigned kLastDelimiter = 9424;
constexpr unsigned kFirstLatin1 = 9425;
constexpr unsigned kLastLatin1 = 9520;
constexpr unsigned kFirstLatinExtended = 9521;
constexpr unsigned kLastLatinExtended = 9647;
constexpr unsigned kFirstGeneralPunctuation = 9648;
constexpr unsigned kLastGeneralPunctuation = 9657;
constexpr unsigned kLastSymbolCommand = 9657;
// The symbols the palette Collected Symbols starts with.
constexpr unsigned kSymbolPi = 9016;
constexpr unsigned kSymbolTheta = 9008;
constexpr unsigned kSymbolPlusMinus = 9042;
constexpr unsigned kSymbolTimes = 9044;
constexpr unsigned kSymbolCenterDot = 9045;
constexpr unsigned kSymbolUnion = 9047;
constexpr unsigned kSymbolIntersection = 9048;
constexpr unsigned kSymbolCompose = 9049;
constexpr unsigned kSymbolDivide = 9051;
constexpr unsigned kSymbolLessOrEqual = 9103;
constexpr unsigned kSymbolSubset = 9107;
constexpr unsigned kSymbolElementOf = 9111;
constexpr unsigned kSymbolGreaterOrEqual = 9120;
constexpr unsigned kSymbolRightArrow = 9269;
constexpr unsigned kSymbolInfinity = 9332;
constexpr unsigned kSymbolPartial = 9333;
constexpr unsigned kSymbolScriptEll = 9340;
constexpr unsigned kSymbolNabla = 9356;

// The bar Quiz.
constexpr unsigned kOpenAsQuiz = 9658;
constexpr unsigned kPrintQuiz = 9659;
// Each focuses a combo box of a bar and opens its list.
constexpr unsigned kDropFragments = 9660;
constexpr unsigned kDropTextTags = 9661;
constexpr unsigned kDropParagraphTags = 9662;
constexpr unsigned kDropEnvironments = 9663;
constexpr unsigned kDropItems = 9664;

// The combo boxes of the bars (their control ids): the magnification on
// the bar Standard, the items, the fragments and the three tag kinds.
constexpr unsigned kZoomBox = 0x1795;  // 6037
constexpr unsigned kItemBox = 0x1A32;  // 6706
constexpr unsigned kFragmentBox = 0x1A4B;  // 6731
constexpr unsigned kTextTagBox = 0x1A52;  // 6738
constexpr unsigned kParagraphTagBox = 0x1A53;  // 6739
constexpr unsigned kEnvironmentTagBox = 0x1A54;  // 6740

// The bars, named by their titles: the saved tool bar layouts and the
// settings key their state by these ids.
constexpr unsigned kTextStyleBar = 8000;
constexpr unsigned kStandardBar = 8001;
constexpr unsigned kComputeBar = 8002;
constexpr unsigned kTagsBar = 8003;
constexpr unsigned kSymbolPalettesBar = 8004;
constexpr unsigned kCollectedSymbolsBar = 8016;
constexpr unsigned kPageViewsBar = 8017;
constexpr unsigned kFragmentsBar = 8018;
constexpr unsigned kItemsBar = 8019;
constexpr unsigned kFieldsBar = 8021;
constexpr unsigned kStopBar = 8023;
constexpr unsigned kHistoryBar = 8024;
constexpr unsigned kMathTemplatesBar = 8025;
constexpr unsigned kTypesetBar = 8026;
constexpr unsigned kSecondTypesetBar = 8027;
constexpr unsigned kObjectsBar = 8028;
constexpr unsigned kEditingBar = 8029;
constexpr unsigned kQuizBar = 8030;
// The symbol palettes' own windows, in the order of the palette list.
constexpr unsigned kLowerGreekPaletteBar = 8006;
constexpr unsigned kUpperGreekPaletteBar = 8007;
constexpr unsigned kBinaryOperationsPaletteBar = 8008;
constexpr unsigned kBinaryRelationsPaletteBar = 8009;
constexpr unsigned kNegatedRelationsPaletteBar = 8010;
constexpr unsigned kArrowsPaletteBar = 8005;
constexpr unsigned kMiscellaneousSymbolsPaletteBar = 8011;
constexpr unsigned kDelimitersPaletteBar = 8012;
constexpr unsigned kLatin1PaletteBar = 8013;
constexpr unsigned kLatinExtendedPaletteBar = 8014;
constexpr unsigned kGeneralPunctuationPaletteBar = 8015;

}  // namespace viewcmd

namespace computecmd {

// Send the selection as it is, with no engine command around it.
constexpr std::uint32_t kSendWithoutEngine = 0x1A86;
constexpr std::uint32_t kClearDefinitions = 0x1A7B;
// The ranges of operation commands: two of computations, two of plots.
constexpr std::uint32_t kFirstComputeRange = 0x1A87;
constexpr std::uint32_t kLastComputeRange = 0x1ADD;
constexpr std::uint32_t kFirstPlotRange = 0x1ADE;
constexpr std::uint32_t kLastPlotRange = 0x1AE7;
constexpr std::uint32_t kFirstSecondComputeRange = 0x1AF4;
constexpr std::uint32_t kLastSecondComputeRange = 0x1B0C;
constexpr std::uint32_t kFirstSecondPlotRange = 0x1B0D;
constexpr std::uint32_t kLastSecondPlotRange = 0x1B14;

}  // namespace computecmd

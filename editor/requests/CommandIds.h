// The command ids of the menus, the toolbars and the editing view, by
// name: the numbers are those the resource tables, the stored settings and
// the automation's commands carry, so they never change. The view's own
// command handling (docview/ViewCommands.h) and the engine's command table
// (engine/ComputeCommands.h) use these names; tools/request-code-check.py
// reports an id written as a bare number elsewhere.
#pragma once

#include <cstdint>

namespace viewcmd {

// Commands of the view.
constexpr unsigned kSavePicture = 0x196C;
constexpr unsigned kSaveFragment = 0x196D;
constexpr unsigned kInsertFragment = 0x196E;
constexpr unsigned kInsertPicture = 0x196F;
constexpr unsigned kInsertFile = 0x1970;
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
// The typesetting runs: preview, print and compile, for DVI then PDF, in
// two sets (the option set of each).
constexpr unsigned kFirstTypesetRun = 0x19D3;
constexpr unsigned kLastTypesetRun = 0x19DE;
constexpr unsigned kCompileDvi = 0x19D5;
constexpr unsigned kCompilePdf = 0x19D8;
constexpr unsigned kCompileDviSecondSet = 0x19DB;
constexpr unsigned kCompilePdfSecondSet = 0x19DE;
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
// The formula dialog with its computation.
constexpr unsigned kFormula = 0x1996;
// The computation commands (they need an engine).
constexpr unsigned kFirstComputeCommand = 0x1A73;
constexpr unsigned kLastComputeCommand = 0x1B26;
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
constexpr unsigned kFilePrint = 0xE107;
constexpr unsigned kFilePrintDirect = 0xE108;
constexpr unsigned kFilePrintPreview = 0xE109;
constexpr unsigned kEditCopy = 0xE122;
constexpr unsigned kEditCut = 0xE123;
constexpr unsigned kEditFind = 0xE124;
constexpr unsigned kEditReplace = 0xE129;
constexpr unsigned kEditPaste = 0xE125;
constexpr unsigned kEditPasteSpecial = 0xE127;
constexpr unsigned kEditUndo = 0xE12B;
constexpr unsigned kEditRedo = 0xE12C;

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

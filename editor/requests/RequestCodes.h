// The request codes: every request a view, a command, the executor and the
// document model send each other, by name. The numbers are the interface
// itself (documents' automation, the engine's events and stored command
// lists carry them), so a code is never renumbered; a name is only given.
// Codes that a caller builds and another part answers are named by what
// they ask; gaps in the numbering are codes nobody sends.
#pragma once

#include <cstdint>

namespace req {

enum Code : std::int32_t {
    // ---- Editing at the caret or over the range (the editing executor) ----
    ReqAfterResize = 0,  // the view's own follow-up of a size change (no handler)
    ReqCode1 = 1,  // node-defined action at the caret or on the range
    ReqCode2 = 2,  // node-defined action (display nodes insert an alignment mark)
    ReqCut = 3,
    ReqClearDocument = 5,
    ReqDeleteRight = 6,
    ReqDeleteNextStop = 7,
    ReqDeleteLeft = 8,
    ReqDeletePreviousStop = 9,
    ReqTypeText = 10,
    ReqInsertNode = 11,
    ReqUndo = 12,
    ReqApplyKeyTag = 13,
    ReqModifyObject = 14,
    ReqSetCaretStyle = 15,
    ReqDropRange = 16,
    ReqPaste = 18,
    ReqApplyTag = 19,
    ReqInsertContent = 20,
    ReqPlacementTest = 21,  // range placement test of the position runners
    ReqParagraphOp22 = 22,  // remove a text tag over the parts of the range
    ReqFindReplace = 23,
    ReqNodeAction24 = 24,
    ReqFind = 25,
    ReqSplit = 26,
    ReqParagraphOp28 = 28,  // add a text tag
    ReqParagraphOp29 = 29,  // set the paragraph tag
    ReqSetMathMode = 30,
    ReqMoveRight = 31,
    ReqMoveLeft = 32,
    ReqMoveUp = 33,
    ReqMoveDown = 34,
    ReqStartOfLine = 35,
    ReqEndOfLine = 36,
    ReqMoveObjectLeft = 37,
    ReqMoveObjectRight = 38,
    ReqExtend = 39,
    ReqMouse = 40,
    ReqCopy = 41,
    ReqGetContent = 42,
    ReqNextField = 43,
    ReqPreviousField = 44,
    ReqProperties = 45,
    ReqPaint = 46,
    ReqResize = 47,
    ReqQueryObjectKind = 48,
    ReqRefresh = 49,
    ReqNodeAction50 = 50,
    ReqReserved51 = 51,  // sent by an editor command kind of its own; nothing answers it
    ReqGoToPart = 52,
    ReqGoToLink = 53,
    ReqGoToChosenPart = 54,
    ReqGoTo55 = 55,  // back and forward
    ReqQueryObject = 56,
    ReqIdle = 57,
    ReqRepaint = 58,  // the view repaints what changed
    ReqScroll = 59,
    ReqReserved60 = 60,  // the same
    ReqNodeAction61 = 61,
    ReqNodeAction63 = 63,
    ReqShowRange = 65,  // integer 0: 1 shows the range highlight, 0 hides it
    ReqGetSelectedObject = 66,
    ReqDocumentEdge = 67,
    ReqNodeAction103 = 103,  // the paragraph's context answers with the tag names in force
    ReqReplaceRange = 104,
    ReqPage = 106,
    ReqSelectAll = 107,
    ReqBeginFind = 116,
    ReqEndFind = 117,
    ReqConfirmReplace = 118,  // a paragraph container asks the replace dialog to confirm a replacement
    ReqGetPart = 119,
    ReqDocumentChanged = 120,  // a handled request that changed the document comes back with this code
    ReqNodeAction121 = 121,
    ReqGoToLocation = 123,
    ReqReserved124 = 124,  // nobody sends it; the hold and batch rules keep their answer for it
    ReqPlotSheetDone = 125,  // the plot properties sheet applied its values and closed

    // ---- Object properties the nodes build for the view's dialogs ----
    ReqFrameProperties = 62,  // a frame (a plot) asks for its properties sheet
    ReqFractionProperties = 64,
    ReqGridDisplayProperties = 70,
    ReqGridCellProperties = 81,
    ReqTexLinkProperties = 82,
    ReqZksLinkProperties = 83,
    ReqTargetProperties = 84,
    ReqFenceProperties = 86,
    ReqLabelProperties = 89,
    ReqSpecialCharProperties = 90,
    ReqSpaceProperties = 94,  // horizontal spaces
    ReqVerticalSpaceProperties = 95,
    ReqRuleProperties = 96,
    ReqBreakProperties = 97,  // line and page breaks, discretionary hyphens
    ReqFunctionProperties = 98,
    ReqFractionDefaults = 99,
    ReqRadicalProperties = 100,
    ReqFormulaProperties = 101,
    ReqContainer102 = 102,  // built and routed by a paragraph container
    ReqTexFieldProperties = 68,  // a TeX field button's dialog
    ReqHtmlFieldProperties = 69,  // the HTML form of the field dialog
    ReqTableProperties = 72,  // the table property sheet for the table's selection
    ReqButtonProperties = 74,  // a button's text (integer 1 = 3) or a citation (2 or 16)
    ReqButtonKindProperties = 75,  // a button that refers to a name, and its kind
    ReqIndexEntryProperties = 77,
    ReqApplyTagDialog = 79,  // ask for a tag by name and apply it
    ReqMatrixAlignment = 91,  // the matrix alignment dialog for the matrix's selection
    ReqEditSubDocument = 109,  // an existing sub-document button
    ReqEditBibliography = 115,  // an existing bibliography button
    // A space of a configured class (integer 0: 2-5) is inserted as its
    // preset says, or the preset's options are asked for first
    // (ReqSpacePresetOptions).
    ReqSpacePreset = 92,
    ReqSpacePresetOptions = 93,
    // A document with a LaTeX parent is about to be typeset: the view asks
    // where its counters start (answer: integer 0 set to 0 on OK).
    ReqCounterStartValues = 80,

    // ---- Computation over the range ----
    ReqFitCurve = 110,
    ReqMoment = 111,
    ReqQuantile = 112,
    ReqRandomNumbers = 113,
    ReqCompute114 = 114,
    ReqSendMathString = 126,
    ReqPlot = 127,
    ReqCompute = 128,
    ReqFillMatrix = 129,
    ReqMatrixReshape = 130,
    ReqApproxArea = 131,
    ReqApproxInt = 132,
    ReqChangeVariable = 133,
    ReqCompute134 = 134,
    ReqPowerSeries = 135,
    ReqIterates = 136,
    ReqImplicitDiff = 137,
    ReqVectorBasis = 138,
    ReqCompute139 = 139,
    ReqRestoreDefinitions = 140,
    ReqCompute141 = 141,
    ReqCompute142 = 142,
    ReqSolveExact = 143,
    ReqExtrema = 144,
    ReqAskVariable = 145,
    ReqSolveODE = 146,
    ReqCompute147 = 147,
    ReqSaveDefinitions = 148,
    ReqClearDefinitions = 149,
    ReqNodeAction150 = 150,
    ReqEngineEvent = 152,  // queued for the engine's events (restart, answers)
    ReqComputeAnswer = 153,  // handed straight to the node during a computation
    // The view asks the user what a computation needs (its dialogs).
    ReqAskAreaBounds = 156,
    ReqAskIntegralRule = 157,
    ReqAskSolveVariables = 158,
    ReqAskExtremaVariables = 159,
    ReqAskVariables = 160,
    ReqAskODEVariables = 161,
    ReqAskComputeVariables = 162,
    ReqAskSubstitution = 163,
    ReqCompute164 = 164,
    // A plane plot's points for the point coordinates window: show it, and
    // a point ("x,y" in text 1; integer 0 nonzero records it).
    ReqShowPlotPoints = 165,
    ReqPlotPoint = 166,

    // ---- The view, the document and the application ----
    ReqWaitForViewer = 167,
    ReqLaunchFile = 122,
    ReqEngineMenu = 151,  // the main frame builds its engine menu again
    ReqNewDocument = 168,
    ReqOpenDocument = 169,
    ReqSaveDocument = 170,
    ReqPrintDocument = 171,
    ReqCloseDocument = 172,
    ReqExit = 173,

    // ---- Codes one kind of node or the view answers ----
    ReqCaretDelete = 4,  // a delete at the caret that a link node answers like 6 and 8
    ReqLeadinSettings = 71,  // a lead-in asks for its properties dialog
    ReqLeadinTitle = 76,  // a lead-in asks for its title
    ReqNote = 78,  // a note asks the view for its dialog
    ReqFieldProperties = 85,  // a form field's properties
    ReqOperatorProperties = 87,  // a large operator's properties
    ReqDecorProperties = 88,  // a decoration's properties
    ReqStepCharacter = 105,  // the document context steps over one character
    ReqLeaveMath = 154,  // the document context leaves mathematics at the insertion point
};

// Argument 0 of ReqExtend: where the moving end of the range goes (the
// caret's own moves take the same numbers).
namespace caret {
enum Movement : int {
    kLeft = 1,
    kRight = 2,
    kUp = 3,
    kDown = 6,
    kLineStart = 9,
    kLineEnd = 10,
    kObjectLeft = 11,
    kObjectRight = 12,
};
}  // namespace caret

// Argument 3 of ReqPaste (its low three bits): where the pasted text comes
// from. Any other value pastes a file.
namespace paste {
enum Source : int {
    kFromClipboard = 0,
    kFromText = 1,  // the text in argument 4
    kFromBytes = 3,  // argument 7 bytes of argument 4
};
}  // namespace paste

// The computation requests: each runs over the range and then applies the
// executor's common range rule.
constexpr bool IsComputeRequest(std::int32_t code)
{
    return (code >= ReqFitCurve && code <= ReqCompute114) || (code >= ReqSendMathString && code <= ReqClearDefinitions) ||
           code == ReqCompute164;
}

}  // namespace req

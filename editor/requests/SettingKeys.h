// Names of the settings the code reads and writes by (section, key).
// Each number is the id of the user-interface string whose text is the
// registry name (the name follows it here); the numbers are those the
// settings files hold and must not change.
#pragma once

namespace setting {

// [Program]
constexpr int kProgram = 608;
constexpr int kProgramFirstRun = 612;  // FirstRun

// [RecentFiles]
constexpr int kRecentFiles = 617;
constexpr int kRecentFilesCount = 618;  // Count

// [Files]
constexpr int kFiles = 629;
constexpr int kFilesFragmentFolder = 630;  // FragmentFolder
constexpr int kFilesOpenDocumentLimit = 635;  // OpenDocumentLimit
constexpr int kFilesPageCacheLimit = 636;  // PageCacheLimit
constexpr int kFilesProgramWaitSeconds = 637;  // ProgramWaitSeconds
constexpr int kFilesFileCheckSeconds = 638;  // FileCheckSeconds

// [FragmentSave]
constexpr int kFragmentSave = 639;
constexpr int kFragmentSaveFolder = 640;  // Folder

// [Folders]
constexpr int kFolders = 641;
constexpr int kFoldersTempFolder = 644;  // TempFolder

// [MainWindow]
constexpr int kMainWindow = 680;
constexpr int kMainWindowMarkerColour = 685;  // MarkerColour
constexpr int kMainWindowLeft = 686;  // Left
constexpr int kMainWindowTop = 687;  // Top
constexpr int kMainWindowRight = 688;  // Right
constexpr int kMainWindowBottom = 689;  // Bottom
constexpr int kMainWindowMaximized = 690;  // Maximized
constexpr int kMainWindowDocumentMaximized = 691;  // DocumentMaximized
constexpr int kMainWindowPrimaryScreen = 692;  // PrimaryScreen

// [Toolbars]
constexpr int kToolbars = 703;
constexpr int kToolbarsLargeButtons = 704;  // LargeButtons
constexpr int kToolbarsToolTips = 705;  // ToolTips

// [Editing]
constexpr int kEditing = 706;
constexpr int kEditingInsertFolder = 708;  // InsertFolder
constexpr int kEditingPictureCacheKB = 709;  // PictureCacheKB
constexpr int kEditingPictureSweepThreshold = 710;  // PictureSweepThreshold
constexpr int kEditingMaxMatrixRows = 711;  // MaxMatrixRows
constexpr int kEditingMaxMatrixColumns = 712;  // MaxMatrixColumns
constexpr int kEditingPaletteMode = 717;  // PaletteMode

// [Styles]
constexpr int kStyles = 726;
constexpr int kStylesStyleFolder = 727;  // StyleFolder

// [InsertFileType]
constexpr int kInsertFileType = 737;
constexpr int kInsertFileTypeSaveFolder = 738;  // SaveFolder
constexpr int kInsertFileTypeDescription = 739;  // Description
constexpr int kInsertFileTypeSaveType = 740;  // SaveType

// [PortableLaTeX]
constexpr int kPortableLaTeX = 751;
constexpr int kPortableLaTeXKeepUMacro = 766;  // KeepUMacro

// [ExportGraphicsDVI]
constexpr int kExportGraphicsDVI = 769;
constexpr int kExportGraphicsDVIPictureSwitch2 = 771;  // PictureSwitch2

// [ExportGraphics]
constexpr int kExportGraphics = 807;
constexpr int kExportGraphicsPdfPictureTypes = 821;  // PdfPictureTypes

// [Printing]
constexpr int kPrinting = 904;
constexpr int kPrintingMathKey = 905;  // MathKey
constexpr int kPrintingTextKey = 906;  // TextKey
constexpr int kPrintingInsertKey = 907;  // InsertKey
constexpr int kPrintingDefaultPrinter = 909;  // DefaultPrinter
constexpr int kPrintingPrinter = 910;  // Printer
constexpr int kPrintingMathSpaceKind = 914;  // MathSpaceKind
constexpr int kPrintingSecondSpaceSwitches = 915;  // SecondSpaceSwitches

// [SpellCheck]
constexpr int kSpellCheck = 920;
constexpr int kSpellCheckCurrentLanguage = 921;  // CurrentLanguage

// [Engines]
constexpr int kEngines = 953;
constexpr int kEnginesStartEngine = 954;  // StartEngine
constexpr int kEnginesSignificantDigits = 955;  // SignificantDigits
constexpr int kEnginesPlainNumberLimit = 956;  // PlainNumberLimit

// [Maple]
constexpr int kMaple = 980;
constexpr int kMapleDigits = 981;  // Digits
constexpr int kMapleMessageLevel = 982;  // MessageLevel
constexpr int kMapleErrorReport = 983;  // ErrorReport
constexpr int kMapleWarnings = 984;  // Warnings
constexpr int kMapleLogFlags = 985;  // LogFlags

// [NewFrames]
constexpr int kNewFrames = 992;
constexpr int kNewFramesDefaultPlacement = 994;  // DefaultPlacement
constexpr int kNewFramesPlacement = 995;  // Placement
constexpr int kNewFramesDisplayFlags = 997;  // DisplayFlags

// [InsertPicture]
constexpr int kInsertPicture = 1008;
constexpr int kInsertPictureLastType = 1009;  // LastType

// [OutputPictures]
constexpr int kOutputPictures = 1013;
constexpr int kOutputPicturesPdfFromMetafileFile = 1020;  // PdfFromMetafileFile

// [FractionStyle]
constexpr int kFractionStyle = 1062;
constexpr int kFractionStyleLine = 1063;  // Line
constexpr int kFractionStyleSize = 1064;  // Size

// [Radical]
constexpr int kRadical = 1067;
constexpr int kRadicalValue = 1068;  // Value

// [LargeOperator]
constexpr int kLargeOperator = 1069;
constexpr int kLargeOperatorIndex = 1070;  // Index
constexpr int kLargeOperatorLimits = 1071;  // Limits
constexpr int kLargeOperatorOperatorSize = 1072;  // OperatorSize

// [Brackets]
constexpr int kBrackets = 1073;
constexpr int kBracketsLeft = 1074;  // Left
constexpr int kBracketsRight = 1075;  // Right

// [Matrix]
constexpr int kMatrix = 1076;
constexpr int kMatrixRows = 1077;  // Rows
constexpr int kMatrixColumns = 1078;  // Columns
constexpr int kMatrixAlignment = 1079;  // Alignment
constexpr int kMatrixVerticalPosition = 1080;  // VerticalPosition
constexpr int kMatrixFence = 1081;  // Fence

// [Table]
constexpr int kTable = 1082;
constexpr int kTableRows = 1083;  // Rows
constexpr int kTableColumns = 1084;  // Columns
constexpr int kTableAlignment = 1085;  // Alignment

// [Portable LaTeX Typesetting Options]
constexpr int kPortableLaTeXTypesettingOptions = 1093;
constexpr int kPortableLaTeXTypesettingOptionsLine = 1094;  // Line
constexpr int kPortableLaTeXTypesettingOptionsLeft = 1095;  // Left
constexpr int kPortableLaTeXTypesettingOptionsRight = 1096;  // Right
constexpr int kPortableLaTeXTypesettingOptionsSize = 1097;  // Size

// [Decoration]
constexpr int kDecoration = 1098;
constexpr int kDecorationIndex = 1099;  // Index

// [Label]
constexpr int kLabel = 1107;
constexpr int kLabelPosition = 1108;  // Position

// [Confirm the imported pictures again before going on.]
constexpr int kConfirmTheImportedPicturesAgainBeforeGoingOn = 1270;
constexpr int kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheMacroFilesAgainBeforeGoingOn =
    1271;  // Confirm the macro files again before going on.
constexpr int kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheDocumentsToDeleteAgainBeforeGoingOn =
    1272;  // Confirm the documents to delete again before going on.
constexpr int kConfirmTheImportedPicturesAgainBeforeGoingOnConfirmTheImportedPicturesToDeleteAgainBeforeGoingOn =
    1273;  // Confirm the imported pictures to delete again before going on.

// [OutsideDocument]
constexpr int kOutsideDocument = 1298;
constexpr int kOutsideDocumentFile = 1300;  // File

// [Formatters]
constexpr int kFormatters = 824;
constexpr int kFormattersNoticeTeXName = 856;  // NoticeTeXName

// [CodePages]
constexpr int kCodePages = 1324;
constexpr int kCodePagesNoticeDocument = 1327;  // NoticeDocumentCodePage
constexpr int kCodePagesNoticeTypeset = 1328;  // NoticeTypesetCodePage

// [Opening]
constexpr int kOpening = 620;
constexpr int kOpeningNoticeConverted = 625;  // NoticeConvertedFile

// [InsertConverter]
constexpr int kInsertConverter = 1329;
constexpr int kInsertConverterInputOption = 1332;  // InputOption

// [InputMethod]
constexpr int kInputMethod = 1339;
constexpr int kInputMethodCloseInMath = 1340;  // CloseInMath
constexpr int kInputMethodReopenAfterMath = 1341;  // ReopenAfterMath

}  // namespace setting

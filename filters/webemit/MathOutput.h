// Formulas of the HTML page: the LaTeX source of a formula, taken from the
// paragraph token, becomes MathML through the converter library or a
// picture the editor renders, referenced by an img element. The note
// marker uses the same picture path for small pieces of LaTeX.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentMacros.h"
#include "EquationNumbers.h"
#include "HtmlHead.h"
#include "platform/dynlib/DynLib.h"

struct PictureServices;

namespace webemit {

class TexFormulaPictures;

// What the host reports of a picture it made.
struct PictureInfo {
    int width = 0;  // pixels
    int height = 0;  // pixels
    double scaleX = 100;  // percent
    double scaleY = 100;  // percent
    // The part of the height below the baseline, as a fraction of it.
    double depth = 0;
    std::string extension;  // with its dot: ".png"
};

// The result kinds of a frame's export.
enum FrameResult {
    kFrameNone = 0,  // nothing exported (yet)
    kFrameNothing = 1,  // nothing to write
    kFrameNamedInProperties = 2,
    kFrameNumberedFile = 3,  // the exporter named the file (NumberedFileName)
};

// The editor's side of the pictures of one export: numbering, the picture
// maker that renders LaTeX, and the frame callback that exports the
// picture of a graphics frame. Implemented by the host.
class PictureHost {
public:
    virtual ~PictureHost() = default;
    // Prepares the naming record for picture number (0 clears the picture
    // information); kind 1 a displayed formula, 0 an inline one.
    virtual void PreparePicture(int number, int kind) = 0;
    // Renders the source ("\n\t\n" and a paragraph header, optional, then
    // the LaTeX text) into the prepared picture file; fills info and gives
    // the path of the file written (empty when none was).
    virtual std::string MakePicture(const std::string& source, PictureInfo& info) = 0;
    // Prepares the exporter for picture number of a plot or a graphic;
    // false when no picture format is configured for that kind.
    virtual bool PrepareFrame(int number, bool plot) = 0;
    // Exports the picture of a frame from its properties; properties may be
    // replaced. Answers the result kind.
    virtual int ExportFrame(std::string& properties) = 0;
    // The numbered file name of the prepared picture ("name__n.ext").
    virtual std::string NumberedFileName() const = 0;
    // Pixels per millimetre across and down of the exported picture.
    virtual double PixelsPerMmX() const = 0;
    virtual double PixelsPerMmY() const = 0;
};

// The pictures the host's graphics record (the options record's first
// graphics-export object) makes: frame pictures through its property
// conversion; it has no picture maker for formulas (MakePicture gives no
// file, so formulas are written as MathML). record may be null: no host.
// The record names a file relative to the page's folder (pagePath's); the
// host answers the whole path.
std::unique_ptr<PictureHost> PicturesFromGraphicsRecord(void* graphicsExport1, const std::string& pagePath = {});

// Formula pictures drawn by the editor's picture maker (the options
// record's picture services) and copied beside the page at pagePath, named
// after it with their number; null when the host has no picture maker.
std::unique_ptr<PictureHost> PicturesFromEditor(PictureServices* services, const std::string& pagePath);

// Bits of the host's second options word.
constexpr std::uint32_t kMathAsPictures = 0x1;
constexpr std::uint32_t kMathAsMathMLBit = 0x2;
constexpr std::uint32_t kExportPlotPictures = 0x4;

// What the formula and frame writers need of the export; the driver fills
// it at open (SetMathServices) and it lives until the close.
struct MathServices {
    std::uint32_t exportFlags2 = 0;
    // The converter library, its entries looked up by name per formula.
    lwp::LibraryHandle converter = nullptr;
    // The twenty values of the MATHML SETTINGS section.
    std::vector<std::string> mathmlSettings;
    PictureHost* pictures = nullptr;
    // Pictures TeX makes of the formulas the converter refuses (null: such
    // a formula is written as its TeX).
    TexFormulaPictures* texPictures = nullptr;
    // The pictures of graphics frames and plots: the host's graphics record,
    // which exports each as the export settings of the page's type say
    // (picture type, folder, name); null without one (then pictures serves).
    PictureHost* framePictures = nullptr;
    // The path of the transparent image (empty with MathML).
    std::string transparentImage;
    SpecificTranslations translations;
    // The page being written: picture links are relative to its folder.
    std::string outputPath;
    // The folder of the document exported: a picture a frame names without
    // a folder lies there.
    std::string documentFolder;
    // Indentation the layout writes after each line end (IndentLevel).
    const int* indentLevel = nullptr;
    // The document's own simple macros, expanded in every formula before
    // the converter reads it (DefineDocumentMacros).
    filtercore::DocumentMacros macros;
    // The installed packages' definitions, for a formula the converter
    // refused with the document's own.
    filtercore::InstalledPackageMacros installed;
    // The code of the document's class and packages: abbreviations a
    // package makes with a character active in formulas (null: none).
    filtercore::DocumentCode* documentCode = nullptr;
    // The captions of figures and of tables so far: a float's caption is
    // numbered as LaTeX numbers it ("Figure 2:").
    int figureCaptions = 0;
    int tableCaptions = 0;
    // The export's numbering (the numbers LaTeX prints in the captions).
    const filtercore::EquationNumbering* numbers = nullptr;
};

void SetMathServices(MathServices services);
MathServices& CurrentMathServices();
// Restarts the picture numbering (a new export).
void ResetPictureNumber();
// The numbered pictures of the export so far (formulas and frames).
int NextPictureNumber();

// The MathML of text[start..end] (inclusive) into the current fragment; id
// the equation's label (may be empty). A formula the converter rejects, or
// no converter, is shown as TeX typesets it (a picture, texPictures), or,
// when TeX cannot make one, as its TeX in a code element of class
// "tex-source".
void ConvertMath(std::string_view text, int start, int end, bool display, std::string_view id);

// A picture of text[start..end]; headerStart/headerEnd the paragraph
// header in text (rendering context; equal: none).
void MathAsImage(int headerStart, int headerEnd, int start, int end, std::string_view text, bool display, std::string_view id,
                 std::string_view extraAttributes);

// The document's own simple command definitions (\newcommand,
// \renewcommand, \providecommand, \DeclareMathOperator, \def in its
// preamble), expanded in the formulas of this export before the converter
// reads them. They are never handed to the converter as definitions: it
// would keep them past this export, for the next document's formulas.
// The simple definitions of the packages the preamble loads that lie in
// documentFolder (when given: the source document's folder) are read
// first. Call after SetMathServices; classLine (the \documentclass line)
// names the class whose packages count as loaded too.
void DefineDocumentMacros(std::string_view preamble, const std::string& documentFolder = {}, const std::string& classLine = {});
// A definition met in the document's body: it holds for the formulas
// after it, as in TeX.
void AddDocumentMacros(std::string_view definitions);
// The document's macros expanded in a paragraph's text (after its header),
// as TeX expands them wherever they print: in the text, in a command's
// argument, in a command the reader kept. Verbatim text is left as
// written, and so is an expansion that would bring a conditional only TeX
// can decide into the text.
void ExpandDocumentMacrosInText(std::string& paragraph);

// Hands the formulas of the paragraphs (tokens, in document order) to the
// converter, which converts them while the paragraphs are translated;
// nothing without MathML or a converter that cannot.
void ConvertFormulasAhead(const std::vector<std::string>& paragraphs);

// Notes the formulas of a paragraph handed to the writer, for
// ConvertFormulasAhead, and tells the converter of them: one the document
// needs starts while the rest of the document comes in.
void NoteParagraphFormulas(const std::string& paragraph);

// A picture TeX draws (an environment that draws a picture, its TeX as
// written) as TeX typesets it with the document's head, set apart as a
// display; false, nothing written, when no picture could be made.
bool WriteDrawnPicture(const std::string& tex);

// Converter line callback: lines below code 1000 are MathML. Answers 1.
int MathMLLine(int code, const char* text);

// Alternative texts of a formula picture ("MATH" above 20 characters).
void WriteDisplayAlt(int start, int end, std::string_view text);
std::string InlineAltText(int start, int end, std::string_view text);
// src="path" with forward slashes.
void WritePictureSource(std::string_view name);

// The specific translation of a name (empty when there is none).
std::string LookUpTranslation(const std::string& name);

// Named values for template expansion.
class htmlItemFormatter {
public:
    virtual ~htmlItemFormatter() = default;
    // Text value of an item; false when the name is not known.
    virtual bool ItemText(const std::string& name, std::string& value) const;
    // Integer value of an item; false when the name is not known.
    virtual bool ItemInteger(const std::string& name, long long& value) const;
};

// The values of one inline picture.
class inlineGraphicFormatter : public htmlItemFormatter {
public:
    bool ItemText(const std::string& name, std::string& value) const override;
    bool ItemInteger(const std::string& name, long long& value) const override;
    virtual std::string Caption() const { return std::string(); }

    unsigned width = 0;
    int height = 0;
    double depth = 0;
    std::string source;
    std::string alt;
};

// Expands "format|<item>|<item>..." with the formatter's values into the
// current fragment; <zksBreak>, <zksBreakIndent> and <zksBreakOutdent>
// become line breaks.
void ExpandItemTemplate(const htmlItemFormatter& formatter, const std::string& itemTemplate);

}  // namespace webemit

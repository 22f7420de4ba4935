#pragma once
// The services that the editor's lower layers reach upward: the program
// (or a test) fills one EditorServices object at start-up, and a layer asks
// Services() for what it needs instead of each layer keeping a global of its
// own behind a setter. Every field may be empty: a layer answers as it does
// without the service (no alert shown, no clipboard, names left as entries).
//
// This is the lowest of the editor's libraries: it only names the service
// types (declared by the layers that define them) and holds pointers to them.
#include <cstdint>
#include <functional>
#include <memory>

class QPaintDevice;
class TextString;
class ResIdTable;
class CLumenwriteApp;
class EngineManager;
class EngineRequest;
class ContextAlertSink;
class SpaceViewServices;
class NodeFactoryServices;
class EditClipboard;
class CommandSettings;
class LexiconLibrary;
class DocumentHost;
class ColourNameStore;
class MarkupServices;
class LatexTextConverter;
class DocumentFileObject;
class DocumentFormFields;
class DocumentGraphicsTable;
class DocumentContext;
class PartContext;
class FrameGraphicsTable;
class FormSubmitServices;
class ExportSettingsSource;
class LumenwriteView;
class FontHandleSet;
class EnginePlotSession;

// Loads the spelling library at a path; null when it cannot.
using LexiconLoader = std::unique_ptr<LexiconLibrary> (*)(const TextString& path);
// Makes a converter of LaTeX text into the editor's markup.
using LatexTextConverterFactory = std::unique_ptr<LatexTextConverter> (*)();
// The parts of a document file that live above the document layer.
using DocumentFormFieldsFactory = std::unique_ptr<DocumentFormFields> (*)(DocumentFileObject& owner);
using DocumentGraphicsFactory = std::unique_ptr<DocumentGraphicsTable> (*)(DocumentFileObject& owner);
// The editing layer's view of a paragraph's edit context.
using DocumentPartFactory = std::unique_ptr<PartContext> (*)(DocumentContext& context);
// The graphics table of a document context; null when it has none.
using FrameGraphicsLookup = FrameGraphicsTable* (*)(DocumentContext* context);
// The colour-name table the program keeps in its settings.
using PlotColourNameLookup = bool (*)(const char* name, std::uint32_t& rgb);
// The window whose pixels the export writes frames from (null: none).
using ExportWindowHook = std::function<const QPaintDevice*()>;
// The pictures of a named picture set (buttons, check boxes, notes).
using PictureSetMaker = std::unique_ptr<FontHandleSet> (*)(const TextString& name, bool fromFile);
// A session of the second engine's plot viewer.
using EnginePlotSessionMaker = std::function<std::unique_ptr<EnginePlotSession>()>;
// Opens the view's own dialog for a command; false when it has none.
using ViewDialogOpener = std::function<bool(LumenwriteView& view, unsigned command, const EngineRequest* request)>;

struct EditorServices {
    CLumenwriteApp* app = nullptr;  // the running application (menus, documents, settings)
    EngineManager* engines = nullptr;  // the computation engines, for formulas computed in place

    // Documents and their views.
    DocumentHost* documentHost = nullptr;
    DocumentFormFieldsFactory formFieldsFactory = nullptr;
    DocumentGraphicsFactory graphicsFactory = nullptr;
    DocumentPartFactory partFactory = nullptr;
    FormSubmitServices* formSubmit = nullptr;
    ViewDialogOpener viewDialogs;

    // Text, markup and the model's objects.
    const MarkupServices* markup = nullptr;
    LatexTextConverterFactory latexConverter = nullptr;
    ResIdTable* unitNames = nullptr;
    ContextAlertSink* contextAlerts = nullptr;
    SpaceViewServices* spaceView = nullptr;
    NodeFactoryServices* nodeFactory = nullptr;
    FrameGraphicsLookup frameGraphics = nullptr;
    PictureSetMaker pictureSets = nullptr;

    // Editing commands.
    EditClipboard* clipboard = nullptr;
    CommandSettings* commandSettings = nullptr;
    LexiconLoader lexiconLoader = nullptr;

    // Colours, graphics and export.
    ColourNameStore* colourNames = nullptr;
    PlotColourNameLookup plotColourNames = nullptr;
    ExportSettingsSource* exportSettings = nullptr;
    ExportWindowHook exportWindow;
    EnginePlotSessionMaker plotSessions;
    // Draws again, after the event that asked for it, the plots of the open
    // documents that took a new font from their frame's tag at their layout
    // (the engine may run the event loop, which a layout inside a paint must
    // not).
    std::function<void()> redrawTagFontPlots;
};

namespace services_detail {
// The installed object, null until the first question makes it (a plain
// pointer: zero before any code runs, whatever the order of initialisation).
extern EditorServices* installed;
EditorServices& MakeInstalled();
}  // namespace services_detail

// The one installed object. The program fills it at start-up; tests fill what
// they use, inside a ServicesScope. Inline, one load: lower layers ask for a
// service per character they read or write (the markup services), where a
// call and a guarded static each time cost more than the answer.
inline EditorServices& Services()
{
    EditorServices* services = services_detail::installed;
    return services ? *services : services_detail::MakeInstalled();
}

// Keeps the services as they were and puts them back when it goes, so that a
// test's fakes never outlive it.
class ServicesScope {
public:
    ServicesScope() : saved_(Services()) {}
    ~ServicesScope() { Services() = saved_; }
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    EditorServices saved_;
};

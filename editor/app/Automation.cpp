/*
 * Serves the editor to other programs as automation objects on D-Bus: an application object leads
 * to documents, and documents lead to their views. Each object class answers through one static
 * table of members, whose functions receive the object as an argument. AutomationServer::Start
 * publishes the application object and takes the service name; DocumentObject and ViewObject then
 * hand out wrappers, which the server remembers only weakly. A client may hold a wrapper longer
 * than its document or view lives, so members look the target up again before using it. View
 * commands come from an included list, are encoded as texts or a number, and run as an EditCommand
 * on the document.
 */
#include "Automation.h"

#include <QDBusConnectionInterface>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "ByteBuffer.h"
#include "ChildFrame.h"
#include "DocumentTemplate.h"
#include "CommandKinds.h"
#include "ComputeOperations.h"
#include "EditCommand.h"
#include "EngineManager.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "OptionSlots.h"
#include "settings/IniDbase.h"
#include "editor/requests/SettingKeys.h"

namespace automation {

using lwp::automation::DispatchObject;
using lwp::automation::DispatchTable;
using lwp::automation::HResult;
using lwp::automation::Member;
using lwp::automation::Variant;
using lwp::automation::VarType;
namespace hr = lwp::automation::hr;
using Args = std::vector<Variant>;
using Kind = Member::Kind;

namespace {

// Set at the end of a successful Start and cleared by the destructor of the same server, so it is
// null while nothing is being served.
AutomationServer* g_server = nullptr;

// Texts shared by every Document and View object, with their lengths.
std::string g_author, g_comments, g_keywords;
// Clients can read and replace this text, but the members here that open files do not consult it.
// It lives in memory only.
std::string g_defaultFilePath = "c:\\This\\is\\the\\default\\path";
// While this is true, hiding the last visible view leaves the main window up (see HideView). It is
// set through the UserControl property or by a view's Show with TRUE; Show with FALSE does not
// clear it.
bool g_userControl = false;

// The overloads differ in where the text comes from: the editor's narrow text goes through
// TextToWide, while a QString is UTF-16 already and is copied unit by unit.
Variant Text(const std::string& narrow)
{
    std::u16string wide;
    lwp::automation::TextToWide(narrow, wide);
    return Variant::Bstr(std::move(wide));
}
Variant Text(const TextString& narrow) { return Text(std::string(narrow.c_str())); }
// The length is passed along with the pointer, so a null character inside the text does not end
// it.
Variant Text(const QString& text) { return Variant::Bstr(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size())); }
std::string Narrow(const Variant& v) { return lwp::automation::WideToText(v.text); }
QString QText(const Variant& v) { return QString::fromUtf16(v.text.data(), static_cast<qsizetype>(v.text.size())); }
Variant Null() { return Variant::Dispatch(nullptr); }
// The limit counts bytes of the narrow text after conversion, not characters of the client's text.
// With a limit of 79, a text of 100 bytes keeps its first 79 and the client gets no error.
void Store(std::string& into, const Variant& v, std::size_t limit) { into = Narrow(v).substr(0, limit); }

// Member builders: getters and setters as plain functions of the object.
template <class T> Member Prop(const char* name, Kind kind, VarType type, Variant (*get)(T&), void (*set)(T&, const Variant&) = nullptr)
{
    // Stays empty when no set function was given, so PropertyOf can tell a property without a
    // setter from one that has one.
    Member::Setter setter;
    if (set)
        setter = [set](DispatchObject& self, const Args&, const Variant& value) {
            set(static_cast<T&>(self), value);
            // A set function returns nothing, so a write to a window or document that has gone
            // still answers kOk.
            return hr::kOk;
        };
    return Member::PropertyOf(
        name, kind, type,
        [get](DispatchObject& self, const Args&, Variant& result) {
            // The cast is not checked: T must be the class in whose table the member stands, or
            // the function works on an object of the wrong type.
            result = get(static_cast<T&>(self));
            return hr::kOk;
        },
        setter);
}
Member Fixed(const char* name, Kind kind, VarType type, Variant value, std::vector<VarType> params = {})
{
    // The value is copied into the getter, so one answer serves each object that uses the table.
    // No setter is given; the kind alone says whether a client's write is refused or ignored.
    return Member::PropertyOf(
        name, kind, type,
        [value](DispatchObject&, const Args&, Variant& result) {
            result = value;
            return hr::kOk;
        },
        {}, std::move(params));
}
template <class T> Member Method(const char* name, std::vector<VarType> params, VarType result, HResult (*run)(T&, const Args&, Variant&))
{
    return Member::MethodOf(name, std::move(params), result,
                            [run](DispatchObject& self, const Args& args, Variant& out) { return run(static_cast<T&>(self), args, out); });
}
// Members that the editor answers without doing anything.
Member Nothing(const char* name, std::vector<VarType> params = {}, VarType result = VarType::Empty)
{
    // A method declared to return an object answers a null object, so the client still receives a
    // value of the declared type; with other result types it gets an empty value.
    return Member::MethodOf(name, std::move(params), result, [result](DispatchObject&, const Args&, Variant& out) {
        out = result == VarType::Dispatch ? Null() : Variant::Empty();
        return hr::kOk;
    });
}
// The member tables copy these constants. That works because the tables are built on the first
// call of Table, after this file's constants have been set up; a Table call from another static
// initialiser could come too early.
const Variant kTrue = Variant::Bool(true);
const Variant kEmptyText = Variant::Bstr(u"");

}  // namespace

// Callers must be ready for null, both before Start has succeeded and after the server has been
// destroyed.
AutomationServer* Server() { return g_server; }

// ---- Application ---------------------------------------------------------------------

class DispApp : public DispatchObject {
public:
    explicit DispApp(AutomationServer& server) : server(server) {}
    const DispatchTable& Table() const override;
    // A plain reference, as in the other object classes: the server has to outlive the objects
    // that clients still hold.
    AutomationServer& server;
    // Asked for on each use instead of being stored, and null without a main window, which is why
    // the members test it first.
    CMainFrame* Frame() const { return server.App().MainFrame(); }
};

// A collection holds the object it belongs to for as long as it lives.
template <class Parent> class Collection : public DispatchObject {
public:
    explicit Collection(std::shared_ptr<Parent> parent) : parent(std::move(parent)) {}
    std::shared_ptr<Parent> parent;
};

// Keeps no list of its own. Count, Item, Close and the enumerator each ask the application for its
// documents, so one collection object follows documents as they open and close.
class DispDocuments : public Collection<DispApp> {
public:
    using Collection::Collection;
    const DispatchTable& Table() const override;
};

// Stands for one document, and may be held by a client after that document has closed. Code goes
// through Document() and not through the raw pointer, because only Document() checks that the
// document is still open.
class DispDoc : public DispatchObject {
public:
    DispDoc(AutomationServer& server, LumenwriteDoc* document) : server(server), document(document) {}
    const DispatchTable& Table() const override;
    // The document while it is open; null once it has gone.
    LumenwriteDoc* Document() const { return document && server.IsOpen(document) ? document : nullptr; }
    // Used by the Visible property and by HideView, which asks it of each open document before it
    // hides the main window.
    bool AnyViewVisible() const;
    AutomationServer& server;
    // DocumentClosing sets this to null. The check against the open list would not be enough
    // alone: a new document could be created at the old address, and this object would then seem
    // to stand for it.
    LumenwriteDoc* document;
};

// Like the documents collection it keeps no list; the views are taken from the owning document
// object on each call, and there are none once that document has closed.
class DispViews : public Collection<DispDoc> {
public:
    using Collection::Collection;
    const DispatchTable& Table() const override;
};

// Stands for one view and keeps a strong hold on the object of its document, so document
// properties still answer through it after the client has let the document object go.
class DispView : public DispatchObject {
public:
    DispView(AutomationServer& server, LumenwriteView* view, std::shared_ptr<DispDoc> documentObject)
        : server(server), view(view), documentObject(std::move(documentObject))
    {}
    const DispatchTable& Table() const override;
    // Two tests: the QPointer turns null when the view widget is destroyed, and IsOpen makes sure
    // the view still belongs to an open document.
    LumenwriteView* View() const { return view && server.IsOpen(view.data()) ? view.data() : nullptr; }
    WYRMDIChildWnd* Frame() const { return View() ? View()->Frame() : nullptr; }
    // The document the commands act on; null without one.
    LumenwriteDoc* Target() const { return documentObject ? documentObject->Document() : nullptr; }
    AutomationServer& server;
    // A QPointer because, unlike a document, a view has no closing call here that would clear the
    // pointer; Qt does it when the widget is destroyed.
    QPointer<LumenwriteView> view;
    std::shared_ptr<DispDoc> documentObject;
};

namespace {

// Makes a new object on each call. Application objects hold nothing but the server reference, so
// two of them behave alike, though a client comparing them by identity finds them different.
Variant NewApp(AutomationServer& server) { return Variant::Dispatch(std::make_shared<DispApp>(server)); }

// Reads one figure of the outer frame, window borders included: 0 is left, 1 top, 2 width, and
// other numbers height. Without a window the answer is 0.
double Geometry(QWidget* w, int which)
{
    if (!w) return 0;
    const QRect r = w->frameGeometry();
    switch (which) {
    case 0: return r.left();
    case 1: return r.top();
    case 2: return r.width();
    default: return r.height();
    }
}
// Changes one figure of the outer frame, numbered as in Geometry, and keeps the other three.
void SetGeometry(QWidget* w, int which, const Variant& v)
{
    if (!w) return;
    // The client sends a real number and the fraction is dropped, so 10.9 becomes 10.
    const int value = static_cast<int>(v.real);  // truncated
    QRect r = w->frameGeometry();
    if (which == 0) r.moveLeft(value);
    else if (which == 1) r.moveTop(value);
    else if (which == 2) r.setWidth(value);
    else r.setHeight(value);
    // QWidget::move places the outer frame, while resize sets the inner size, so the wanted frame
    // size has to be corrected by the border. With an inner width of 800 in a frame of 816, asking
    // for 900 gives 800 + 900 - 816 = 884 inside, and the frame comes out at 900.
    w->move(r.topLeft());
    w->resize(w->size() + r.size() - w->frameGeometry().size());
}

}  // namespace

const DispatchTable& DispApp::Table() const
{
    using A = DispApp;
    // Built once and shared by the objects of the class, so the functions take the object as an
    // argument and capture nothing of it.
    static const DispatchTable table({
        Prop<A>("Application", Kind::ReadOnly, VarType::Dispatch, [](A& a) { return Variant::Dispatch(a.shared_from_this()); }),
        Prop<A>("Parent", Kind::ReadOnly, VarType::Dispatch, [](A& a) { return Variant::Dispatch(a.shared_from_this()); }),
        Prop<A>("ActiveDocument", Kind::ReadOnly, VarType::Variant,
                [](A& a) {
                    LumenwriteDoc* d = a.server.App().ActiveDocument();
                    // Declared as a VARIANT, so no document is answered as an empty value;
                    // ActiveView is declared as an object and answers a null object instead.
                    return d ? Variant::Dispatch(a.server.DocumentObject(d)) : Variant::Empty();
                }),
        Prop<A>(
            "Caption", Kind::Property, VarType::Bstr, [](A& a) { return a.Frame() ? Text(a.Frame()->windowTitle()) : kEmptyText; },
            [](A& a, const Variant& v) {
                if (a.Frame()) a.Frame()->setWindowTitle(QText(v));
            }),
        Prop<A>(
            "DefaultFilePath", Kind::Property, VarType::Bstr, [](A&) { return Text(g_defaultFilePath); },
            [](A&, const Variant& v) { Store(g_defaultFilePath, v, 255); }),
        Prop<A>("Documents", Kind::ReadOnly, VarType::Dispatch,
                [](A& a) {
                    // The collection takes shared ownership of this application object.
                    // shared_from_this needs the object to be owned by a shared_ptr already, so
                    // these objects have to be made with make_shared.
                    return Variant::Dispatch(std::make_shared<DispDocuments>(std::static_pointer_cast<DispApp>(a.shared_from_this())));
                }),
        Fixed("FullName", Kind::ReadOnly, VarType::Bstr, Variant::Bstr(u"lumenwrite")),
        Prop<A>(
            "Height", Kind::Property, VarType::R8, [](A& a) { return Variant::R8(Geometry(a.Frame(), 3)); },
            [](A& a, const Variant& v) { SetGeometry(a.Frame(), 3, v); }),
        Prop<A>(
            "Interactive", Kind::Property, VarType::Bool, [](A& a) { return Variant::Bool(a.Frame() && a.Frame()->isEnabled()); },
            [](A& a, const Variant& v) {
                // Booleans arrive in the integer field, and a value other than 0 counts as true,
                // so both 1 and -1 work.
                if (a.Frame()) a.Frame()->setEnabled(v.integer != 0);
            }),
        Prop<A>(
            "Left", Kind::Property, VarType::R8, [](A& a) { return Variant::R8(Geometry(a.Frame(), 0)); },
            [](A& a, const Variant& v) { SetGeometry(a.Frame(), 0, v); }),
        Fixed("Name", Kind::ReadOnly, VarType::Bstr, Variant::Bstr(u"Lumenplex")),
        Fixed("Path", Kind::ReadOnly, VarType::Bstr, kEmptyText),
        Prop<A>(
            "State", Kind::Property, VarType::I2,
            [](A& a) {
                CMainFrame* f = a.Frame();
                // 0 is a normal window or none, 1 maximised, 2 minimised. Minimised is tested
                // first because Qt can report both for a window that was maximised before it was
                // minimised; such a window answers 2.
                return Variant::I2(!f ? 0 : f->isMinimized() ? 2 : f->isMaximized() ? 1 : 0);
            },
            [](A& a, const Variant&) {
                // The value written is not looked at: a write to State brings the window back to
                // its normal size.
                if (a.Frame()) a.Frame()->showNormal();
            }),
        Fixed("StatusBar", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Prop<A>(
            "Top", Kind::Property, VarType::R8, [](A& a) { return Variant::R8(Geometry(a.Frame(), 1)); },
            [](A& a, const Variant& v) { SetGeometry(a.Frame(), 1, v); }),
        Prop<A>(
            "Visible", Kind::Property, VarType::Bool, [](A& a) { return Variant::Bool(a.Frame() && a.Frame()->isVisible()); },
            [](A& a, const Variant& v) {
                if (a.Frame()) a.Frame()->setVisible(v.integer != 0);
            }),
        Prop<A>(
            "Width", Kind::Property, VarType::R8, [](A& a) { return Variant::R8(Geometry(a.Frame(), 2)); },
            [](A& a, const Variant& v) { SetGeometry(a.Frame(), 2, v); }),
        Fixed("DefaultFragmentPath", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Fixed("DefaultGraphicsPath", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Fixed("DefaultContentsPath", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Fixed("ShowInvisibles", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowMatrixLines", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowInputBoxes", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowIndexFields", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowMarkerFields", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowObjectAndTools", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowSymbols", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowStatus", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("WorkingMagnification", Kind::WritesIgnored, VarType::R8, Variant::R8(0)),
        Fixed("ApplicationSettings", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<A>("ActiveView", Kind::ReadOnly, VarType::Dispatch,
                [](A& a) {
                    LumenwriteView* v = a.server.App().ActiveView();
                    return v ? Variant::Dispatch(a.server.ViewObject(v)) : Null();
                }),
        Prop<A>(
            "UserControl", Kind::Property, VarType::Bool, [](A&) { return Variant::Bool(g_userControl); },
            [](A&, const Variant& v) { g_userControl = v.integer != 0; }),
        Method<A>("ZoomState", {}, VarType::Empty,
                  [](A& a, const Args&, Variant&) {
                      int zoomed = 0;
                      IniDbase* settings = a.server.App().Settings();
                      // Maximises only if the saved flag can be read and is not 0. Otherwise the
                      // window is left as it is; this method never brings a maximised window back
                      // to normal.
                      if (settings && settings->GetInt(setting::kMainWindow, setting::kMainWindowMaximized, zoomed, 6) && zoomed &&
                          a.Frame())
                          a.Frame()->showMaximized();
                      return hr::kOk;
                  }),
        Method<A>("Quit", {}, VarType::Empty,
                  [](A& a, const Args&, Variant&) {
                      // QWidget::close can be refused by the window, for instance while it asks
                      // about unsaved work, and kOk is answered either way. kOk therefore does not
                      // prove that the editor is ending.
                      if (a.Frame()) a.Frame()->close();
                      return hr::kOk;
                  }),
        Nothing("Repeat"),
        Nothing("Undo"),
        Nothing("Help", {VarType::Bstr, VarType::I4, VarType::Bstr}),
        Fixed("MRUFile", Kind::WritesIgnored, VarType::Bstr, kEmptyText, {VarType::I2}),
        Member::DefaultOf("Name"),
        Method<A>("Tile", {}, VarType::Empty,
                  [](A& a, const Args&, Variant&) {
                      if (a.Frame()) a.Frame()->OnWindowTile();
                      return hr::kOk;
                  }),
        Method<A>("FileOpen", {VarType::Bstr}, VarType::Empty,
                  [](A& a, const Args& args, Variant&) {
                      // The document returned is dropped, so a client does not learn here whether
                      // the file opened. Open on the documents collection answers the document, or
                      // a null object.
                      a.server.App().OpenDocumentFile(Narrow(args[0]));
                      return hr::kOk;
                  }),
        Method<A>("FileNew", {}, VarType::Empty,
                  [](A& a, const Args&, Variant&) {
                      a.server.App().NewDocumentCommand();
                      return hr::kOk;
                  }),
        Method<A>("BringToTop", {}, VarType::Empty,
                  [](A& a, const Args&, Variant&) {
                      // raise puts the window above the others, and activateWindow asks for the
                      // keyboard; one does not bring the other.
                      if (a.Frame()) a.Frame()->raise(), a.Frame()->activateWindow();
                      return hr::kOk;
                  }),
        // Stops the computation running (calls are served while one runs);
        // TRUE when one was running.
        Method<A>("StopComputation", {}, VarType::Bool,
                  [](A& a, const Args&, Variant& out) {
                      // Read before the stop is requested, so the answer tells what the client's
                      // call found and not what the request left behind.
                      const bool running = a.server.App().IsComputing();
                      a.server.App().RequestComputationStop();
                      out = Variant::Bool(running);
                      return hr::kOk;
                  }),
    });
    return table;
}

// ---- Documents and Document ----------------------------------------------------------------

namespace {

// Returns the list by value, so a caller can close documents while walking it.
std::vector<LumenwriteDoc*> MainDocuments(AutomationServer& server) { return server.App().Documents(); }

// Finds a document by number or by title. An index that matches nothing, or is of another type,
// gives a null object and not an error.
Variant DocumentItem(AutomationServer& server, const Variant& index)
{
    const std::vector<LumenwriteDoc*> documents = MainDocuments(server);
    if (index.type == VarType::I2 || index.type == VarType::I4) {
        // Clients count from 1: with three documents, 1 to 3 reach elements 0 to 2, and 0 or 4
        // give a null object. The check has to come before the subtraction below.
        if (index.integer < 1 || index.integer > static_cast<std::int64_t>(documents.size())) return Null();
        return Variant::Dispatch(server.DocumentObject(documents[index.integer - 1]));
    }
    if (index.type == VarType::Bstr) {
        // Titles must match exactly, upper and lower case included. If two documents share a
        // title, the first in the list is taken.
        const std::string title = Narrow(index);
        for (LumenwriteDoc* d : documents)
            if (title == d->Title().c_str()) return Variant::Dispatch(server.DocumentObject(d));
    }
    return Null();
}

}  // namespace

const DispatchTable& DispDocuments::Table() const
{
    using C = DispDocuments;
    static const DispatchTable table({
        Prop<C>("Application", Kind::ReadOnly, VarType::Dispatch, [](C& c) { return Variant::Dispatch(c.parent); }),
        Prop<C>("Parent", Kind::ReadOnly, VarType::Dispatch, [](C& c) { return Variant::Dispatch(c.parent); }),
        Prop<C>("Count", Kind::ReadOnly, VarType::I4,
                [](C& c) { return Variant::I4(static_cast<std::int32_t>(MainDocuments(c.parent->server).size())); }),
        Method<C>("Close", {}, VarType::Empty,
                  [](C& c, const Args&, Variant&) {
                      // Walks a copy of the list, since closing a document changes the
                      // application's own. SaveModified is not called first, as FileClose does for
                      // a single document.
                      for (LumenwriteDoc* d : MainDocuments(c.parent->server)) d->OnCloseDocument();
                      return hr::kOk;
                  }),
        Method<C>("Item", {VarType::Variant}, VarType::Dispatch,
                  [](C& c, const Args& args, Variant& out) {
                      out = DocumentItem(c.parent->server, args[0]);
                      return hr::kOk;
                  }),
        Method<C>("Add", {VarType::Bstr}, VarType::Dispatch,
                  [](C& c, const Args& args, Variant& out) {
                      LumenwriteDoc* d = c.parent->server.App().NewDocument();
                      if (d) d->SetTitle(TextString(Narrow(args[0]).c_str()));
                      out = d ? Variant::Dispatch(c.parent->server.DocumentObject(d)) : Null();
                      return hr::kOk;
                  }),
        Method<C>("Open", {VarType::Bstr, VarType::Bstr}, VarType::Dispatch,
                  [](C& c, const Args& args, Variant& out) {
                      LumenwriteDoc* d = c.parent->server.App().OpenDocumentFile(Narrow(args[0]));
                      out = d ? Variant::Dispatch(c.parent->server.DocumentObject(d)) : Null();
                      return hr::kOk;
                  }),
        Member::DefaultOf("Item"),
        Prop<C>("_NewEnum", Kind::ReadOnly, VarType::Unknown,
                [](C& c) {
                    // Each step takes the document list afresh.
                    AutomationServer& server = c.parent->server;
                    // The functions capture the server itself and not the local name, so they
                    // remain usable after this getter returns. If a document closes between the
                    // count and the fetch, the index can lie past the end; that step then answers
                    // a null object.
                    return lwp::automation::EnumeratorValue(std::make_shared<lwp::automation::Enumerator>(
                        c.parent, [&server] { return MainDocuments(server).size(); },
                        [&server](std::size_t i) {
                            const std::vector<LumenwriteDoc*> documents = MainDocuments(server);
                            return i < documents.size() ? Variant::Dispatch(server.DocumentObject(documents[i])) : Null();
                        }));
                }),
    });
    return table;
}

// False for a closed document. Qt also reports a widget as not visible when its parent is hidden,
// so a view whose frame has been hidden does not count.
bool DispDoc::AnyViewVisible() const
{
    LumenwriteDoc* d = Document();
    if (!d) return false;
    for (LumenwriteView* v : d->Views())
        if (v->isVisible()) return true;
    return false;
}

namespace {

// Methods that act on the document answer an error once it has closed:
// the client learns that nothing was saved or closed.
HResult Gone() { return hr::kObjectNotConnected; }

}  // namespace

const DispatchTable& DispDoc::Table() const
{
    using D = DispDoc;
    // The order of this table matters: ViaDocument reaches Path, Saved and Views by their places,
    // 8, 10 and 18 counted from 1. A member inserted or removed above one of them makes the view
    // object's property of that name answer something else.
    static const DispatchTable table({
        Prop<D>("Application", Kind::ReadOnly, VarType::Dispatch, [](D& d) { return NewApp(d.server); }),
        Prop<D>("Parent", Kind::ReadOnly, VarType::Dispatch, [](D& d) { return NewApp(d.server); }),
        Prop<D>(
            "Author", Kind::Property, VarType::Bstr, [](D&) { return Text(g_author); },
            [](D&, const Variant& v) { Store(g_author, v, 79); }),
        Prop<D>(
            "Comments", Kind::Property, VarType::Bstr, [](D&) { return Text(g_comments); },
            [](D&, const Variant& v) { Store(g_comments, v, 255); }),
        Fixed("FullName", Kind::ReadOnly, VarType::Bstr, Variant::Bstr(u"full name!")),
        Prop<D>(
            "Keywords", Kind::Property, VarType::Bstr, [](D&) { return Text(g_keywords); },
            [](D&, const Variant& v) { Store(g_keywords, v, 999); }),
        Prop<D>("Name", Kind::ReadOnly, VarType::Bstr,
                [](D& d) {
                    if (!d.Document()) return Variant::Bstr(u"__Document Deleted");
                    const std::string path = d.Document()->GetPathName().c_str();
                    // Both kinds of slash are accepted, so "c:\docs\a.tex" and "/docs/a.tex" both
                    // give "a.tex". A path without a slash is answered whole.
                    const std::size_t slash = path.find_last_of("\\/");
                    return Text(slash == std::string::npos ? path : path.substr(slash + 1));
                }),
        Prop<D>("Path", Kind::ReadOnly, VarType::Bstr, [](D& d) { return d.Document() ? Text(d.Document()->GetPathName()) : kEmptyText; }),
        Fixed("ReadOnly", Kind::ReadOnly, VarType::Bool, kTrue),
        Prop<D>("Saved", Kind::ReadOnly, VarType::Bool, [](D& d) { return Variant::Bool(!d.Document() || !d.Document()->IsModified()); }),
        Fixed("Subject", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Prop<D>(
            "Title", Kind::Property, VarType::Bstr, [](D& d) { return d.Document() ? Text(d.Document()->Title()) : kEmptyText; },
            [](D& d, const Variant& v) {
                if (d.Document()) d.Document()->SetTitle(TextString(Narrow(v).c_str()));
            }),
        Fixed("StyleName", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Fixed("SyleOptions", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("Latex2e", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("DocInfo", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("FrontMatter", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<D>("Views", Kind::ReadOnly, VarType::Dispatch,
                [](D& d) {
                    // The collection takes shared ownership of this document object, so it can go
                    // on answering, with no views, after the document closes.
                    return d.Document()
                               ? Variant::Dispatch(std::make_shared<DispViews>(std::static_pointer_cast<DispDoc>(d.shared_from_this())))
                               : Null();
                }),
        Fixed("StartOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("EndOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("AllOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<D>("Visible", Kind::ReadOnly, VarType::Bool, [](D& d) { return Variant::Bool(d.AnyViewVisible()); }),
        Nothing("Activate"),
        Nothing("Print", {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::Bool}),
        Nothing("PrintOut", {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::Bool}),
        Nothing("PrintPreview"),
        Nothing("RevertToSaved"),
        Nothing("Send", {VarType::I2}),
        Nothing("AddRoutingSlip", {VarType::I2}),
        Nothing("Close", {VarType::Bool, VarType::Bstr}),
        Method<D>("FileClose", {}, VarType::Empty,
                  [](D& d, const Args&, Variant&) {
                      LumenwriteDoc* doc = d.Document();
                      if (!doc) return Gone();
                      // If SaveModified answers false the document stays open, and the client
                      // still gets kOk. The pointer fetched above is used for both steps, so the
                      // open list is searched once.
                      if (doc->SaveModified()) doc->OnCloseDocument();
                      return hr::kOk;
                  }),
        Method<D>("FileCloseNoPrompt", {}, VarType::Empty,
                  [](D& d, const Args&, Variant&) {
                      if (!d.Document()) return Gone();
                      // Goes straight to closing without SaveModified, which is the whole
                      // difference from FileClose.
                      d.Document()->OnCloseDocument();
                      return hr::kOk;
                  }),
        Method<D>("FileSave", {}, VarType::Empty,
                  [](D& d, const Args&, Variant&) {
                      if (!d.Document()) return Gone();
                      // No outcome is looked at, so kOk says only that an open document received
                      // the command. FileSaveAs below does pass a failed save on to the client.
                      d.Document()->OnFileSave();
                      return hr::kOk;
                  }),
        Method<D>("FileSaveAs", {VarType::Bstr, VarType::Bool}, VarType::Empty,
                  [](D& d, const Args& args, Variant&) {
                      if (!d.Document()) return Gone();
                      const TextString path(Narrow(args[0]).c_str());
                      // The path is handed over by address, so it has to be a named local that
                      // lasts through the call.
                      return d.Document()->OnSaveDocument(&path) ? hr::kOk : hr::kFail;
                  }),
        Nothing("NewWindow", {VarType::Bstr}, VarType::Dispatch),
        Nothing("Compile", {VarType::I2, VarType::Bstr, VarType::Bool, VarType::Bool}),
        Member::DefaultOf("Name"),
    });
    return table;
}

// ---- Views and View ------------------------------------------------------------------------

namespace {

// Answers an empty list for a closed document, which lets Count, Item and the enumerator work
// without a check of their own.
std::vector<LumenwriteView*> ViewsOf(const DispDoc& d)
{
    LumenwriteDoc* doc = d.Document();
    return doc ? doc->Views() : std::vector<LumenwriteView*>{};
}

}  // namespace

const DispatchTable& DispViews::Table() const
{
    using C = DispViews;
    static const DispatchTable table({
        Prop<C>("Application", Kind::ReadOnly, VarType::Dispatch, [](C& c) { return NewApp(c.parent->server); }),
        Prop<C>("Parent", Kind::ReadOnly, VarType::Dispatch, [](C& c) { return Variant::Dispatch(c.parent); }),
        Prop<C>("Count", Kind::ReadOnly, VarType::I4,
                [](C& c) { return Variant::I4(static_cast<std::int32_t>(ViewsOf(*c.parent).size())); }),
        Prop<C>("Document", Kind::ReadOnly, VarType::Dispatch, [](C& c) { return Variant::Dispatch(c.parent); }),
        Prop<C>("_NewEnum", Kind::ReadOnly, VarType::Unknown,
                [](C& c) {
                    // A document that has closed has no views: an empty walk.
                    const std::shared_ptr<DispDoc> owner = c.parent;
                    // The functions hold the document object by shared pointer, so a walk can
                    // continue after the client has released the collection. The views are fetched
                    // again at each step, and an index past the end gives a null object.
                    return lwp::automation::EnumeratorValue(std::make_shared<lwp::automation::Enumerator>(
                        owner, [owner] { return ViewsOf(*owner).size(); },
                        [owner](std::size_t i) {
                            const std::vector<LumenwriteView*> views = ViewsOf(*owner);
                            return i < views.size() ? Variant::Dispatch(owner->server.ViewObject(views[i])) : Null();
                        }));
                }),
        Nothing("Close"),
        Method<C>("Item", {VarType::Variant}, VarType::Dispatch,
                  [](C& c, const Args& args, Variant& out) {
                      const std::vector<LumenwriteView*> views = ViewsOf(*c.parent);
                      out = Null();
                      const Variant& index = args[0];
                      // Numbers count from 1, as for documents. A text is compared with the
                      // document's title and not with the captions of the windows, so it can only
                      // choose the first view.
                      if ((index.type == VarType::I2 || index.type == VarType::I4) && index.integer >= 1 &&
                          index.integer <= static_cast<std::int64_t>(views.size()))
                          out = Variant::Dispatch(c.parent->server.ViewObject(views[index.integer - 1]));
                      else if (index.type == VarType::Bstr && !views.empty() && c.parent->Document() &&
                               Narrow(index) == c.parent->Document()->Title().c_str())
                          out = Variant::Dispatch(c.parent->server.ViewObject(views.front()));
                      return hr::kOk;
                  }),
        Method<C>("Add", {VarType::Bstr}, VarType::Dispatch,
                  [](C& c, const Args& args, Variant& out) {
                      out = Null();
                      LumenwriteDoc* doc = c.parent->Document();
                      DocumentTemplate* templ = c.parent->server.App().Template(0);
                      // Without an open document or a template no frame is made, and the client
                      // gets the null object set above together with kOk.
                      WYRMDIChildWnd* frame = doc && templ ? templ->CreateNewFrame(*doc, false) : nullptr;
                      if (!frame) return hr::kOk;
                      // CreateNewFrame gives back the frame and not the view, so the new view is
                      // found as the one in the document's list that sits in that frame.
                      for (LumenwriteView* v : doc->Views())
                          if (v->Frame() == frame) {
                              frame->setWindowTitle(QText(args[0]));
                              out = Variant::Dispatch(c.parent->server.ViewObject(v));
                          }
                      return hr::kOk;
                  }),
    });
    return table;
}

namespace {

// Says how Encode turns the client's arguments into what the command takes. None sends nothing,
// the five after it send one text, List and ListMoment a list of texts, and Plot a number.
// Definitions runs no command at all: RunCommand answers it from the engine.
enum class Encoding { None, Number, Text, Flag, VariantText, CharCode, List, ListMoment, Plot, Definitions };

// One row of the included command list. The params string has to suit the encoding: those that
// send one text read the first argument without checking that there is one, so such a row needs at
// least one letter.
struct CommandMember {
    int position;
    const char* name;
    // Besides the result type, this decides what happens when the command refuses its argument;
    // see the end of RunCommand.
    bool boolResult;
    const char* params;  // S short, B text, V VARIANT, L BOOL
    int kind;
    Encoding encoding;
    int extra;  // list length or plot number
};

const CommandMember kCommandMembers[] = {
#include "AutomationViewCommands.inc"
};

// A VARIANT that does not hold text gives an empty text; a number in it is not converted.
std::string VariantText(const Variant& v) { return v.type == VarType::Bstr ? Narrow(v) : std::string(); }

// The dollar-delimited pieces of the engine's list of definitions.
std::string DefinitionPieces(const std::string& text)
{
    // Keeps the dollars and drops what lies between the pieces: "a $x=1$ b $y=2$" gives
    // "$x=1$$y=2$". A last dollar without a partner is dropped with what follows it.
    std::string result;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find('$', at);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('$', open + 1);
        if (close == std::string::npos) break;
        // In the example the first pair stands at 2 and 6, so 5 characters are taken and the
        // search goes on at 7. Starting after the closing dollar keeps it from being taken as the
        // opening one of the next piece.
        result.append(text, open, close - open + 1);
        at = close + 1;
    }
    return result;
}

// Only translates and touches no document, so EncodeViewCommand can use it without running
// anything. The arguments must already have the types that CommandParams gives for the row.
EncodedCommand Encode(const CommandMember& c, const Args& args)
{
    using Form = EncodedCommand::Form;
    EncodedCommand e;
    e.kind = c.kind;
    switch (c.encoding) {
    case Encoding::None:
    case Encoding::Definitions: break;
    case Encoding::Number: e.form = Form::Text, e.texts = {std::to_string(args[0].integer)}; break;
    case Encoding::Text: e.form = Form::Text, e.texts = {Narrow(args[0])}; break;
    case Encoding::Flag:
        // TRUE is the text -1: the 16-bit value of a boolean.
        e.form = Form::Text;
        // A VARIANT holding something other than a boolean counts as false, even a number that is
        // not 0.
        e.texts = {args[0].type == VarType::Bool ? std::to_string(static_cast<std::int16_t>(args[0].integer)) : "0"};
        break;
    case Encoding::VariantText: e.form = Form::Text, e.texts = {VariantText(args[0])}; break;
    case Encoding::CharCode: {
        const std::string text = Narrow(args[0]);
        e.form = Form::Text;
        // Sends the code of the first byte as a decimal text: "A" gives "65" and an empty text
        // gives "0". The cast to unsigned char keeps bytes above 127 from turning negative.
        e.texts = {std::to_string(text.empty() ? 0u : static_cast<unsigned char>(text[0]))};
        break;
    }
    case Encoding::List:
    case Encoding::ListMoment:
        e.form = Form::List;
        // The letters of params are read side by side with the arguments. A VARIANT without text
        // becomes "M" under ListMoment and an empty text under List.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const char p = c.params[i];
            if (p == 'S') e.texts.push_back(std::to_string(args[i].integer));
            else if (p == 'B') e.texts.push_back(Narrow(args[i]));
            else if (c.encoding == Encoding::ListMoment && args[i].type != VarType::Bstr) e.texts.emplace_back("M");
            else e.texts.push_back(VariantText(args[i]));
        }
        // Brings the list to the length the row asks for: three arguments with an extra of 5 get
        // two empty texts at the end, and a longer list is cut.
        e.texts.resize(static_cast<std::size_t>(c.extra));
        break;
    case Encoding::Plot: e.form = Form::Number, e.number = c.extra; break;
    }
    return e;
}

// Runs one view command on the document of the view: encode the arguments, hand them to the
// command, execute, release.
HResult RunCommand(const CommandMember& c, DispView& view, const Args& args, Variant& out)
{
    // Set before the early returns, so a member declared with a boolean result answers FALSE and
    // not an empty value when there is no document.
    if (c.boolResult) out = Variant::Bool(false);
    // Comes before the document is looked up, because the definitions are the engine's and can be
    // read even when the view's document has closed.
    if (c.encoding == Encoding::Definitions) {
        ByteBuffer buffer;
        EngineManager::Instance().WriteDefinitions(buffer, 0);
        // The length is passed explicitly, so the buffer need not end in a null character, and an
        // empty text replaces a null pointer, from which a string must not be built.
        out = Text(DefinitionPieces(std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength())));
        return hr::kOk;
    }
    LumenwriteDoc* doc = view.Target();
    // A closed document is no error here, unlike in the File methods of the document object: the
    // command is dropped, and only a boolean result shows it, as FALSE.
    if (!doc) return hr::kOk;
    const EncodedCommand e = Encode(c, args);
    EditCommand command(e.kind);
    std::vector<TextString> list;  // the command reads it until it has run
    bool accepted = true;
    switch (e.form) {
    case EncodedCommand::Form::None: break;
    // Encode puts exactly one text into each command of this form, so the first element is there.
    case EncodedCommand::Form::Text: accepted = command.SetArgument(TextString(e.texts[0].c_str())); break;
    case EncodedCommand::Form::List:
        for (const std::string& text : e.texts) list.emplace_back(text.c_str());
        accepted = command.SetArguments(&list);
        break;
    case EncodedCommand::Form::Number: command.SetCommandId(e.number); break;
    }
    // A refused argument stops the command only where a boolean result can tell the client so.
    // Commands without a result are executed even then.
    if (accepted || !c.boolResult) command.Execute(doc->CommandTarget());
    command.Release();
    // Tells whether the command took its argument, not whether executing it changed the document.
    if (c.boolResult) out = Variant::Bool(accepted);
    return hr::kOk;
}

// Translates the letters of a row into parameter types, so "SB" gives a short and a text. A letter
// other than S, B or L becomes a VARIANT.
std::vector<VarType> CommandParams(const CommandMember& c)
{
    std::vector<VarType> params;
    for (const char* p = c.params; *p; ++p)
        params.push_back(*p == 'S' ? VarType::I2 : *p == 'B' ? VarType::Bstr : *p == 'L' ? VarType::Bool : VarType::Variant);
    return params;
}

Member CommandMemberOf(const CommandMember& c)
{
    const VarType result = c.encoding == Encoding::Definitions ? VarType::Bstr : c.boolResult ? VarType::Bool : VarType::Empty;
    // Captures the row by reference, which holds because the rows are in a static array. A row
    // passed from a local copy would leave the member with a dangling reference.
    Member m = Member::MethodOf(c.name, CommandParams(c), result, [&c](DispatchObject& self, const Args& args, Variant& out) {
        return RunCommand(c, static_cast<DispView&>(self), args, out);
    });
    // Built like the other commands but declared read-only, so clients read the definitions as a
    // property.
    if (c.encoding == Encoding::Definitions) m.kind = Kind::ReadOnly;
    return m;
}

// The computation settings 1 to 5 through a command of kind 90.
Member SettingMember(const char* name, int index)
{
    return Member::PropertyOf(
        name, Kind::Property, VarType::I2,
        [index](DispatchObject& self, const Args&, Variant& out) {
            // The answer stays 0 when the view's document has closed.
            out = Variant::I2(0);
            LumenwriteDoc* doc = static_cast<DispView&>(self).Target();
            if (!doc) return hr::kOk;
            EditCommand command(cmd::CmdEngineSetting);
            const TextString text = command.GetIndexedValue(doc->CommandTarget(), index);
            command.Release();
            // atoi gives 0 for a text that does not start with a number, so a client cannot tell
            // such a text from a real 0.
            out = Variant::I2(static_cast<std::int16_t>(std::atoi(text.c_str())));
            return hr::kOk;
        },
        [index](DispatchObject& self, const Args&, const Variant& value) {
            LumenwriteDoc* doc = static_cast<DispView&>(self).Target();
            if (!doc) return hr::kOk;
            EditCommand command(cmd::CmdEngineSetting);
            // The command takes the number of the setting and its new value, both as texts:
            // writing 6 to DisplayDigits sends "2" and "6". The list is a local because the
            // command reads it until it has run.
            std::vector<TextString> list{TextString(std::to_string(index).c_str()), TextString(std::to_string(value.integer).c_str())};
            // A refused value leaves the setting unchanged, and the client still gets kOk.
            if (command.SetArguments(&list)) command.Execute(doc->CommandTarget());
            command.Release();
            return hr::kOk;
        });
}

// Caption, Title and Name of a view all answer the title of its window. Writing Caption or Title
// changes that window title and not the title of the document.
Variant FrameTitle(DispView& v) { return v.Frame() ? Text(v.Frame()->windowTitle()) : kEmptyText; }
void SetFrameTitle(DispView& v, const Variant& value)
{
    if (v.Frame()) v.Frame()->setWindowTitle(QText(value));
}
Variant DocOf(DispView& v) { return Variant::Dispatch(v.documentObject); }
// Answers a view's property from the document object by member number, counted from 1 in the table
// of DispDoc: 8 is Path, 10 Saved and 18 Views. Change these numbers together with that table. The
// result code is dropped, so a failed call shows only in the value.
Variant ViaDocument(DispView& v, int id)
{
    Variant out;
    if (v.documentObject) v.documentObject->Invoke(id, lwp::automation::kCallGet, {}, out);
    return out;
}
// Height and Width measure the view itself, without its frame, while Left and Top give the
// position of the frame.
Variant ClientSize(DispView& v, bool width)
{
    LumenwriteView* view = v.View();
    return Variant::R8(view ? (width ? view->width() : view->height()) : 0);
}
// The view is sized through its frame, by adding the difference wanted. With a view 600 wide in a
// frame of 620, a target of 700 makes the frame 620 + 700 - 600 = 720, so the 20 around the view
// are kept.
void SetClientSize(DispView& v, bool width, const Variant& value)
{
    LumenwriteView* view = v.View();
    WYRMDIChildWnd* frame = v.Frame();
    if (!view || !frame) return;
    const int target = static_cast<int>(value.real);
    QSize size = frame->size();
    if (width) size.setWidth(size.width() + target - view->width());
    else size.setHeight(size.height() + target - view->height());
    frame->resize(size);
}
// Moves to the next or previous view of the same document. It does not wrap round: from the last
// view a step of 1 does nothing, and neither does -1 from the first.
void ActivateNeighbour(DispView& v, int step)
{
    LumenwriteView* view = v.View();
    if (!view || !v.Target()) return;
    const std::vector<LumenwriteView*> views = v.Target()->Views();
    const auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return;
    // Signed arithmetic on purpose: a step back from the first view gives -1, which the test below
    // must be able to see.
    const auto at = (it - views.begin()) + step;
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(views.size()) || !views[at]->Frame()) return;
    // The neighbour may have been hidden by a client, so it is shown before it gets the focus.
    views[at]->Frame()->show();
    views[at]->Frame()->setFocus();
}
// Hides the view's window and, when the editor is not under user control and no view of an open
// document is visible, the main window too. The view goes first so that it is not counted itself.
void HideView(DispView& v)
{
    if (v.Frame()) v.Frame()->hide();
    if (g_userControl) return;
    for (LumenwriteDoc* d : v.server.App().Documents())
        if (v.server.DocumentObject(d)->AnyViewVisible()) return;
    // Reached only when the loop found nothing visible, which is also the case when no document is
    // open.
    if (CMainFrame* main = v.server.App().MainFrame()) main->hide();
}

// Builds the table in three parts: the members written out here, one for each row of the command
// list, and the closing entries. The order of the parts is the order of the members.
std::vector<Member> ViewMembers()
{
    using V = DispView;
    const std::vector<VarType> printParams{VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::Bool};
    std::vector<Member> m{
        Prop<V>("Application", Kind::ReadOnly, VarType::Dispatch, [](V& v) { return NewApp(v.server); }),
        Prop<V>("Parent", Kind::ReadOnly, VarType::Dispatch, DocOf),
        Prop<V>("Document", Kind::ReadOnly, VarType::Dispatch, DocOf),
        Prop<V>("Caption", Kind::Property, VarType::Bstr, FrameTitle, SetFrameTitle),
        Fixed("Window", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<V>(
            "Height", Kind::Property, VarType::R8, [](V& v) { return ClientSize(v, false); },
            [](V& v, const Variant& value) { SetClientSize(v, false, value); }),
        Prop<V>(
            "Left", Kind::Property, VarType::R8, [](V& v) { return Variant::R8(Geometry(v.Frame(), 0)); },
            [](V& v, const Variant& value) { SetGeometry(v.Frame(), 0, value); }),
        Prop<V>("Index", Kind::ReadOnly, VarType::I2,
                [](V& v) {
                    // Counts from 0 and gives -1 for a view that has gone, whereas Item of the
                    // views collection counts from 1. The first view has Index 0 and is fetched
                    // with Item(1).
                    if (!v.View() || !v.Target()) return Variant::I2(-1);
                    const std::vector<LumenwriteView*> views = v.Target()->Views();
                    const auto it = std::find(views.begin(), views.end(), v.View());
                    return Variant::I2(it == views.end() ? -1 : static_cast<std::int16_t>(it - views.begin()));
                }),
        Fixed("ShowInvisibles", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowMatrixLines", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowInputBoxes", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowIndexFields", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowMarkerFields", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowObjectAndTools", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowSymbols", Kind::WritesIgnored, VarType::Bool, kTrue),
        Fixed("ShowStatus", Kind::WritesIgnored, VarType::Bool, kTrue),
        Prop<V>(
            "WorkingMagnification", Kind::Property, VarType::I2,
            [](V& v) { return Variant::I2(v.View() ? static_cast<std::int16_t>(v.View()->GetZoom()) : 0); },
            [](V& v, const Variant& value) {
                // A value outside 50 to 400 is ignored without an error, so 49 or 401 leaves the
                // zoom as it was. The zoom already in use is skipped to save setting it again.
                if (v.View() && value.integer >= 50 && value.integer <= 400 && value.integer != v.View()->GetZoom())
                    v.View()->SetZoom(static_cast<int>(value.integer));
            }),
        Prop<V>(
            "Author", Kind::Property, VarType::Bstr, [](V&) { return Text(g_author); },
            [](V&, const Variant& value) { Store(g_author, value, 79); }),
        Prop<V>(
            "Comments", Kind::Property, VarType::Bstr, [](V&) { return Text(g_comments); },
            [](V&, const Variant& value) { Store(g_comments, value, 255); }),
        Fixed("FullName", Kind::ReadOnly, VarType::Bstr, Variant::Bstr(u"full name!")),
        Prop<V>(
            "Keywords", Kind::Property, VarType::Bstr, [](V&) { return Text(g_keywords); },
            [](V&, const Variant& value) { Store(g_keywords, value, 999); }),
        Prop<V>("Name", Kind::ReadOnly, VarType::Bstr, FrameTitle),
        Prop<V>("Path", Kind::ReadOnly, VarType::Bstr, [](V& v) { return v.documentObject ? ViaDocument(v, 8) : kEmptyText; }),
        Prop<V>("ReadOnly", Kind::ReadOnly, VarType::Bool, [](V& v) { return Variant::Bool(v.View() != nullptr); }),
        Prop<V>("Saved", Kind::ReadOnly, VarType::Bool, [](V& v) { return v.documentObject ? ViaDocument(v, 10) : kTrue; }),
        Fixed("Subject", Kind::ReadOnly, VarType::Bstr, kEmptyText),
        Prop<V>("Title", Kind::Property, VarType::Bstr, FrameTitle, SetFrameTitle),
        Fixed("StyleName", Kind::WritesIgnored, VarType::Bstr, kEmptyText),
        Fixed("StyleOptions", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<V>("Latex2e", Kind::WritesIgnored, VarType::Bool, [](V& v) { return Variant::Bool(v.View() != nullptr); }),
        Fixed("DocInfo", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("FrontMatter", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<V>("Views", Kind::ReadOnly, VarType::Dispatch, [](V& v) { return v.documentObject ? ViaDocument(v, 18) : Null(); }),
        Fixed("StartOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("EndOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Fixed("AllOfDocument", Kind::ReadOnly, VarType::Dispatch, Null()),
        Prop<V>("Visible", Kind::ReadOnly, VarType::Bool, [](V& v) { return Variant::Bool(v.View() && v.View()->isVisible()); }),
        Prop<V>(
            "Width", Kind::Property, VarType::R8, [](V& v) { return ClientSize(v, true); },
            [](V& v, const Variant& value) { SetClientSize(v, true, value); }),
        Prop<V>(
            "Top", Kind::Property, VarType::R8, [](V& v) { return Variant::R8(Geometry(v.Frame(), 1)); },
            [](V& v, const Variant& value) { SetGeometry(v.Frame(), 1, value); }),
        Member::PropertyOf(
            "MathMode", Kind::Property, VarType::Bool,
            [](DispatchObject& self, const Args&, Variant& out) {
                // Read from an option of the application and not from this view, so at a given
                // moment the views all answer the same.
                out = Variant::Bool(static_cast<V&>(self).server.App().AppOptionSlots().Value(0) != 0);
                return hr::kOk;
            },
            [](DispatchObject& self, const Args&, const Variant& value) {
                LumenwriteDoc* doc = static_cast<V&>(self).Target();
                if (!doc) return hr::kOk;
                // Writing goes another way than reading: a command is sent to the view's document,
                // and nothing happens once that document has closed.
                EditCommand command(value.integer ? cmd::CmdSetMathMode : cmd::CmdSetTextMode);
                command.Execute(doc->CommandTarget());
                command.Release();
                return hr::kOk;
            }),
        SettingMember("ComputeDigits", 1),
        SettingMember("DisplayDigits", 2),
        SettingMember("SciNotThreshold", 3),
        SettingMember("ODESeriesOrder", 4),
        SettingMember("ErrorLevel", 5),
        Method<V>("SetFocus", {}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      if (v.Frame()) v.Frame()->setFocus();
                      return hr::kOk;
                  }),
        Method<V>("Activate", {}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      if (v.Frame()) v.Frame()->show(), v.Frame()->setFocus();
                      return hr::kOk;
                  }),
        Method<V>("ActivateNext", {}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      ActivateNeighbour(v, 1);
                      return hr::kOk;
                  }),
        Method<V>("ActivatePrevious", {}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      ActivateNeighbour(v, -1);
                      return hr::kOk;
                  }),
        Nothing("Print", printParams),
        Nothing("PrintOut", printParams),
        Nothing("PrintPreview"),
        Nothing("RevertToSaved"),
        Nothing("Save"),
        Nothing("Send", {VarType::I2}),
        Nothing("AddRoutingSlip", {VarType::I2}),
        Nothing("SetPosition", {VarType::Dispatch}),
        Method<V>("Show", {VarType::Bool}, VarType::Empty,
                  [](V& v, const Args& args, Variant&) {
                      // TRUE hands the editor to the user, so that a later Hide or Close leaves
                      // the main window up. FALSE does not take that back.
                      if (args[0].integer) g_userControl = true;
                      CMainFrame* main = v.server.App().MainFrame();
                      // HideView may have hidden the main window, and a view inside a hidden
                      // window would not appear, so the main window is shown first.
                      if (main && !main->isVisible()) main->show();
                      if (v.Frame()) v.Frame()->show();
                      return hr::kOk;
                  }),
        Method<V>("Hide", {}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      HideView(v);
                      return hr::kOk;
                  }),
        Method<V>("Close", {VarType::Bool, VarType::Bstr}, VarType::Empty,
                  [](V& v, const Args&, Variant&) {
                      // Hiding comes first because it needs the view's frame, which can no longer
                      // be reached once the view has closed. The view is then looked up again
                      // before it is closed.
                      HideView(v);
                      if (v.View()) v.View()->CloseFrame();
                      return hr::kOk;
                  }),
        Nothing("SaveAs", {VarType::Bstr, VarType::Bool}),
        Nothing("Compile", {VarType::I2, VarType::Bstr, VarType::Bool, VarType::Bool}),
    };
    // The loop variable has to stay a reference: CommandMemberOf keeps the address of the row, and
    // a copy would be gone after each turn.
    for (const CommandMember& c : kCommandMembers) m.push_back(CommandMemberOf(c));
    m.push_back(
        Fixed("Selection", Kind::WritesIgnored, VarType::Dispatch, Null(), {VarType::Variant, VarType::Dispatch, VarType::Dispatch}));
    m.push_back(Member::DefaultOf("Name"));
    return m;
}

}  // namespace

const DispatchTable& DispView::Table() const
{
    static const DispatchTable table(ViewMembers());
    return table;
}

// Encodes a view command by name without a view and without running it. It answers false for an
// unknown name or for arguments that do not convert, and leaves out untouched in both cases.
bool EncodeViewCommand(const std::string& member, const Args& args, EncodedCommand& out)
{
    for (const CommandMember& c : kCommandMembers) {
        // Names are compared without regard to case. The first row with the name decides, and a
        // failed conversion does not lead to a search for another.
        if (strcasecmp(c.name, member.c_str()) != 0) continue;
        Args converted;
        // Converting first gives Encode the declared types, on which it relies when it reads the
        // arguments by position.
        if (lwp::automation::ConvertArguments(CommandParams(c), args, converted) != hr::kOk) return false;
        out = Encode(c, converted);
        return true;
    }
    return false;
}

// ---- The server ----------------------------------------------------------------------------

AutomationServer::AutomationServer(LumenwriteApp& app) : app_(app) {}

AutomationServer::~AutomationServer()
{
    // Clears the pointer only if it is this server's own, so destroying a server that never
    // started does not unregister the running one.
    if (g_server == this) g_server = nullptr;
}

// Returns false and serves nothing if the bus is not connected, cannot start, or the service name
// cannot be registered.
bool AutomationServer::Start(QDBusConnection connection)
{
    if (!connection.isConnected()) return false;
    // Set before the first object is published, since calls can bring in texts to convert from
    // then on.
    lwp::automation::SetConversionCodePage(app_.GetKeyboardCodePage());
    bus_ = std::make_unique<lwp::automation::AutomationBus>(connection);
    // The object is published before the name is registered, so a client that finds the service by
    // name finds the application object there as well.
    bus_->Publish("Application", std::make_shared<DispApp>(*this));
    if (!bus_->Start() || !connection.registerService(QString::fromLatin1(kServiceName))) {
        // Registering fails for instance when another process owns the name. Dropping the bus
        // object undoes the publishing, and g_server has not been set yet.
        bus_.reset();
        return false;
    }
    g_server = this;
    return true;
}

// Must be called while the document is closing, before its address can be used again. It cuts a
// wrapper still held by a client off from the document and forgets the entry, so a later document
// at that address gets a wrapper of its own. A document that was never wrapped has no entry, and
// nothing happens.
void AutomationServer::DocumentClosing(LumenwriteDoc* document)
{
    const auto it = documents_.find(document);
    if (it == documents_.end()) return;
    if (auto object = it->second.lock()) object->document = nullptr;
    documents_.erase(it);
}

// Compares addresses only and never follows the pointer passed in, so it can be asked about a
// document that has been deleted.
bool AutomationServer::IsOpen(const LumenwriteDoc* document) const
{
    const std::vector<LumenwriteDoc*> open = app_.Documents();
    return document && std::find(open.begin(), open.end(), document) != open.end();
}

// Searches the views of the open documents in the same way: the view passed in is compared but not
// used.
bool AutomationServer::IsOpen(const LumenwriteView* view) const
{
    if (!view) return false;
    for (LumenwriteDoc* d : app_.Documents())
        for (LumenwriteView* v : d->Views())
            if (v == view) return true;
    return false;
}

// Gives the same object for a document as long as somebody holds it, and a new one after the last
// holder has let go. The map keeps a weak pointer, so the server does not keep wrappers alive
// itself. The document must be an open one, because an entry is made for whatever address is
// passed.
std::shared_ptr<DispDoc> AutomationServer::DocumentObject(LumenwriteDoc* document)
{
    std::weak_ptr<DispDoc>& slot = documents_[document];
    std::shared_ptr<DispDoc> object = slot.lock();
    if (!object) slot = object = std::make_shared<DispDoc>(*this, document);
    return object;
}

std::shared_ptr<DispatchObject> AutomationServer::ApplicationDispatch() { return std::make_shared<DispApp>(*this); }

// Gives the view object under its base type. The view must not be null, since ViewObject follows
// the pointer when it makes a new wrapper.
std::shared_ptr<DispatchObject> AutomationServer::ViewDispatch(LumenwriteView* view) { return ViewObject(view); }

std::shared_ptr<DispView> AutomationServer::ViewObject(LumenwriteView* view)
{
    std::weak_ptr<DispView>& slot = views_[view];
    std::shared_ptr<DispView> object = slot.lock();
    // An old wrapper is replaced also when its view has gone. Entries for views are not removed on
    // closing here, so a new view at a reused address could otherwise get the dead wrapper of the
    // earlier one. A client still holding that one keeps it, and its View() goes on answering
    // null.
    if (!object || !object->View()) slot = object = std::make_shared<DispView>(*this, view, DocumentObject(&view->GetDocument()));
    return object;
}

}  // namespace automation

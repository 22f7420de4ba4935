// The graphics service at start-up: its graphic type lists with the
// converters that are there, the missing ones named, and the bindings.
#include <gtest/gtest.h>

#include "FileTypeList.h"
#include "GraphicsService.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

// Starts a GraphicsService on scratch settings and a folder of empty library files, then checks
// what it made of them: import and export lists, missing converters, bindings and settings values.
// The registered factory hands the service a stub binding, whose static counter outlives the
// service and shows the unload at its end. Registrations are made through free functions, so they
// must be in place before the service is constructed and are taken back afterwards. A separate
// test needs no service and checks how type lines map to library kinds.
class CountingBinding : public ImageLibraryBinding {
public:
    using ImageLibraryBinding::ImageLibraryBinding;
    bool Load(lwp::DeviceContext*) override { return true; }
    bool Unload() override
    {
        ++unloads;
        return true;
    }
    int PictureKind(GraphicEntry&, lwp::DeviceContext*) override { return 0; }
    static inline int unloads = 0;
};

class Graphics : public ScratchSettings {
protected:
    // Pairs the numbers used by PutNamed and Put with settings names; Put(706, 709, ...) thus
    // concerns "Editing" and "PictureCacheKB".
    std::vector<std::pair<int, std::string>> Names() const override
    {
        return {{1004, "GraphicImport"}, {1006, "GraphicImport2"}, {1011, "GraphicExport"}, {706, "Editing"},
                {709, "PictureCacheKB"}, {710, "SweepThreshold"},  {992, "Preview"},        {997, "FrameFlags"}};
    }
    // Walks the list with a cursor and keeps its order, so comparing the result also checks the
    // sorting. Fields count from 0: "PNG (general),G,lead.so,IB,LeadTools_Raster,.png" has lead.so
    // as field 2 and .png as field 5, giving ".png=lead.so".
    std::vector<std::string> Extensions(FileTypeList* list)
    {
        std::vector<std::string> out;
        FileTypeCursor cursor;
        while (const FileType* e = list->NextEntry(cursor)) {
            TextString field;
            e->GetField(5, field);
            TextString name;
            e->GetField(2, name);
            out.push_back(field.str() + "=" + name.str());
        }
        return out;
    }
};

TEST_F(Graphics, TypesAreListedOnlyWithTheirConverterAndOnePerExtension)
{
    // Empty files are enough, since the test depends only on their being there. No tiff.so is
    // written, which puts .tif among the missing types.
    WriteFile("png.so", "");
    WriteFile("lead.so", "");
    WriteFile("pdfx.so", "");
    PutNamed(1004, "a", "PNG picture,G,png.so,IB,AccuSoft,.png");
    PutNamed(1004, "b", "PNG (general),G,lead.so,IB,LeadTools_Raster,.png");
    PutNamed(1004, "c", "Windows metafile,G,WMFInternal,IM,Native,.wmf");
    PutNamed(1004, "d", "TIFF,G,tiff.so,IB,AccuSoft,.tif");  // library missing
    PutNamed(1006, "e", "Old picture,G,old.so,I,Imageman,.pic");  // kind without binding
    PutNamed(1006, "f", "Bitmap,G,lead.so,I1B,LeadTools_Raster,.bmp");
    PutNamed(1006, "g", "Bitmap 2,G,png.so,IB,AccuSoft,.bmp");
    PutNamed(1011, "h", "PDF,G,pdfx.so,E,PDFXChange,.pdf");
    PutNamed(1011, "i", "EPS,G,wmf2eps.so,E,WMF2EPS,.eps");  // no availability test registered
    Put(706, 709, -1, "2048");

    CountingBinding::unloads = 0;
    // Only the LEADTOOLS kind has a library layer here.
    for (std::int32_t kind : {kLibraryAccuSoft, kLibraryPdfXChange, kLibraryLeadTools, kLibraryNative, kLibraryWmf2Eps}) {
        // An empty function clears whatever an earlier test in this process may have registered
        // for the kind.
        RegisterImageBinding(kind, {});
        RegisterImageAvailability(kind, {});
    }
    RegisterImageBinding(kLibraryLeadTools, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<CountingBinding>(kLibraryLeadTools, direction, entry, service);
    });
    {
        GraphicsService service(db_.get(), dir_ + "/", dir_ + "/");
        EXPECT_EQ(service.CacheLimitKB(), 2048);
        EXPECT_EQ(service.DefaultFrameFlags().str(), "fbcm");
        // LEADTOOLS is preferred for .png; "1" keeps the first bitmap type;
        // the list is sorted by extension.
        EXPECT_EQ(Extensions(service.ImportTypes()), (std::vector<std::string>{".bmp=lead.so", ".png=lead.so", ".wmf=WMFInternal"}));
        EXPECT_EQ(Extensions(service.ExportTypes()), (std::vector<std::string>{".pdf=pdfx.so"}));
        // Asked in capitals although the settings line says .tif: the lookup must ignore case.
        ASSERT_NE(service.MissingFor(TextString(".TIF")), nullptr);
        EXPECT_EQ(service.MissingFor(TextString(".tif"))->converter.str(), "tiff.so");
        EXPECT_NE(service.MissingFor(TextString(".pic")), nullptr);
        EXPECT_NE(service.MissingFor(TextString(".eps")), nullptr);
        EXPECT_EQ(service.MissingFor(TextString(".png")), nullptr);
        // Only the kinds whose library layer is there get a binding, one
        // per library.
        ASSERT_EQ(service.Bindings().size(), 1u);
        EXPECT_EQ(service.Bindings()[0]->LibraryName().str(), "lead.so");
        EXPECT_EQ(service.Bindings()[0]->Direction(), 1);
        std::int32_t kind = 0;
        int id = 0;
        service.ImportTypes()->Find(TextString(".png"), 5, id, -1);
        EXPECT_EQ(service.BindingFor(*service.ImportTypes()->EntryById(id), kind), service.Bindings()[0].get());
        EXPECT_EQ(kind, kLibraryLeadTools);
    }
    // Read after the inner block has destroyed the service; one binding served both .bmp and .png,
    // so one unload is due.
    EXPECT_EQ(CountingBinding::unloads, 1) << "the bindings are freed at exit";
    RegisterImageBinding(kLibraryLeadTools, nullptr);
}

TEST(GraphicsKinds, KindNames)
{
    struct Case {
        const char* text;
        // The two lookups may disagree on one entry: imagestream32 gives 2 and then 0, while
        // Native with other.so gives 0 and then 9.
        std::int32_t forEntry, ofEntry;
    };
    const Case cases[] = {
        {"x,G,a.so,I,ImageStream,.x", 2, 2},      {"x,G,a.so,I,imagestream32,.x", 2, 0}, {"x,G,a.so,I,Imageman,.x", 3, 0},
        {"x,G,a.so,I,LeadTools_Raster,.x", 5, 5}, {"x,G,WMFInternal,I,Native,.x", 9, 9}, {"x,G,other.so,I,Native,.x", 0, 9},
        {"x,G,a.so,I,Something,.x", 0, 0},
    };
    for (const Case& c : cases) {
        const FileType entry(TextString(c.text), 1);
        EXPECT_EQ(LibraryKindForEntry(entry), c.forEntry) << c.text;
        EXPECT_EQ(LibraryKindOf(entry), c.ofEntry) << c.text;
    }
}

}  // namespace

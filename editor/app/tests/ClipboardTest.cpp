// The system clipboard: what a copy puts on it and what a paste reads back
// from each form offered (limits, empty and missing data told), and, in the
// running program, a copy in one document pasted into another with its
// structure, text from and to other programs, and malformed blocks in the
// private format pasted without harm.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include <filesystem>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "Clipboard.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "ViewCommands.h"

namespace {

using app_test::DocumentWindows;

// The clipboard belongs to the Qt application object, so that is brought up before the clipboard
// is asked for.
QClipboard& Board()
{
    app_test::Qt();
    return *QGuiApplication::clipboard();
}

// Replaces everything on the clipboard with the given forms. The clipboard takes ownership of the
// QMimeData, so it is not deleted here.
void Offer(const std::vector<std::pair<QString, QByteArray>>& forms)
{
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : forms) data->setData(format, bytes);
    Board().setMimeData(data);
}

// Records the alerts raised, by string id.
class AlertLog : public AppAlertSink {
public:
    // Installs itself and keeps the sink it displaced. The destructor puts that one back, so a log
    // declared inside a loop catches the alerts of its own case only.
    AlertLog() { previous_ = SetAppAlertSink(this); }
    ~AlertLog() override { SetAppAlertSink(previous_); }
    // Shown and posted alerts land in the same list in the order raised. The 0 is the answer the
    // caller gets, as no one is there to press a button.
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 0;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { ids.push_back(id); }
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_ = nullptr;
};

// The forms on the clipboard, read and written without the program.
class ClipboardForms : public ::testing::Test {
protected:
    // These tests never start the program, so the Qt application has to be created here.
    void SetUp() override { app_test::Qt(); }
};

// Copies by length, so zero bytes inside the buffer survive and show up in a comparison. A buffer
// without data gives an empty string.
std::string Bytes(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

TEST_F(ClipboardForms, ACopyPutsTheMarkupAndItsTextOrTheMarkupAsText)
{
    ByteBuffer source;
    // The 16 bytes are five of "skip:" and eleven of markup. Copying from offset 5 must leave the
    // prefix out.
    source.Append("skip:Words \\{x\\}", 16);
    Offer({{"text/plain", "earlier"}});
    {
        // The guard closes the clipboard when this block ends, and that is when the copy becomes
        // visible to the checks below it.
        ClipboardGuard guard;
        ASSERT_TRUE(OpenAppClipboard());
        SetClipboardDocument(source, 5, kClipboardOwnForm, false);
        // Nothing reaches other programs before the clipboard closes.
        EXPECT_EQ(Board().text().toStdString(), "earlier");
    }
    const QMimeData* data = Board().mimeData();
    // The markup is eleven bytes long; the twelfth is the literal's own terminating zero, so the
    // private form is expected to end in a zero. The plain text has its braces without the
    // backslashes.
    EXPECT_EQ(data->data(kClipboardOwnFormat), QByteArray("Words \\{x\\}", 12));
    EXPECT_EQ(data->text().toStdString(), "Words {x}");

    // As text: the same bytes in both forms and nothing else.
    ASSERT_TRUE(OpenAppClipboard());
    SetClipboardDocument(source, 5, kClipboardOwnForm, true);
    ASSERT_TRUE(CloseAppClipboard());
    data = Board().mimeData();
    EXPECT_EQ(data->formats(), (QStringList{kClipboardOwnFormat, QStringLiteral("text/plain")}));
    EXPECT_EQ(data->data("text/plain"), data->data(kClipboardOwnFormat));

    // Any other kind, or nothing from the start on, only empties it.
    for (const auto& [start, kind] : {std::pair<std::uint32_t, int>{0, 2}, {16, kClipboardOwnForm}}) {
        // Kind 2 is refused although all 16 bytes remain, while offset 16 equals the length of the
        // source and leaves nothing to copy.
        ASSERT_TRUE(OpenAppClipboard());
        SetClipboardDocument(source, start, kind, false);
        ASSERT_TRUE(CloseAppClipboard());
        EXPECT_TRUE(Board().mimeData()->formats().isEmpty()) << start << " " << kind;
    }
}

TEST_F(ClipboardForms, APasteReadsTheBestFormWithinTheLimits)
{
    // Exactly the limit is already too much: this block is refused, and the same block one byte
    // shorter is read whole.
    const std::string big(kClipboardByteLimit, 'a');
    // Each brace is escaped to two bytes, so these 300,000 grow to 600,000. The limit therefore
    // has to hold for the converted markup as well as for the bytes read.
    const std::string braces(300000, '{');
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> offered;
        int requested;
        bool convert, complain;
        bool read;
        // The kind expected after the call, which can differ from the one requested: asking for 1
        // when only text is offered gives 12, and 0 when nothing can be used.
        int kind;
        std::string markup;
        // Alert 5176 tells that no form is usable and 5098 that the data is too long. An empty
        // private block fails without an alert.
        std::vector<unsigned> alerts;
    } cases[] = {
        {"own form", {{kClipboardOwnFormat, "x^{2}"}, {"text/plain", "x2"}}, 1, false, true, true, 1, "x^{2}", {}},
        {"own form cut at its zero", {{kClipboardOwnFormat, QByteArray("ab\0cd", 5)}}, 1, false, true, true, 1, "ab", {}},
        {"own form as text", {{kClipboardOwnFormat, "50%"}}, 1, true, true, true, 1, "50\\%", {}},
        {"own form whose groups do not close", {{kClipboardOwnFormat, "a}{"}}, 1, false, true, true, 1, "a\\}\\{", {}},
        {"own form with escaped braces", {{kClipboardOwnFormat, "\\{a\\\\b\\}"}}, 1, false, true, true, 1, "\\{a\\\\b\\}", {}},
        {"only text, own form asked", {{"text/plain", "a{b"}}, 1, false, true, true, 12, "a\\{b", {}},
        {"text as markup", {{"text/plain", "$x^2$"}}, 2, false, true, true, 2, "$x^2$", {}},
        {"text as characters", {{"text/plain", "$x$"}}, 2, true, true, true, 2, "\\$x\\$", {}},
        {"nothing usable", {{"image/png", "xx"}}, 1, false, true, false, 0, "", {5176}},
        {"an empty own form", {{kClipboardOwnFormat, ""}}, 1, false, true, false, 1, "", {}},
        {"an own form that starts with its zero", {{kClipboardOwnFormat, QByteArray("\0x", 2)}}, 1, false, true, false, 1, "", {}},
        {"8-bit block at the limit", {{"text/plain", QByteArray::fromStdString(big)}}, 2, false, true, false, 2, "", {5098}},
        {"8-bit block one byte less", {{"text/plain", QByteArray::fromStdString(big.substr(1))}}, 2, false, true, true, 2, big.substr(1), {}},
        {"too large, not told", {{"text/plain", QByteArray::fromStdString(big)}}, 2, false, false, false, 2, "", {}},
        {"markup that grows too long", {{"text/plain", QByteArray::fromStdString(braces)}}, 12, false, true, false, 12, "", {5098}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the guard and so destroyed after it, which keeps the log listening until
        // the clipboard is closed.
        AlertLog alerts;
        Offer(c.offered);
        ClipboardGuard guard;
        ASSERT_TRUE(OpenAppClipboard());
        ByteBuffer out;
        // Goes in as the requested kind and comes back as the kind found, so every case needs a
        // fresh copy.
        int kind = c.requested;
        EXPECT_EQ(ClipboardReader(c.convert).GetClipboardDocument(out, kind, c.complain), c.read);
        EXPECT_EQ(kind, c.kind);
        // On a failed read the contents of the buffer are left open; only the result, the kind and
        // the alerts count.
        if (c.read) { EXPECT_EQ(Bytes(out), c.markup); }
        EXPECT_EQ(alerts.ids, c.alerts);
        CloseAppClipboard();
    }
}

TEST_F(ClipboardForms, WhatIsOfferedIsRankedAndFoundByMask)
{
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> offered;
        bool image;
        // The rank rises from 0 for nothing to 1 for a picture, 3 when text is there as well, and
        // 4 for the private form.
        int best;
        bool own, text, unicode;
        unsigned maskHits;  // which of the bits 1, 2, 8 answer yes
    } cases[] = {
        {"nothing", {}, false, 0, false, false, false, 0},
        {"a picture", {}, true, 1, false, false, false, 8},
        {"text and a picture", {{"text/plain", "t"}}, true, 3, false, true, true, 2 | 8},
        {"the own form", {{kClipboardOwnFormat, "x"}}, false, 4, true, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : c.offered) data->setData(format, bytes);
        // A picture is set as an image object and not as bytes under a format name, which is why
        // Offer() is not used here.
        if (c.image) data->setImageData(QImage(2, 2, QImage::Format_RGB32));
        Board().setMimeData(data);
        EXPECT_EQ(BestClipboardType(), c.best);
        EXPECT_EQ(IsClipboardTypeAvailable(kClipboardOwnForm), c.own);
        EXPECT_EQ(IsClipboardTypeAvailable(kClipboardText), c.text);
        EXPECT_EQ(IsClipboardTypeAvailable(kClipboardUnicodeText), c.unicode);
        // A type number that is not known answers no, whatever is on the clipboard.
        EXPECT_FALSE(IsClipboardTypeAvailable(7));
        // Asks for one bit at a time. Text with a picture has hits 2 | 8 = 10, so bit 1 must
        // answer no and bits 2 and 8 yes.
        for (unsigned bit : {1u, 2u, 8u}) EXPECT_EQ(IsClipboardFormatInMask(bit), (c.maskHits & bit) != 0) << bit;
    }
}

// Runs the clipboard through the real program: documents are written to disk, opened in windows
// and edited by menu commands, and the results are read back as TeX.
class ClipboardDocuments : public DocumentWindows {
protected:
    std::string Write(const std::string& name, const std::string& body)
    {
        const std::string path = documents_ + "/" + name;
        app_test::WriteFile(path, "\\documentclass{article}\n\\begin{document}\n" + body + "\n\\end{document}\n");
        return path;
    }
    // Gives the document as it stands in memory, so a paste shows here without saving.
    static std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return Bytes(text);
    }
    // Qt lists the subwindows in the order they were created, so the index follows the order of
    // the files given to Start().
    LumenwriteView* Activate(int index)
    {
        QMdiArea* area = app_->MainFrame()->MDIClient();
        area->setActiveSubWindow(area->subWindowList().at(index));
        return app_->ActiveView();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
};

TEST_F(ClipboardDocuments, ACopyPastedIntoAnotherDocumentKeepsItsStructureAndOffersItsText)
{
    const std::string from = Write("from.tex", "Words $x^{2}+\\frac{a}{b}$ and \\textbf{bold}.");
    const std::string into = Write("into.tex", "Start.");
    ASSERT_TRUE(Start({from, into}));
    LumenwriteView* source = Activate(0);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(Run(viewcmd::kSelectAll));
    ASSERT_TRUE(Run(viewcmd::kEditCopy));
    const std::string sourceTex = Tex(*source);
    const std::size_t math = sourceTex.find('$');
    ASSERT_NE(math, std::string::npos) << sourceTex;
    // Cuts out the formula with both dollar signs: with the first at 6 and the second at 20, the
    // length is 20 + 1 - 6 = 15. It is taken from the program's own output, not from the typed
    // source, so the pasted copy can be compared with it exactly.
    const std::string formula = sourceTex.substr(math, sourceTex.find('$', math + 1) + 1 - math);
    EXPECT_NE(formula.find("\\frac"), std::string::npos) << formula;
    // Other programs get the words, not the markup.
    const QString text = Board().mimeData()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Words"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\\'))) << text.toStdString();

    LumenwriteView* target = Activate(1);
    ASSERT_NE(target, nullptr);
    // If the second window did not become active, the paste would go back into the source and the
    // formula would be found there anyway.
    ASSERT_NE(target, source);
    ASSERT_TRUE(Run(viewcmd::kEditPaste));
    const std::string targetTex = Tex(*target);
    EXPECT_NE(targetTex.find(formula), std::string::npos) << targetTex;
    EXPECT_NE(targetTex.find("bold"), std::string::npos) << targetTex;
    EXPECT_NE(targetTex.find("Start."), std::string::npos) << targetTex;
}

// All cases paste into the same document, one after another, so the text grows and "Kept words."
// has to survive every paste before it. The expected fragments are spelled as the program writes
// them: characters that would be markup come back escaped.
TEST_F(ClipboardDocuments, TextAndMalformedBlocksPasteAsTextOrAreRefusedAndNothingIsLost)
{
    const std::string path = Write("paste.tex", "Kept words.");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> offered;
        const char* pasted;  // in the document afterwards; null: nothing changes
    } cases[] = {
        {"another program's text", {{"text/plain", "Plain 50% {sure}"}}, "Plain 50\\% \\{sure\\}"},
        {"an open group", {{kClipboardOwnFormat, "\\frac{"}}, "\\TEXTsymbol{\\backslash}frac\\{"},
        {"groups closed too often", {{kClipboardOwnFormat, "}}}x"}}, "\\}\\}\\}x"},
        {"a command cut short", {{kClipboardOwnFormat, "\\QTR{bf"}}, "QTR\\{bf"},
        {"control bytes", {{kClipboardOwnFormat, QByteArray("\x01\x02z\xff", 4)}}, "z\\U{ff}"},
        {"an unknown environment's end", {{kClipboardOwnFormat, "\\end{zz}w"}}, "\\end{zz}}w"},
        {"an empty block", {{kClipboardOwnFormat, ""}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages from an earlier case must not count against this one.
        shown_.clear();
        Offer(c.offered);
        const std::string before = Tex(*view);
        // The command's own result is not checked, only the text before and after it.
        Run(viewcmd::kEditPaste);
        const std::string after = Tex(*view);
        EXPECT_NE(after.find("Kept words."), std::string::npos) << after;
        if (c.pasted) {
            EXPECT_NE(after.find(c.pasted), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, before);
        }
        // The streamed message is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(shown_.empty()) << shown_.front();
    }
}


// A picture another program put on the clipboard: Edit > Paste makes a
// frame that shows it, its pixels in a file of their own beside the
// document; an image form that does not read is refused with an alert and
// changes nothing.
TEST_F(ClipboardDocuments, APictureFromAnotherProgramPastesAsAFrameShowingIt)
{
    // The picture's file goes beside the document.
    const std::string pictures = documents_;
    const std::string path = Write("picture.tex", "Before the picture.");
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    // One pixel off the plain fill, away from the diagonal, tells a real copy from a blank or
    // transposed one. The unequal sides do the same for the size.
    image.setPixelColor(3, 4, QColor(10, 220, 30));
    struct Case {
        const char* name;
        QMimeData* offered;
        bool pasted;
    };
    auto* readable = new QMimeData;
    readable->setImageData(image);
    auto* unreadable = new QMimeData;
    // The eight bytes of the PNG signature followed by 14 bytes of text: it announces itself as a
    // PNG but cannot be decoded.
    unreadable->setData("image/png", QByteArray("\x89PNG\r\n\x1a\n not a picture", 22));
    // The unreadable image goes first, while the folder has no PNG file yet. After the readable
    // one, the check that a refusal leaves no file would find that picture.
    const Case cases[] = {{"an image form that does not read", unreadable, false}, {"another program's image", readable, true}};
    std::string pasted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertLog alerts;
        // The clipboard owns the data from here on, so each object can be offered only once.
        Board().setMimeData(c.offered);
        const std::string before = Tex(*view);
        // A refused paste still counts as a handled command; the refusal shows in the alert and in
        // the unchanged text.
        EXPECT_TRUE(Run(viewcmd::kEditPaste));
        const std::string after = Tex(*view);
        EXPECT_NE(after.find("Before the picture."), std::string::npos) << after;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(pictures))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
        if (!c.pasted) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(alerts.ids, std::vector<unsigned>{5176});
            continue;
        }
        EXPECT_TRUE(alerts.ids.empty());
        // One paste makes exactly one file, and its name is what the document must mention.
        ASSERT_EQ(files.size(), 1u);
        pasted = files[0].filename().string();
        EXPECT_NE(after.find(pasted), std::string::npos) << after;
        // The stored file is read back and compared by size and by both colours, so a file that
        // merely exists is not enough.
        const QImage stored(QString::fromStdString(files[0].string()));
        ASSERT_EQ(stored.size(), image.size());
        EXPECT_EQ(stored.pixelColor(0, 0), QColor(200, 40, 90));
        EXPECT_EQ(stored.pixelColor(3, 4), QColor(10, 220, 30));
    }
    // Saved, the document names the picture beside it.
    ASSERT_FALSE(pasted.empty());
    ASSERT_TRUE(Run(viewcmd::kFileSave));  // File > Save
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find(pasted), std::string::npos) << saved;
    // The saved file must name the picture without the path of the temporary folder, so that
    // document and picture can be moved together.
    EXPECT_EQ(saved.find(std::filesystem::temp_directory_path().string()), std::string::npos) << saved;
}

}  // namespace

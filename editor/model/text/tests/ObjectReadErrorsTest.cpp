// Malformed object text: each reader answers its code, keeps what it read
// and leaves the scanner where reading can go on; nothing crashes.
#include <gtest/gtest.h>

#include <string>

#include "ObjectTestSupport.h"
#include "TextRun.h"
#include "text/IndexEntryNode.h"
#include "text/TargetNode.h"
#include "text/TexButtonNode.h"
#include "text/TexLinkNode.h"

using namespace object_test;

namespace {

class ObjectReadErrorsTest : public ::testing::Test {
protected:
    // Reads one node through the factory; its read code.
    std::uint16_t ReadOne(const std::string& text, std::unique_ptr<Element>& node, DocumentContext* context = nullptr)
    {
        text_ = text;
        scanner_ = std::make_unique<TextRun>(text_.c_str(), static_cast<int>(text_.size()), nullptr);
        ReadNodeBlock block;
        block.context = context;
        block.editContext = context;
        block.style = 1;
        block.scanner = scanner_.get();
        const std::uint16_t code = ReadNode(block);
        node = std::move(block.node);
        return code;
    }

    ObjectNames names;
    ObjectMakers makers;
    NamingDocument document;
    std::string text_;
    std::unique_ptr<TextRun> scanner_;
};

TEST_F(ObjectReadErrorsTest, MissingBodyGroupsAreMalformed)
{
    const char* const cases[] = {"\\QTSN{ref}", "\\QCITE{cite}{note}",  "\\TeXButton{name}",
                                 "\\QTO",       "\\QCOM{00010}{short}", "\\index{unclosed"};
    for (const char* text : cases) {
        std::unique_ptr<Element> node;
        EXPECT_EQ(ReadOne(text, node), kReadMalformed) << text;
    }
}

TEST_F(ObjectReadErrorsTest, MalformedObjectKeepsWhatWasReadInTheParagraph)
{
    const std::string text = "before \\QTSN{ref}";
    auto list = std::make_unique<ListNode>(kKindList, 1);
    TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
    EXPECT_EQ(list->ReadContent(nullptr, 1, &scanner), kReadMalformed);
    // The word and the blank read before the broken reference stay.
    EXPECT_EQ(list->ChildCount(), 2);
    EXPECT_EQ(paragraph_test::NativeText(*list), "before ");
}

TEST_F(ObjectReadErrorsTest, LinksWithMissingArgumentsKeepTheirFields)
{
    std::unique_ptr<Element> node;
    EXPECT_EQ(ReadOne("\\HREF{u}", node), kReadOk);
    auto* link = dynamic_cast<TexLinkNode*>(node.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Url().str(), "u");
    EXPECT_TRUE(link->Name().IsEmpty());
    // A missing text is the command's control word.
    EXPECT_EQ(objtext::ListText(link).str(), "\\HREF{u}{}{HREF}");

    EXPECT_EQ(ReadOne("\\HYPERREF{u}{c}{n}{t", node), kReadOk);
    link = dynamic_cast<TexLinkNode*>(node.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->TargetKey().str(), "c.n");
    // The unclosed group is left for the paragraph reader.
    EXPECT_EQ(scanner_->Position(), static_cast<int>(std::string("\\HYPERREF{u}{c}{n}").size()));
}

TEST_F(ObjectReadErrorsTest, ABraceFarBehindIsNotTakenAsAnArgument)
{
    std::unique_ptr<Element> node;
    ReadOne("\\HYPERLINK{n} words {x}", node);
    auto* link = dynamic_cast<TexLinkNode*>(node.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(objtext::ListText(link).str(), "\\HYPERLINK{n}{HYPERLINK}");
}

TEST_F(ObjectReadErrorsTest, DuplicateTargetNamesTakeAFreeVariant)
{
    Paragraph paragraph(document, "\\HYPERTARGET{top}{a}\\HYPERDEF{c}{n}{b}\\HYPERTARGET{top}{c}\\HYPERDEF{c}{n}{d}");
    ASSERT_TRUE(paragraph.loaded);
    EXPECT_EQ(paragraph.Written(), "\\HYPERTARGET{top}{a}\\HYPERDEF{c}{n}{b}\\HYPERTARGET{top copy(1)}{c}\\HYPERDEF{c}{n copy(1)}{d}");
}

TEST_F(ObjectReadErrorsTest, DuplicateLabelsAreReportedAsAProblem)
{
    std::unique_ptr<Element> node;
    document.names.insert("sec:a");
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    // The reader drops the node (48) and reads on: nothing is made here.
    EXPECT_EQ(ReadOne("\\QTSN{label}{sec:a}", node, &context), kReadEndOfText);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(context.TimeStampFlag());
}

// A command the editor does not know is kept as raw TeX, named by its
// control word: the field shows that name (it showed "TeX" alone, for
// \varepsilon and \textbackslash alike).
TEST_F(ObjectReadErrorsTest, UnknownCommandsAreKeptAsRawTeX)
{
    Paragraph paragraph(document, "a \\unknowncmd{x}{y} b");
    ASSERT_TRUE(paragraph.loaded);
    const std::string written = paragraph.Written();
    EXPECT_NE(written.find("\\QTO{unknowncmd}{\\unknowncmd{x}{y}}"), std::string::npos) << written;
    Paragraph again(document, written);
    EXPECT_EQ(again.Written(), written);
}

TEST_F(ObjectReadErrorsTest, TruncatedTextsNeverCrash)
{
    const std::string full = "\\HREF{u}{n}{t}\\HYPERDEF{c}{n}{x}\\ZKSHYPERREF{a}{b}{c}{d}{e}\\index{a@b!c|see{d}}"
                             "\\QCITE{cite}{o}{k}\\FOOTNOTE[2]{b}{\\PARA{003x}}\\QCOM{00003}{%ab}";
    for (size_t n = 0; n <= full.size(); ++n) {
        Paragraph paragraph(document, full.substr(0, n));
        paragraph.Written();
        document.names.clear();
    }
}

}  // namespace

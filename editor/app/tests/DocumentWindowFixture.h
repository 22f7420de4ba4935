// The program started in the test process with documents on its command
// line: message boxes and the file dialogs answered by the test (each
// shown text recorded), a folder of its own for the documents, typing
// through a view's request entry, and the same file read by the libraries
// without the program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ChildFrame.h"
#include "DocumentRoundTrip.h"
#include "EngineRequest.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "store/PagedStore.h"

namespace app_test {

class DocumentWindows : public UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        documents_ = root_ + "/docs";
        std::filesystem::create_directories(documents_);
        afx::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned style) {
            shown_.push_back(text);
            if (answers_.empty()) return afx::MessageBoxDefaultButton(style);
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        SetFileDialogHook([this](bool, const std::string&, std::string& chosen) {
            if (dialogAnswers_.empty()) return false;
            chosen = dialogAnswers_.front();
            dialogAnswers_.pop_front();
            return !chosen.empty();
        });
    }
    void TearDown() override
    {
        app_.reset();
        SetFileDialogHook(nullptr);
        afx::SetMessageBoxHook(nullptr);
        UserFolders::TearDown();
    }

    // The program with these files on its command line (and no splash).
    bool Start(const std::vector<std::string>& files)
    {
        // A program that an earlier test ended leaves the application
        // quitting, and every modal dialog would then return at once: one
        // turn of the application's own loop clears that.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        app_ = std::make_unique<LumenwriteApp>();
        app_->m_lpCmdLine = "/Q";
        for (const std::string& file : files) app_->m_lpCmdLine += " \"" + file + "\"";
        return app_->InitInstance();
    }

    // A LaTeX document of this body written into the documents' folder;
    // its path.
    std::string WriteDocument(const std::string& name, const std::string& body)
    {
        const std::string path = documents_ + "/" + name;
        std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n" << body << "\\end{document}\n";
        return path;
    }
    // A document of numbered short paragraphs.
    std::string WriteLongDocument(int paragraphs)
    {
        std::string body = "\n";
        for (int i = 0; i < paragraphs; ++i) body += "Paragraph " + std::to_string(i) + " has a few words in it.\n\n";
        return WriteDocument("long.tex", body);
    }

    // The program started with one document, its window maximised in the
    // shown main window, the view with the keyboard focus; null when the
    // document did not open.
    LumenwriteView* StartShown(const std::string& path)
    {
        if (!Start({path}) || app_->Documents().size() != 1) return nullptr;
        LumenwriteView* view = app_->ActiveView();
        if (!view) return nullptr;
        app_->MainFrame()->resize(900, 700);
        app_->MainFrame()->show();
        if (view->Frame()) view->Frame()->showMaximized();
        QApplication::processEvents();
        QApplication::setActiveWindow(app_->MainFrame());
        view->setFocus();
        QApplication::processEvents();
        return view;
    }
    // The document's text in the native markup.
    static std::string MarkupText(LumenwriteView& view)
    {
        ByteBuffer text;
        LumenwriteDoc& document = view.GetDocument();
        if (!document.File() || !document.File()->GetPartAsTeX(document.Identity(), text)) return std::string();
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }

    // A file of testdata copied into the documents' folder; its path.
    std::string Copy(const std::string& relative, const std::string& name = "")
    {
        const std::filesystem::path source = std::filesystem::path(LW_TESTDATA_DIR) / relative;
        const std::string target = documents_ + "/" + (name.empty() ? source.filename().string() : name);
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // Characters typed at the view's caret, as the keyboard sends them.
    static bool Type(LumenwriteView& view, const std::u16string& text)
    {
        EngineRequest request(10, view.GetDocument().CommandTarget());
        request.SetInteger(1, static_cast<std::int32_t>(text.size()));
        request.SetWideString(2, text.data(), static_cast<int>(text.size()));
        return view.ExecuteRequest(request);
    }

    // The file read through the document file object alone, with whatever
    // names are installed.
    std::unique_ptr<docroundtrip::Opened> ReadWithTestNames(const std::string& path)
    {
        const std::string scratch = root_ + "/reference";
        std::filesystem::create_directories(scratch);
        std::filesystem::copy_file(std::string(LW_TESTDATA_DIR) + "/docfile/lumenwrite.cst", scratch + "/lumenwrite.cst",
                                   std::filesystem::copy_options::overwrite_existing);
        styles_ = std::make_unique<docroundtrip::StyleSettings>(scratch);
        return docroundtrip::Open(pages_, *styles_, std::string(LW_RUNTIME_DIR) + "/latex.so", path, scratch, "reference");
    }

    // The documents' folder holds exactly these files (empty names skipped).
    void ExpectOnlyDocumentFiles(std::set<std::string> names)
    {
        names.erase("");
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(documents_)) found.insert(entry.path().filename().string());
        EXPECT_EQ(found, names);
    }

    std::string documents_;
    std::vector<std::string> shown_;
    std::deque<int> answers_;
    std::deque<std::string> dialogAnswers_;
    std::unique_ptr<LumenwriteApp> app_;
    PagedStore pages_;
    std::unique_ptr<docroundtrip::StyleSettings> styles_;
};

// What the view paints of its grabbed image: the scroll bars' strips at
// the right and the bottom are left out.
inline QImage PageArea(LumenwriteView& view)
{
    const QImage image = view.grab().toImage();
    const int right = view.VerticalBar() ? view.VerticalBar()->geometry().left() : image.width();
    const int bottom = view.HorizontalBar() ? view.HorizontalBar()->geometry().top() : image.height();
    return image.copy(0, 0, std::min(right, image.width()), std::min(bottom, image.height()));
}

}  // namespace app_test

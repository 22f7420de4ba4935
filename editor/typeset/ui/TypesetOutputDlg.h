// Asked before a compile: whether BibTeX (the document's bibliography) and
// MakeIndex (its index) run between the TeX runs. Each choice is offered
// only when the document's last LaTeX file needs it.
#pragma once

#include <QDialog>

#include <string>

#include "platform/res/Resources.h"

class QCheckBox;

class CTypesetOutputDlg : public QDialog {
public:
    static constexpr unsigned kDocumentPath = 6038, kOutputPath = 6039;
    static constexpr unsigned kBibTeX = 6104, kMakeIndex = 6105;
    // The feature flags the writer reported for the last LaTeX file: a
    // bibliography to build, an index to sort.
    static constexpr int kFeatureBibliography = 0x40, kFeatureIndex = 0x80;
    // The document information's flags word: the document asks for an
    // index of its own.
    static constexpr unsigned kFlagIndex = 0x200;

    CTypesetOutputDlg(bool pdf, QWidget* parent, lwp::ModuleHandle templates);
    // Before the dialog opens.
    void SetDocumentPath(const std::string& path) { path_ = path; }
    void SetDocumentFlags(unsigned flags) { documentFlags_ = flags; }
    void SetOutputFlags(int flags) { outputFlags_ = flags; }
    // Fills and enables the controls; DoModal does it first.
    void Prepare();
    // 1 on OK, 2 on Cancel.
    int DoModal();

    bool RunBibTeX() const { return bibtex_; }
    bool RunMakeIndex() const { return makeindex_; }

    QCheckBox* Check(unsigned id) const;
    // The text a control shows.
    std::string ControlText(unsigned id) const;

    void accept() override;

private:
    bool pdf_;
    std::string path_;
    int outputFlags_ = 0;
    unsigned documentFlags_ = 0;
    bool bibtex_ = false;
    bool makeindex_ = false;
    bool prepared_ = false;
    std::string captions_;
};

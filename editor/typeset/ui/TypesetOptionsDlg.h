// The typesetting options sheet: which print, preview and formatter pass
// each output kind uses, for option set 0 (the document's own commands) or
// 1 (portable LaTeX). The pass lists are shared by both sets; they are
// written back only on OK, and only those whose pages changed.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "TypesetChoicesDlg.h"
#include "TypesetOptions.h"

class QTabWidget;

class CTypesetOptionsDlg : public QDialog {
public:
    // captionId: 1092 for set 0, 1093 for set 1.
    CTypesetOptionsDlg(QWidget* parent, lwp::ModuleHandle templates, lw::typeset::PassSettings& settings, unsigned captionId,
                       int optionSet);
    int DoModal();

    // Pages in tab order: print, preview, formatter for "dvi", then "pdf".
    CTypesetChoicesPage* Page(int tab) const { return pages_[static_cast<std::size_t>(tab)]; }
    CTypesetChoicesPage* Page(int kind, bool pdf) const;
    QTabWidget* Tabs() const { return tabs_; }
    lw::typeset::TypesetOptions& Options() { return options_; }

    void accept() override;

private:
    lw::typeset::PassSettings& settings_;
    lw::typeset::TypesetOptions options_;
    std::array<CTypesetChoicesPage*, 6> pages_{};
    QTabWidget* tabs_ = nullptr;
    int shownTab_ = 0;
};

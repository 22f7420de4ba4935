// The view's prompt for a name (Go > Marker): a name typed or chosen from
// the document's names; OK sends the view to it.
#pragma once

#include <QDialog>

#include <string>

class LumenwriteView;
class QComboBox;

class CNamePromptDlg : public QDialog {
public:
    static constexpr unsigned kNames = 6136, kNameList = 63;
    CNamePromptDlg(QWidget* parent, LumenwriteView* view, const std::string& seed);
    // The chosen text without trailing white space.
    std::string Name() const;
    QComboBox* Names() const { return names_; }

private:
    QComboBox* names_ = nullptr;
};

// Runs the prompt over the view; on OK the view goes to the name (request
// 53). True when the prompt was shown.
bool RunNamePrompt(LumenwriteView& view);

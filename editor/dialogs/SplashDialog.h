// The splash window: a picture over the main window while the editor
// starts. The picture comes from a library of its own in the program folder
// (string 4161); without it the window shows the texts of its template.
#pragma once

#include <QDialog>
#include <QImage>

#include <string>

#include "platform/res/Resources.h"

class CSplashDlg : public QDialog {
public:
    // The picture shown of the ids 91, 87, 89 and 85.
    static constexpr unsigned kBitmap = 91;

    CSplashDlg();
    ~CSplashDlg() override;

    // Builds the modeless window from template 6402 of the module over the
    // parent and loads its picture; false when the template is missing.
    bool CreateSplash(QWidget* parent, lwp::ModuleHandle templates, const std::string& programFolder);
    const QImage& Bitmap() const { return bitmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Loads the picture (alert 5200 when the library cannot be loaded) and
    // centres the window; false when there is no picture.
    bool OnInitDialog(const std::string& programFolder);

    QImage bitmap_;
};

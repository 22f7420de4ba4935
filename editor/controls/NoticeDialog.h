// A notice the author may switch off for the future: a caption, a message,
// OK (and Cancel for kind 5) and a "do not show this again" box. Whether
// the notice shows is one integer setting, read and written through the
// caller's functions: 1 shows it, any other value (or none stored when the
// caller's fallback is not 1) suppresses it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

struct NoticeSetting {
    // False when nothing is stored.
    std::function<bool(int&)> read;
    std::function<void(int)> write;
    // The value that counts when nothing is stored.
    int fallback = 1;
};

class CNoticeDlg : public QDialog {
public:
    static constexpr int kWithCancel = 5;
    CNoticeDlg(int kind, const std::string& caption, const std::string& message, NoticeSetting setting, QWidget* parent = nullptr);
    bool Suppressed() const { return suppressed_; }
    void accept() override;

private:
    NoticeSetting setting_;
    bool suppressed_ = false;
};

// Shows the notice unless it is suppressed; 1 when it was suppressed or
// ended with OK, else 0. run shows the dialog modally (exec when empty).
int ShowDismissableNoticeText(int kind, const std::string& caption, const std::string& message, NoticeSetting setting,
                              QWidget* parent = nullptr, const std::function<int(QDialog&)>& run = {});
// The same with the caption and message named by string ids.
int ShowDismissableNotice(int kind, unsigned captionId, unsigned messageId, NoticeSetting setting, QWidget* parent = nullptr,
                          const std::function<int(QDialog&)>& run = {});

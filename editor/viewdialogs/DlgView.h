// Modeless dialogs that hold small editing views: each view edits a
// document of its own (made from the owner view's document), and the
// dialog runs in a frame of its own that blocks the frames above the owner
// view while it is open. Closing the owner's document closes its dialogs.
#pragma once

#include <QComboBox>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "CustomDialog.h"
#include "DialogFrame.h"

class DialogTexts;
class Element;
class LumenwriteDoc;
class QDialogButtonBox;
class QPushButton;
class LumenwriteView;

// A combo box whose owner fills its list the first time it drops down.
class CFillOnOpenCombo : public QComboBox {
public:
    CFillOnOpenCombo(QWidget* parent, std::function<void()> beforePopup) : QComboBox(parent), beforePopup_(std::move(beforePopup)) {}
    void showPopup() override
    {
        if (beforePopup_) beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

// Adds the names of the document's list of that kind to the combo's list
// (each once), keeping the text typed in it.
void AddDocumentNames(QComboBox& combo, LumenwriteDoc& document, std::uint32_t kind);

// What a new link or target starts with as its text: the view's selection
// as the editor's markup; empty without one.
std::string SelectionMarkup(LumenwriteView& view);

struct EmbeddedViewSlot {
    EmbeddedViewSlot(std::int32_t kind, ByteBuffer* content, bool ownsContent) : kind(kind), content(content), ownsContent(ownsContent) {}
    ~EmbeddedViewSlot();
    EmbeddedViewSlot(const EmbeddedViewSlot&) = delete;
    EmbeddedViewSlot& operator=(const EmbeddedViewSlot&) = delete;

    LumenwriteView* view = nullptr;
    LumenwriteDoc* document = nullptr;
    // The kind handed to the new document, and its first content (the
    // editor's paragraph text; may be null).
    std::int32_t kind;
    ByteBuffer* content;
    bool ownsContent;
};

class CDlgView : public CLWZCustomDlg, public FramedDialog {
public:
    static constexpr int kMaxSlots = 10;
    // The template's title text and the first view placeholder.
    static constexpr unsigned kTitleControl = 6210;
    static constexpr unsigned kFirstViewControl = 6219;
    // An embedded view cannot be made.
    // The key mask bits: the keys the view handles itself.
    static constexpr std::uint16_t kViewTab = 1, kViewEnter = 2, kViewEscape = 4;

    // Makes the document of an embedded view from the owner's document;
    // null when it cannot be made. Installed by the application.
    using DocumentFactory = std::function<LumenwriteDoc*(LumenwriteDoc& owner, std::int32_t kind, const ByteBuffer* content)>;
    static void SetDocumentFactory(DocumentFactory factory);
    // A document is closing: every dialog opened from one of its views,
    // or holding it, closes (destroyed, even when kept).
    static void DocumentClosing(LumenwriteDoc* document);
    // The dialogs alive, in the order they were made.
    static std::vector<CDlgView*> Dialogs();

    CDlgView(unsigned templateId, LumenwriteView* ownerView, int slotCount);
    ~CDlgView() override;

    // Before the window is made: false when the index is not below the
    // slot count.
    bool DefineEmbeddedView(unsigned index, std::int32_t kind, ByteBuffer* content, bool ownsContent);
    LumenwriteView* GetEmbeddedView(unsigned index) const;
    int SlotCount() const { return slotCount_; }

    bool IsEmbeddedViewModified(unsigned index) const;
    bool MarkEmbeddedViewSaved(unsigned index);
    // Empties the view's document.
    bool ClearEmbeddedView(unsigned index);
    // Replaces the view's document by text (paragraph text); the view
    // shows it and the document does not count as changed.
    bool SetEmbeddedContent(unsigned index, const char* text, std::uint32_t length);
    // The stored content as TeX, appended to buffer; false without a view.
    bool ReadEmbeddedContent(unsigned index, ByteBuffer& buffer);
    // The content as plain text, appended to buffer.
    bool ConvertEmbeddedContent(unsigned index, ByteBuffer& buffer);
    bool CommitEmbeddedView(unsigned index);
    // An object's text (the editor's markup of a node list) shown in the
    // view as its paragraph; false without a view.
    bool SetEmbeddedMarkup(unsigned index, const std::string& markup);
    // The view's content as the editor's markup, without its paragraph;
    // empty when the view is empty.
    std::string EmbeddedMarkup(unsigned index);
    // The view's content read into a new node list for a request; null when
    // the view is empty (with emptyList, an empty list then).
    std::unique_ptr<Element> EmbeddedNodeList(unsigned index, bool emptyList);
    // The keys the view handles itself (kViewTab, kViewEnter, kViewEscape);
    // the others go to the dialog.
    void SetEmbeddedViewOption(unsigned index, std::uint16_t keys);

    void SetKeepOnClose(bool keep) { keepOnClose_ = keep; }
    bool KeepOnClose() const { return keepOnClose_; }
    bool RunInFrameWith(bool show, bool titleGiven, bool resizable);
    // Opens the dialog in a new frame over the owner's window; false when
    // the dialog window cannot be made (nothing stays blocked then).
    virtual bool RunInFrame(bool show, bool titleGiven);
    // OK and Cancel: the frame closes (destroyed unless kept).
    void OnOkCancel();
    // Releases the owners and gives the owner view back its focus; with
    // destroy the frame, the dialog and its views' documents go,
    // otherwise both are hidden for the next opening.
    void CloseDialogFrame(bool destroy);
    CDlgFrameWnd* Frame() const { return frame_; }
    LumenwriteView* Owner() const;
    bool IsClosing() const { return closing_; }

    // Titles the frame with one part of the template's "|"-separated title
    // text (control 6210): part 0 for a new object, 1 for an existing one.
    void TitleFrameWithPart(unsigned templateId, int part);
    // Frame position in a settings section (keys 686 to 689), relative to
    // the main window, in ten-thousandths of the largest window size.
    void SaveFramePosition(int section);
    void RestoreFramePosition(int section);

    // ---- FramedDialog ----
    QWidget* DialogWidget() override { return this; }
    void OnFrameGone() override { frame_ = nullptr; }
    QWidget* OwnerView() const override;
    void CloseView() override;
    QWidget* ActiveView() const override;
    // One of its views changed by a request: OnEmbeddedChange once the
    // request has returned (the dialog may replace that view).
    void OnViewChanged(QWidget* view) override;

protected:
    bool UsesCustomTemplate() const override { return true; }
    // The template's controls; its buttons 1 and 2 answer OnOK and OnCancel.
    void BuildControls() override;
    bool OnInitDialog() override;
    // Where slot index's view goes: by default the template's placeholder
    // control 6219 + index.
    virtual QWidget* ViewPlaceholder(unsigned index);
    // The content of a view changed (typing, clearing, setting).
    virtual void OnEmbeddedChange(unsigned) {}
    virtual void OnOK() { OnOkCancel(); }
    virtual void OnCancel() { OnOkCancel(); }
    // The OK and Cancel buttons (ids 1 and 2, the template's texts or "OK"
    // and "Cancel", OK the default), answering OnOK and OnCancel.
    QDialogButtonBox* MakeOkCancelButtons(const DialogTexts& texts, QPushButton*& ok, QPushButton*& cancel);
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LumenwriteView* CreateEmbeddedView(unsigned index, LumenwriteDoc& document);
    void FitFrameToDialog();
    void ReleaseSlots();
    void HandTypingToOwner();
    void DestroyFrame();

    bool keepOnClose_ = false;
    bool resizable_ = false;
    bool closing_ = false;
    QPointer<CDlgFrameWnd> frame_;
    QPointer<QWidget> owner_;
    // The frame that hosted the owner view when the dialog opened.
    QPointer<QWidget> ownerFrame_;
    LumenwriteView* ownerView_;
    LumenwriteDoc* ownerDocument_;
    std::unique_ptr<EmbeddedViewSlot> slots_[kMaxSlots];
    std::uint16_t keys_[kMaxSlots] = {};
    int slotCount_;
};

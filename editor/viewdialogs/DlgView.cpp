#include "DlgView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "AppAlerts.h"
#include "AutoSubstDialog.h"
#include "DialogHelpers.h"
#include "DocumentContext.h"
#include "DocumentHost.h"
#include "LumenwriteDoc.h"
#include "ListNode.h"
#include "LumenwriteView.h"
#include "EngineRequest.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "TextConvert.h"
#include "text/ObjectText.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

CDlgView::DocumentFactory& Factory()
{
    static CDlgView::DocumentFactory factory;
    return factory;
}

std::vector<CDlgView*>& Alive()
{
    static std::vector<CDlgView*> dialogs;
    return dialogs;
}

// The frame position keys of a settings section.
constexpr int kKeyLeft = 686, kKeyTop = 687;
// Style bits of the placeholders: the view keeps the scroll bars and the
// tab stop of its placeholder and is always a visible bordered child.
constexpr std::uint32_t kViewStyleAnd = 0x00310000;
constexpr std::uint32_t kViewStyleOr = 0x50800000;

// The largest size a window can take (the whole virtual desktop).
QSize MaximumTrackSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->virtualGeometry().size() : QSize(1024, 768);
    return QSize(std::max(1, size.width()), std::max(1, size.height()));
}

}  // namespace

EmbeddedViewSlot::~EmbeddedViewSlot()
{
    if (ownsContent) delete content;
}

void CDlgView::SetDocumentFactory(DocumentFactory factory) { Factory() = std::move(factory); }

std::vector<CDlgView*> CDlgView::Dialogs() { return Alive(); }

void CDlgView::DocumentClosing(LumenwriteDoc* document)
{
    if (!document) return;
    const std::vector<CDlgView*> dialogs = Alive();
    for (CDlgView* dialog : dialogs) {
        if (dialog->closing_ || std::find(Alive().begin(), Alive().end(), dialog) == Alive().end()) continue;
        bool involved = dialog->ownerDocument_ == document;
        for (int i = 0; i < dialog->slotCount_ && !involved; ++i) involved = dialog->slots_[i] && dialog->slots_[i]->document == document;
        if (involved) dialog->CloseDialogFrame(true);
    }
}

CDlgView::CDlgView(unsigned templateId, LumenwriteView* ownerView, int slotCount)
    : CLWZCustomDlg(templateId, nullptr), owner_(ownerView), ownerView_(ownerView),
      ownerDocument_(ownerView ? &ownerView->GetDocument() : nullptr), slotCount_(std::clamp(slotCount, 0, kMaxSlots))
{
    // The placeholders become windows of the editing view's class.
    SetAttributeObject(DialogPainter::kViewClass, "LumenwriteView", 0);
    SetAttribute(DialogPainter::kViewStyleAnd, kViewStyleAnd, 0);
    SetAttribute(DialogPainter::kViewStyleOr, kViewStyleOr, 0);
    Alive().push_back(this);
    // A view closed without its document takes its dialogs with it.
    if (ownerView) QObject::connect(ownerView, &QObject::destroyed, this, [this] { CloseDialogFrame(true); });
}

CDlgView::~CDlgView()
{
    auto& alive = Alive();
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    closing_ = true;
    ReleaseSlots();
    if (frame_ && frame_->IsHosting()) frame_->EndHosting();
    if (frame_) frame_->SetDialog(nullptr);
    owner_ = nullptr;
    ownerView_ = nullptr;
    for (auto& slot : slots_) slot.reset();
    slotCount_ = 0;
}

bool CDlgView::DefineEmbeddedView(unsigned index, std::int32_t kind, ByteBuffer* content, bool ownsContent)
{
    index &= 0xFFFF;
    if (index >= static_cast<unsigned>(slotCount_)) return false;
    slots_[index] = std::make_unique<EmbeddedViewSlot>(kind, content, ownsContent);
    return true;
}

LumenwriteView* CDlgView::GetEmbeddedView(unsigned index) const
{
    index &= 0xFFFF;
    if (index >= kMaxSlots || !slots_[index]) return nullptr;
    return slots_[index]->view;
}

LumenwriteView* CDlgView::Owner() const { return owner_ ? ownerView_ : nullptr; }

QWidget* CDlgView::OwnerView() const { return owner_.data(); }

QWidget* CDlgView::ActiveView() const
{
    LumenwriteView* first = nullptr;
    for (int i = 0; i < slotCount_; ++i) {
        LumenwriteView* view = GetEmbeddedView(static_cast<unsigned>(i));
        if (!view) continue;
        if (view->hasFocus()) return view;
        if (!first) first = view;
    }
    return first;
}

bool CDlgView::IsEmbeddedViewModified(unsigned index) const
{
    LumenwriteView* view = GetEmbeddedView(index);
    return view && view->GetDocument().IsModified();
}

bool CDlgView::MarkEmbeddedViewSaved(unsigned index)
{
    if (LumenwriteView* view = GetEmbeddedView(index)) {
        LumenwriteDoc& document = view->GetDocument();
        document.StorePart(0);
        document.SetModifiedFlag(false);
    }
    return true;
}

bool CDlgView::ClearEmbeddedView(unsigned index)
{
    SetEmbeddedContent(index, nullptr, 0);
    return true;
}

bool CDlgView::SetEmbeddedContent(unsigned index, const char* text, std::uint32_t length)
{
    index &= 0xFFFF;
    if (index >= static_cast<unsigned>(slotCount_) || !slots_[index] || !slots_[index]->view || !ownerDocument_) return false;
    EmbeddedViewSlot& slot = *slots_[index];
    // A fresh document with the text and a fresh view in the old one's
    // place: the view never works on content changed under it.
    ByteBuffer content;
    if (text) content.Append(text, length);
    LumenwriteDoc* document = Factory() ? Factory()(*ownerDocument_, slot.kind, text ? &content : nullptr) : nullptr;
    if (!document) return false;
    LumenwriteView* old = slot.view;
    LumenwriteDoc* oldDocument = slot.document;
    const bool hadFocus = old->hasFocus();
    const bool hidden = old->isHidden();
    const bool enabled = old->isEnabled();
    slot.document = document;
    slot.view = CreateEmbeddedView(index, *document);
    // The new view shows as the old one did.
    if (hidden) slot.view->hide();
    slot.view->setEnabled(enabled);
    old->removeEventFilter(this);
    old->hide();
    old->setObjectName(QString());
    if (oldDocument) oldDocument->OnCloseDocument();
    old->deleteLater();
    // The old view may be the target of the typing: the new one takes over.
    if (DocumentHost* host = GetDocumentHost()) host->EditViewActivated(slot.view);
    if (hadFocus) slot.view->setFocus();
    OnEmbeddedChange(index);
    return true;
}

bool CDlgView::ReadEmbeddedContent(unsigned index, ByteBuffer& buffer)
{
    LumenwriteView* view = GetEmbeddedView(index);
    if (!view) return false;
    view->GetDocument().StorePart(0);
    return view->GetDocument().ReadPartAsTeX(buffer);
}

bool CDlgView::ConvertEmbeddedContent(unsigned index, ByteBuffer& buffer)
{
    LumenwriteView* view = GetEmbeddedView(index);
    if (!view) return false;
    view->GetDocument().StorePart(0);
    return view->GetDocument().ReadPartText(buffer);
}

bool CDlgView::CommitEmbeddedView(unsigned index)
{
    LumenwriteView* view = GetEmbeddedView(index);
    if (!view) return false;
    view->GetDocument().StorePart(0);
    return true;
}

void CDlgView::SetEmbeddedViewOption(unsigned index, std::uint16_t keys)
{
    index &= 0xFFFF;
    if (index < kMaxSlots) keys_[index] = keys;
}

QWidget* CDlgView::ViewPlaceholder(unsigned index) { return afx::GetDlgItem(this, kFirstViewControl + index); }

LumenwriteView* CDlgView::CreateEmbeddedView(unsigned index, LumenwriteDoc& document)
{
    // A view made again (new content) takes the place of the one before it:
    // the template's placeholder has left the layout by then.
    QWidget* placeholder = slots_[index] && slots_[index]->view ? slots_[index]->view : ViewPlaceholder(index);
    QWidget* parent = placeholder && placeholder->parentWidget() ? placeholder->parentWidget() : this;
    auto* view = new LumenwriteView(document, nullptr);
    view->setParent(parent);
    view->setObjectName(QString::number(kFirstViewControl + index));
    if (placeholder) {
        // The view takes the placeholder's place (in its layout, or at its
        // rectangle) and its place in the tab order.
        view->setMinimumSize(placeholder->minimumSize());
        view->setSizePolicy(placeholder->sizePolicy());
        bool laidOut = false;
        if (QLayout* layout = parent->layout(); layout && layout->indexOf(placeholder) >= 0) {
            delete layout->replaceWidget(placeholder, view);
            laidOut = true;
        } else if (parent->layout()) {
            for (QLayout* inner : parent->findChildren<QLayout*>()) {
                if (inner->indexOf(placeholder) < 0) continue;
                delete inner->replaceWidget(placeholder, view);
                laidOut = true;
                break;
            }
        }
        // Outside a layout (a template's fixed places) a new child's
        // default rectangle is valid but is not the placeholder's.
        if (!laidOut || !view->geometry().isValid() || view->geometry().isEmpty()) view->setGeometry(placeholder->geometry());
        // The placeholder takes no focus, so the view goes after the widget
        // before it in the chain (a tab order set after the placeholder
        // itself is passed over).
        QWidget* before = placeholder->previousInFocusChain();
        while (before && before != this && before != placeholder && !(before->focusPolicy() & Qt::TabFocus))
            before = before->previousInFocusChain();
        // A control's inner edit stands for the control (an editable combo).
        if (before && before->parentWidget() && before->parentWidget()->focusProxy() == before) before = before->parentWidget();
        QWidget::setTabOrder(before && before != this && before != placeholder ? before : placeholder, view);
        placeholder->setObjectName(QString());
        placeholder->hide();
        placeholder->setEnabled(false);
    }
    view->installEventFilter(this);
    view->show();
    view->OnInitialUpdate();
    return view;
}

void CDlgView::BuildControls()
{
    CLWZCustomDlg::BuildControls();
    // The template's push buttons do nothing by themselves: OK and Cancel
    // (or Close) end the dialog as its own OK and Cancel.
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 1))) connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 2)))
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CDlgView::OnInitDialog()
{
    for (int i = 0; i < slotCount_; ++i) {
        EmbeddedViewSlot* slot = slots_[i].get();
        if (!slot) continue;
        LumenwriteDoc* document = Factory() && ownerDocument_ ? Factory()(*ownerDocument_, slot->kind, slot->content) : nullptr;
        if (!document) {
            ShowAlert(AlertWarning, alertid::kNoView);
            return false;
        }
        slot->document = document;
        slot->view = CreateEmbeddedView(static_cast<unsigned>(i), *document);
    }
    return true;
}

bool CDlgView::RunInFrameWith(bool show, bool titleGiven, bool resizable)
{
    resizable_ = resizable;
    return RunInFrame(show, titleGiven);
}

bool CDlgView::RunInFrame(bool show, bool titleGiven)
{
    // A minimised owner window comes back first: the dialog blocks it and
    // edits what it shows. (The commands and requests that open a dialog
    // which changes the document have refused a read-only one before.)
    if (LumenwriteView* owner = Owner(); owner && !owner->PrepareDialogFrame(true)) return false;
    QPointer<CDlgFrameWnd> old = frame_;
    auto* frame = new CDlgFrameWnd;
    frame_ = frame;
    ownerFrame_ = owner_ ? frameblock::HostFrame(owner_) : nullptr;
    frame->SetHosting(true);
    frame->CreateFrame(owner_, titleGiven, resizable_);
    frame->SetDialog(this);
    frameblock::EnableOwnerFrame(ownerFrame_, false);
    bool made = true;
    if (parentWidget() != frame) {
        // The first run makes the window; a kept dialog moves to the new frame.
        made = CreateModeless(frame);
    }
    if (!made) {
        // Nothing stays blocked or disabled for a dialog that never opened.
        frame->SetHosting(false);
        frame->SetDialog(nullptr);
        frameblock::EnableOwnerFrame(ownerFrame_, true);
        frame_ = old;
        ReleaseSlots();
        frame->DestroyWindow();
        setParent(nullptr);
        frame->deleteLater();
        return false;
    }
    frame->setCentralWidget(this);
    QDialog::show();
    if (old) {
        // A kept dialog opens in a new frame each time.
        old->SetDialog(nullptr);
        old->DestroyWindow();
        old->deleteLater();
    }
    if (!titleGiven) frame->setWindowTitle(QString::fromStdString(DialogTexts(TemplateId()).Text(kTitleControl)));
    if (frame->windowTitle().isEmpty()) frame->setWindowTitle(windowTitle());
    FitFrameToDialog();
    frame->NotifyOwnerFrames(true);
    if (show) {
        frame->show();
        frame->raise();
        frame->activateWindow();
        if (auto* view = dynamic_cast<LumenwriteView*>(ActiveView())) {
            view->setFocus();
            if (DocumentHost* host = GetDocumentHost()) host->EditViewActivated(view);
        }
    }
    return true;
}

void CDlgView::FitFrameToDialog()
{
    if (!frame_) return;
    adjustSize();
    const QSize dialog = sizeHint().expandedTo(minimumSizeHint()).expandedTo(size());
    frame_->adjustSize();
    QRect box(QPoint(0, 0), frame_->sizeHint().expandedTo(QSize(dialog.width(), dialog.height() + frame_->StatusBarHeight())));
    QWidget* over = owner_ ? owner_->window() : nullptr;
    const QRect ownerRect = over ? over->frameGeometry() : QRect(QPoint(0, 0), MaximumTrackSize());
    QScreen* screen = QGuiApplication::primaryScreen();
    PlaceRectOverWindow(box, ownerRect, screen ? screen->availableGeometry() : ownerRect);
    frame_->setGeometry(box);
    if (!resizable_) frame_->setFixedSize(box.size());
    frame_->UpdateClientRect();
}

void CDlgView::OnOkCancel() { CloseDialogFrame(!keepOnClose_); }

QDialogButtonBox* CDlgView::MakeOkCancelButtons(const DialogTexts& texts, QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QDialogButtonBox(this);
    ok = buttons->addButton(texts.Text(1).empty() ? QString("OK") : texts.QText(1), QDialogButtonBox::AcceptRole);
    cancel = buttons->addButton(texts.Text(2).empty() ? QString("Cancel") : texts.QText(2), QDialogButtonBox::RejectRole);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    return buttons;
}

void CDlgView::CloseView() { CloseDialogFrame(!keepOnClose_); }

void CDlgView::CloseDialogFrame(bool destroy)
{
    if (closing_) return;
    frameblock::HandBackToOwner(frame_, ownerFrame_, owner_);
    if (!destroy) {
        // Kept for later: hidden whole, its views keep their places.
        HandTypingToOwner();
        if (frame_) frame_->hide();
        return;
    }
    // The views stop taking the typing first: a view hidden with the focus
    // passes it to the next one, which would make itself the target of the
    // requests again, and its document, closing, would then leave none
    // (Properties and every routed request went nowhere after a dialog).
    for (int i = 0; i < slotCount_; ++i)
        if (slots_[i] && slots_[i]->view) slots_[i]->view->removeEventFilter(this);
    closing_ = true;
    // Gone from the list at once: the object itself goes with its frame
    // once the program's loop runs again.
    auto& alive = Alive();
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    ReleaseSlots();
    // Typing goes back to the owner view (or the active document window),
    // once no view of the dialog can take it.
    HandTypingToOwner();
    DestroyFrame();
}

void CDlgView::HandTypingToOwner()
{
    if (DocumentHost* host = GetDocumentHost()) host->EditViewActivated(Owner());
}

void CDlgView::ReleaseSlots()
{
    // The views' documents close now (their views let go of them); the
    // views themselves go with the window.
    for (int i = 0; i < slotCount_; ++i) {
        EmbeddedViewSlot* slot = slots_[i].get();
        if (!slot) continue;
        LumenwriteDoc* document = slot->document;
        slot->document = nullptr;
        if (slot->view) {
            slot->view->removeEventFilter(this);
            slot->view->hide();
        }
        if (document) document->OnCloseDocument();
    }
}

void CDlgView::DestroyFrame()
{
    CDlgFrameWnd* frame = frame_;
    frame_ = nullptr;
    const bool inFrame = frame && parentWidget() == frame;
    if (frame) {
        frame->SetDialog(nullptr);
        frame->DestroyWindow();
        frame->deleteLater();
    }
    // A dialog in its frame goes with it.
    if (!inFrame) deleteLater();
}

void CDlgView::OnViewChanged(QWidget* view)
{
    for (int i = 0; i < slotCount_; ++i) {
        if (!slots_[i] || slots_[i]->view != view) continue;
        QPointer<CDlgView> self(this);
        const unsigned slot = static_cast<unsigned>(i);
        QTimer::singleShot(0, this, [self, slot] {
            if (self && !self->closing_) self->OnEmbeddedChange(slot);
        });
        return;
    }
}

bool CDlgView::eventFilter(QObject* watched, QEvent* event)
{
    int index = -1;
    for (int i = 0; i < slotCount_; ++i)
        if (slots_[i] && slots_[i]->view == watched) index = i;
    if (index < 0) return CLWZCustomDlg::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn)
        if (DocumentHost* host = GetDocumentHost()) host->EditViewActivated(slots_[index]->view);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const std::uint16_t keys = keys_[index];
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(keys & kViewTab)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(keys & kViewEnter)) {
            for (QPushButton* button : findChildren<QPushButton*>())
                if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                    button->click();
                    return true;
                }
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape && !(keys & kViewEscape)) {
            reject();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod || event->type() == QEvent::MouseButtonRelease) {
        // Tell the dialog once the view has handled the event.
        QPointer<CDlgView> self(this);
        const unsigned slot = static_cast<unsigned>(index);
        QTimer::singleShot(0, this, [self, slot] {
            if (self && !self->closing_) self->OnEmbeddedChange(slot);
        });
    }
    return CLWZCustomDlg::eventFilter(watched, event);
}

void CDlgView::SaveFramePosition(int section)
{
    DocumentHost* host = GetDocumentHost();
    IniDbase* settings = host ? host->Settings() : nullptr;
    QWidget* main = owner_ ? owner_->window() : nullptr;
    if (!settings || !frame_ || !main) return;
    const QSize track = MaximumTrackSize();
    const QRect m = main->frameGeometry();
    const QRect f = frame_->frameGeometry();
    const auto scale = [](int offset, int extent) { return (offset * 10000 + (extent > 1 ? 1 : 0)) / extent; };
    settings->WriteInt(section, kKeyLeft, scale(f.left() - m.left(), track.width()), RegistryStore::kHiveUser);
    settings->WriteInt(section, kKeyTop, scale(f.top() - m.top(), track.height()), RegistryStore::kHiveUser);
}

void CDlgView::RestoreFramePosition(int section)
{
    DocumentHost* host = GetDocumentHost();
    IniDbase* settings = host ? host->Settings() : nullptr;
    QWidget* main = owner_ ? owner_->window() : nullptr;
    // Only a position the user left is taken: a key never written reads
    // as its default (0, the main window's corner), and the dialog keeps
    // the place over the main window it was given.
    const auto stored = [settings](int section, int key, int& out) {
        TextString text;
        if (!settings->ReadValue(IniKey(section, key), text, RegistryStore::kHiveUserThenMachine) || text.IsEmpty()) return false;
        out = TextToInt(text.c_str());
        return true;
    };
    int left = 0, top = 0;
    if (frame_ && settings && main && stored(section, kKeyLeft, left) && stored(section, kKeyTop, top)) {
        const QSize track = MaximumTrackSize();
        const QRect m = main->frameGeometry();
        int x = m.left() + (left * track.width() + 5000) / 10000;
        int y = m.top() + (top * track.height() + 5000) / 10000;
        const QSize size = frame_->frameGeometry().size();
        if (x + size.width() > track.width()) x = track.width() - size.width();
        if (y + size.height() > track.height()) y = track.height() - size.height();
        frame_->move(std::max(0, x), std::max(0, y));
    }
    if (frame_) frame_->show();
}

void CDlgView::TitleFrameWithPart(unsigned templateId, int part)
{
    constexpr std::size_t kRead = 200, kLimit = 60;
    std::string title = DialogTexts(templateId).Text(kTitleControl).substr(0, kRead);
    std::size_t start = 0;
    for (int i = 0; i < part; ++i) {
        const std::size_t bar = title.find('|', start);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    const std::size_t end = title.find('|', start);
    title = title.substr(start, end == std::string::npos ? std::string::npos : end - start).substr(0, kLimit);
    if (Frame() && !title.empty()) Frame()->setWindowTitle(QString::fromStdString(title));
}

bool CDlgView::SetEmbeddedMarkup(unsigned index, const std::string& markup)
{
    // The markup goes into a paragraph like the one the view's empty
    // document starts with.
    ByteBuffer empty;
    std::string header;
    if (!ReadEmbeddedContent(index, empty)) return false;
    CAutoSubstDlg::ReplacementOf(std::string(empty.GetData() ? empty.GetData() : "", empty.GetLength()), &header);
    const std::string paragraph = CAutoSubstDlg::ParagraphsOf(header, markup);
    return SetEmbeddedContent(index, paragraph.data(), static_cast<std::uint32_t>(paragraph.size()));
}

std::string CDlgView::EmbeddedMarkup(unsigned index)
{
    ByteBuffer stored;
    if (!ReadEmbeddedContent(index, stored)) return std::string();
    return CAutoSubstDlg::ReplacementOf(std::string(stored.GetData() ? stored.GetData() : "", stored.GetLength()), nullptr);
}

std::unique_ptr<Element> CDlgView::EmbeddedNodeList(unsigned index, bool emptyList)
{
    // What an editing view answers with its part's context.
    LumenwriteView* view = GetEmbeddedView(index);
    if (!view) return nullptr;
    const std::string markup = EmbeddedMarkup(index);
    EngineRequest part(req::ReqGetPart, view->GetDocument().CommandTarget());
    void* found = nullptr;
    if (!view->ExecuteRequest(part) || !part.GetPointer(0, found) || !found) return nullptr;
    auto* context = static_cast<DocumentContext*>(found);
    std::unique_ptr<Element> list = objtext::ParseMarkup(TextString(markup.c_str()), context, 1, nullptr);
    if (!list && emptyList) list = MakeListOfKind(kKindList, 1, context, nullptr);
    return list;
}

void AddDocumentNames(QComboBox& combo, LumenwriteDoc& document, std::uint32_t kind)
{
    ByteBuffer list;
    const int count = document.ListTargets(list, kind);
    // Name and kind, each ending in a zero.
    const char* at = list.GetData();
    const char* end = at ? at + list.GetLength() : nullptr;
    const QString typed = combo.currentText();
    for (int i = 0; at && at < end && i < count; ++i) {
        const std::string name(at);
        at += name.size() + 1;
        if (at < end) at += std::strlen(at) + 1;
        if (!name.empty() && combo.findText(QString::fromStdString(name), Qt::MatchExactly) < 0)
            combo.addItem(QString::fromStdString(name));
    }
    combo.setEditText(typed);
}

std::string SelectionMarkup(LumenwriteView& view)
{
    // The view answers request ReqGetSelectedObject with a copy of its selection.
    EngineRequest selected(req::ReqGetSelectedObject, view.GetDocument().CommandTarget());
    void* content = nullptr;
    // Its answer is the copy (none without a selection), whatever the
    // request returns.
    view.ExecuteRequest(selected);
    if (!selected.GetPointer(0, content) || !content) return {};
    return objtext::ListText(static_cast<Element*>(content)).c_str();
}

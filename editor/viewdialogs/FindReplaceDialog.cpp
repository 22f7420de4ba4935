/*
 * Takes what is typed in the dialogs' embedded views, passes it as paragraph pointers in one
 * long-lived find request to the owner view, and reads the outcome back from record_, whose
 * address travels in that request. Search is the centre: it runs the request, asks whether to go
 * on at an edge or limit, and ends in AfterFound, in Finish or in a confirmation. A confirmation
 * suspends a replace all; its answer returns through ConfirmationAnswered, which takes one Step or
 * none and calls Search again. Executing a request or showing an alert can destroy the dialog, so
 * guarded pointers are tested before members are used again.
 */
#include "FindReplaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppAlerts.h"
#include "AutoSubstDialog.h"
#include "DialogHelpers.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "Element.h"
#include "text/ObjectText.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "DialogIds.h"
#include "RequestCodes.h"

namespace {
// One string for the whole process, shared by both dialogs: SaveTexts writes it when a dialog that
// has searched closes, and OpenFindDialog fills the next pattern view from it.
std::string& StoredPattern()
{
    static std::string text;
    return text;
}

std::string& StoredReplacement()
{
    static std::string text;
    return text;
}

// The paragraph of an editing view's content: what a find request takes
// as its pattern or replacement.
void* ParagraphOf(LumenwriteView* view)
{
    // A missing view and a refused request both give null. ConfirmationAnswered turns a null
    // replacement into status 0, which ends the replace all.
    if (!view) return nullptr;
    view->GetDocument().StorePart(0);
    EngineRequest request(req::ReqGetPart, view->GetDocument().CommandTarget());
    if (!view->ExecuteRequest(request)) return nullptr;
    void* paragraph = nullptr;
    request.GetPointer(0, paragraph);
    return paragraph;
}

bool RunOn(LumenwriteView* view, std::int32_t code, std::int32_t value, bool withValue)
{
    if (!view) return false;
    EngineRequest request(code, view->GetDocument().CommandTarget());
    if (withValue) request.SetInteger(0, value);
    return view->ExecuteRequest(request);
}

}  // namespace

CFindDlg::CFindDlg(LumenwriteView* ownerView, IniDbase* settings) : CFindDlg(dialogid::kFindDlg, ownerView, 1, kSection, settings) {}

// The slot count doubles as the kind of dialog: 1 is Find, 2 adds the replacement view, and code
// here tests SlotCount() == 2 to tell them apart. The section is also the base from which the
// option keys are numbered.
CFindDlg::CFindDlg(unsigned templateId, LumenwriteView* ownerView, int slots, int section, IniDbase* settings)
    : CDlgView(templateId, ownerView, slots), section_(section), settings_(settings), templateId_(templateId)
{}

CFindDlg::~CFindDlg()
{
    // Positions kept for the executor live in the owner document's list:
    // once the document is gone they are left alone.
    if (!Owner()) {
        (void)record_.savedCaret.release();
        (void)record_.savedOtherEnd.release();
    }
}

void CFindDlg::DropSavedPositions()
{
    record_.savedCaret.reset();
    record_.savedOtherEnd.reset();
}

const std::string& CFindDlg::LastPattern() { return StoredPattern(); }
const std::string& CFindDlg::LastReplacement() { return StoredReplacement(); }

// Relies on the three option ids being consecutive: 6105 - 6104 gives options_[1]. An id outside
// 6104 to 6106 gives null, as does any id before BuildControls has run.
QCheckBox* CFindDlg::Option(unsigned id) const { return id >= kWholeWords && id <= kBackward ? options_[id - kWholeWords] : nullptr; }

void CFindDlg::BuildControls()
{
    const DialogTexts texts(templateId_);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    grid_ = new QGridLayout(this);
    const bool replacing = SlotCount() == 2;
    const unsigned labels[2] = {kPatternLabel, CReplaceDlg::kReplacementLabel};
    int row = 0;
    for (int i = 0; i < SlotCount(); ++i) {
        auto* label = new QLabel(texts.QText(labels[i]), this);
        label->setObjectName(QString::number(labels[i]));
        grid_->addWidget(label, row++, 0);
        // The editing view takes this placeholder's place.
        placeholders_[i] = new QWidget(this);
        placeholders_[i]->setObjectName(QString::number(kFirstViewControl + static_cast<unsigned>(i)));
        placeholders_[i]->setMinimumSize(300, 56);
        placeholders_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid_->addWidget(placeholders_[i], row++, 0);
    }
    for (unsigned id = kWholeWords; id <= kBackward; ++id) {
        auto* box = new QCheckBox(texts.QText(id), this);
        box->setObjectName(QString::number(id));
        options_[id - kWholeWords] = box;
        grid_->addWidget(box, row++, 0);
        // Listens to clicked rather than toggled: setChecked does not emit clicked, so loading the
        // stored options in OnInitDialog neither moves the focus nor marks the search as changed.
        connect(box, &QCheckBox::clicked, this, [this] {
            changed_ = true;
            UpdateButtons();
            if (find_->isEnabled()) {
                find_->setDefault(true);
                find_->setFocus();
            }
        });
    }
    buttons_ = new QVBoxLayout;
    const auto button = [&](unsigned id) {
        auto* made = new QPushButton(texts.QText(id), this);
        made->setObjectName(QString::number(id));
        // Without this, a button in a dialog could become the default just by taking focus; here
        // the default is moved explicitly as the search advances.
        made->setAutoDefault(false);
        buttons_->addWidget(made);
        return made;
    };
    find_ = button(kFind);
    connect(find_, &QPushButton::clicked, this, [this] { Search(1); });
    if (replacing) {
        replace_ = button(CReplaceDlg::kReplace);
        connect(replace_, &QPushButton::clicked, this, [this] { Search(2); });
        replaceAll_ = button(CReplaceDlg::kReplaceAll);
        connect(replaceAll_, &QPushButton::clicked, this, [this] { Search(3); });
    }
    close_ = button(2);
    connect(close_, &QPushButton::clicked, this, [this] { OnCancel(); });
    buttons_->addStretch(1);
    // By now row counts the rows used, so the button column spans the full height: 5 for Find
    // (label, view, three boxes), 7 for Replace (two labels, two views, three boxes).
    grid_->addLayout(buttons_, 0, 1, row, 1);
}

QWidget* CFindDlg::ViewPlaceholder(unsigned index) { return index < 2 ? placeholders_[index] : nullptr; }

bool CFindDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    LumenwriteView* owner = Owner();
    if (!owner) return false;
    const unsigned labels[2] = {kPatternLabel, CReplaceDlg::kReplacementLabel};
    for (int i = 0; i < SlotCount(); ++i) {
        if (auto* label = findChild<QLabel*>(QString::number(labels[i]))) label->setBuddy(GetEmbeddedView(static_cast<unsigned>(i)));
    }
    request_ = std::make_unique<EngineRequest>(req::ReqFindReplace, owner->GetDocument().CommandTarget());
    // Slot 2 keeps pointing at record_ for the life of the request, so it is set once and results
    // are read straight from the member. request_ is declared after record_ and is therefore
    // destroyed before it.
    request_->SetPointer(2, static_cast<FindRecord*>(&record_));
    // Each option has its own key, the section number plus 1 to 3: Find reads 1101 to 1103 and
    // Replace 1110 to 1112, so the two dialogs remember their options separately. A value that
    // cannot be read counts as off.
    for (unsigned id = kWholeWords; id <= kBackward; ++id) {
        int on = 0;
        if (!settings_ ||
            !settings_->GetInt(section_, section_ + static_cast<int>(id - kWholeWords) + 1, on, RegistryStore::kHiveUserThenMachine))
            on = 0;
        Option(id)->setChecked(on != 0);
    }
    // A selection is searched in itself, forward.
    if (owner->HasSelection()) {
        // While scoped_ is set, a replace all starts from the selection instead of the document's
        // start, and reaching the limit leads to a question instead of ending the search.
        scoped_ = true;
        Option(kBackward)->setChecked(false);
        Option(kBackward)->setEnabled(false);
    }
    lastOptions_ = OptionBits();
    UpdateButtons();
    return true;
}

bool CFindDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    const std::string caption = DialogTexts(templateId_).Caption();
    if (Frame() && !caption.empty()) Frame()->setWindowTitle(QString::fromStdString(caption));
    RestoreFramePosition(section_);
    if (LumenwriteView* pattern = GetEmbeddedView(0)) pattern->setFocus();
    return true;
}

void CFindDlg::SelectPattern() { RunOn(GetEmbeddedView(0), req::ReqSelectAll, 0, false); }

// Content that cannot be read counts as empty, and so does text made only of blanks, tabs and line
// ends. Search makes the same test, so such a pattern never reaches the executor.
bool CFindDlg::PatternEmpty()
{
    ByteBuffer content;
    if (!ReadEmbeddedContent(0, content)) return true;
    const std::string text = CAutoSubstDlg::ReplacementOf(std::string(content.GetData() ? content.GetData() : "", content.GetLength()),
                                                          nullptr);
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

void CFindDlg::OnEmbeddedChange(unsigned index)
{
    // Only the pattern matters here. An edited replacement does not restart the sequence, because
    // Search fetches its paragraph anew on each pass. Until BuildControls has made the Find
    // button, notices are ignored.
    if (index != 0 || !find_) return;
    changed_ = true;
    UpdateButtons();
    if (find_->isEnabled()) find_->setDefault(true);
}

std::uint16_t CFindDlg::OptionBits() const
{
    std::uint16_t bits = 0;
    if (options_[0] && options_[0]->isChecked()) bits |= FindReplaceRecord::kWholeWords;
    if (options_[1] && options_[1]->isChecked()) bits |= FindReplaceRecord::kExactCase;
    // This bit serves only inside the dialog: Search masks it out of record_.options and sets
    // record_.direction instead. Carrying it here lets a change of direction show up in the
    // comparison with lastOptions_.
    if (options_[2] && options_[2]->isChecked()) bits |= 0x100;
    return bits;
}

void CFindDlg::UpdateButtons()
{
    if (find_) find_->setEnabled(!PatternEmpty());
}

void* CFindDlg::EmbeddedParagraph(unsigned index) { return ParagraphOf(GetEmbeddedView(index)); }

void CFindDlg::EndSequence()
{
    // The closing request (mode 0) runs first, while record_ still holds its saved positions; only
    // then are they dropped and the counters cleared. scoped_ and askEach_ keep their values.
    if (request_ && record_.started) {
        record_.mode = 0;
        request_->SetCode(req::ReqFindReplace);
        if (LumenwriteView* owner = Owner()) owner->ExecuteRequest(*request_);
    }
    DropSavedPositions();
    record_.started = 0;
    record_.status = 0;
    record_.replaced = 0;
    found_ = 0;
    replaced_ = 0;
    wrapped_ = false;
    foundShown_ = false;
}

bool CFindDlg::Ask(unsigned id, bool defaultNo)
{
    // Any answer other than yes counts as no, so the search stops unless the user clearly agrees.
    return ShowAlert(defaultNo ? AlertAskYesNoDefNo : AlertAskYesNo, id) == AlertAnswer::kYes;
}

void CFindDlg::Tell(unsigned id, int first, int second) { ShowAlert(AlertInfo, id, first, second); }

void CFindDlg::Search(std::int32_t mode)
{
    LumenwriteView* owner = Owner();
    if (!owner || !request_ || PatternEmpty()) return;
    // The views' typing is finished first (as a click on the button does):
    // their documents share the owner's file, and typing finished later
    // would take the place of the replacement's undo record.
    QPushButton* pressed = mode == 1 ? find_ : mode == 2 ? replace_ : replaceAll_;
    if (pressed && !pressed->hasFocus()) pressed->setFocus();
    for (int i = 0; i < SlotCount(); ++i) CommitEmbeddedView(static_cast<unsigned>(i));
    searched_ = true;
    if (mode >= 2) replaceAsked_ = true;
    const std::uint16_t bits = OptionBits();
    const bool continuing = continuing_ && mode == 3;
    // The flag is good for one call: cleared here, it cannot make a later press of Replace All
    // continue an old sequence. A replace all that does not continue also asks about each
    // occurrence again, so an earlier answer of All lasts for one run only.
    continuing_ = false;
    if (mode == 3 && !continuing) askEach_ = true;
    if (continuing) {
        // The sequence goes on where the confirmation left it.
    } else if (bits != lastOptions_ || changed_) {
        EndSequence();
        lastOptions_ = bits;
        changed_ = false;
        // Counting starts anew, so only this call decides the wording of the report: after a
        // Replace, a changed pattern and a Find, the end message speaks of occurrences found, not
        // replaced.
        replaceAsked_ = mode >= 2;
    }
    // Replace all outside a selection takes the whole document from its
    // start in one step (one change for Undo).
    if (mode == 3 && !scoped_ && !continuing) {
        // The old sequence must end before the caret is moved, since ending it places the caret
        // too; in the other order the replace all might not begin at the document's start.
        EndSequence();
        replaceAsked_ = true;
        RunOn(owner, req::ReqDocumentEdge, 1, true);
    }
    const bool backward = (bits & 0x100) != 0;
    record_.options = static_cast<std::uint16_t>(bits & (FindReplaceRecord::kExactCase | FindReplaceRecord::kWholeWords));
    record_.direction = backward ? FindReplaceRecord::kBackward : 0;
    // Slot 3 says how the executor goes on: 0 for an ordinary step, 1 after the user agreed to
    // wrap round, 2 after agreeing to leave the selection. It is set back to 0 after each run so
    // that a consent serves only once.
    request_->SetInteger(3, 0);

    QPointer<CFindDlg> self(this);
    const bool replacing = SlotCount() == 2;
    // record_.replaced keeps growing through a running sequence, so the starting value is kept and
    // only this call's share is added to found_ below.
    const int replacedBefore = record_.started ? record_.replaced : 0;
    std::int32_t status = 0;
    for (;;) {
        // The texts are read again each time: the views may have changed
        // while a question was open.
        request_->SetPointer(0, EmbeddedParagraph(0));
        if (replacing) request_->SetPointer(1, EmbeddedParagraph(1));
        record_.mode = mode;
        // The executor is told to stop for confirmation only in a replace all of the Replace
        // dialog, and only until the user has answered All.
        record_.state.confirm = mode == 3 && replacing && askEach_ ? 1 : 0;
        // Emptied before each run, so that a request found here afterwards was left by this run.
        record_.state.pending.reset();
        // A replace all resumed after a confirmation joins the undo step of the part already done.
        record_.joinUndo = continuing ? 1 : 0;
        find_->setEnabled(false);
        if (replace_) replace_->setEnabled(false);
        if (replaceAll_) replaceAll_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A request that changed the document comes back as a change
        // notice (ReqDocumentChanged): it is a find request again each time.
        request_->SetCode(req::ReqFindReplace);
        owner->ExecuteRequest(*request_);
        // Override cursors stack, so each set needs its restore. It comes before the test of self
        // so that the wait cursor goes away even when the dialog has been destroyed.
        QApplication::restoreOverrideCursor();
        if (!self) return;
        find_->setEnabled(true);
        request_->SetInteger(3, 0);
        QApplication::processEvents();
        // Handling the queued events can close this dialog or its owner view, so both are tested
        // again before record_ is read.
        if (!self || !Owner()) return;
        status = record_.status;
        if ((status == 1 || status == 2) && mode != 3) {
            ++found_;
            break;
        }
        // A replace all has stopped at an occurrence that needs an answer; the confirmation is
        // opened after the loop.
        if (status == 5) break;
        if (status == FindReplaceRecord::kStatusAtLimit) {
            // The question comes once: after a yes scoped_ is false, so the next time the limit is
            // reached the loop ends here. In the Replace dialog No is the default answer.
            if (!scoped_) break;
            if (!Ask(kAskLeaveSelection, replacing)) break;
            // The rest of the document, up to where the search began.
            scoped_ = false;
            record_.restart = 1;
            request_->SetInteger(3, 2);
            continue;
        }
        // The edge of the document: a replace all that began there covered
        // all of it.
        if (record_.mode == 4 || wrapped_) break;
        // Wrapping is offered once per sequence, since only EndSequence clears wrapped_.
        // record_.mode was set to 1, 2 or 3 before the run, so the 4 tested above can only have
        // been written while the request ran.
        if (!Ask(backward ? kAskWrapBackward : kAskWrapForward, false)) break;
        wrapped_ = true;
        request_->SetInteger(3, 1);
    }
    // If record_.replaced went from 1 to 4 in this call, found_ grows by 3; the first was already
    // counted when its confirmation was answered. replaced_ simply takes the running total.
    if (mode == 3) found_ += record_.replaced - replacedBefore;
    replaced_ = record_.replaced;
    if ((status == 1 || status == 2) && mode != 3) {
        RunOn(owner, req::ReqShowRange, 1, true);
        AfterFound();
        return;
    }
    // With the question open the counts are not told yet; ConfirmationAnswered goes on from there.
    // If no confirmation can be opened, the search finishes like any other.
    if (status == 5 && AskConfirmation()) return;
    Finish();
}

void CFindDlg::Finish()
{
    QPointer<CFindDlg> self(this);
    record_.state.pending.reset();
    ReportEnd();
    if (!self) return;
    // These buttons stay disabled until the pattern is edited or an option clicked, which runs
    // UpdateButtons. The test above is needed because the alert lets events through.
    find_->setEnabled(false);
    if (replace_) replace_->setEnabled(false);
    if (replaceAll_) replaceAll_->setEnabled(false);
    close_->setDefault(true);
    close_->setFocus();
    // The next search starts a new count.
    changed_ = true;
}

void CFindDlg::AfterFound()
{
    foundShown_ = true;
    find_->setDefault(true);
    find_->setFocus();
}

void CFindDlg::ReportEnd()
{
    if (found_ == 0) {
        Tell(kNotFound);
    } else if (found_ == 1) {
        Tell(kFoundOne);
    } else {
        Tell(kFoundMany, found_);
    }
}

void CFindDlg::SaveTexts()
{
    ByteBuffer content;
    // If the view cannot be read, the text stored earlier stays.
    if (ReadEmbeddedContent(0, content)) StoredPattern().assign(content.GetData() ? content.GetData() : "", content.GetLength());
}

void CFindDlg::SaveState()
{
    if (IsClosing()) return;
    if (auto* replace = dynamic_cast<CReplaceDlg*>(this); replace && replace->Confirmation())
        replace->Confirmation()->CloseDialogFrame(true);
    // The executor's sequence is ended even if nothing is to be saved. Clearing started keeps a
    // second call from ending it twice.
    if (request_ && record_.started) {
        record_.mode = 0;
        request_->SetCode(req::ReqFindReplace);
        if (LumenwriteView* owner = Owner()) owner->ExecuteRequest(*request_);
        record_.started = 0;
    }
    DropSavedPositions();
    // Closing without having searched leaves the stored options, frame position and last texts as
    // they were.
    if (!searched_) return;
    if (settings_) {
        for (unsigned id = kWholeWords; id <= kBackward; ++id)
            settings_->WriteInt(section_, section_ + static_cast<int>(id - kWholeWords) + 1, Option(id)->isChecked() ? 1 : 0,
                                RegistryStore::kHiveUser);
    }
    SaveFramePosition(section_);
    SaveTexts();
}

void CFindDlg::OnCancel()
{
    SaveState();
    OnOkCancel();
}

void CFindDlg::CloseView()
{
    SaveState();
    CDlgView::CloseView();
}

CReplaceDlg::CReplaceDlg(LumenwriteView* ownerView, IniDbase* settings) : CFindDlg(dialogid::kReplaceDlg, ownerView, 2, kSection, settings)
{}

// Needs the buttons to exist, so it must not run before BuildControls. Clicking an option sets
// changed_ first, which disables Replace until a new search has found something under the new
// options.
void CReplaceDlg::UpdateButtons()
{
    const bool empty = PatternEmpty();
    find_->setEnabled(!empty);
    if (replaceAll_) replaceAll_->setEnabled(!empty && !Option(kBackward)->isChecked());
    // Replace takes what the last step found.
    if (replace_) replace_->setEnabled(!empty && foundShown_ && !changed_);
}

// Makes Replace the default, so that Enter replaces the occurrence shown. Search disabled both
// replace buttons before its run, so they are enabled again here.
void CReplaceDlg::AfterFound()
{
    foundShown_ = true;
    replace_->setEnabled(true);
    replaceAll_->setEnabled(!Option(kBackward)->isChecked());
    replace_->setDefault(true);
    replace_->setFocus();
}

void CReplaceDlg::ReportEnd()
{
    if (found_ == 0) {
        Tell(kNotFound);
    } else if (replaceAsked_) {
        if (found_ == 1 && replaced_ == 1) {
            Tell(kReplacedOnly);
        } else if (replaced_ == 1) {
            Tell(kReplacedOneOf, found_);
        } else {
            // Also covers no replacement at all: 5 found and 3 replaced tells 5 and 3, 5 found and
            // none replaced tells 5 and 0, while 5 found and 1 replaced takes the branch above.
            Tell(kReplacedCounts, found_, replaced_);
        }
    } else if (found_ == 1) {
        Tell(kFoundOne);
    } else {
        Tell(kFoundMany, found_);
    }
}

void CReplaceDlg::SaveTexts()
{
    CFindDlg::SaveTexts();
    ByteBuffer content;
    if (ReadEmbeddedContent(1, content)) StoredReplacement().assign(content.GetData() ? content.GetData() : "", content.GetLength());
}

// The views are defined before the frame runs and filled after it; the pattern is selected last,
// so that typing replaces the remembered text. If the frame cannot run, the dialog is deleted
// here.
bool OpenFindDialog(LumenwriteView& view, bool replace, IniDbase* settings)
{
    if (replace && view.GetDocument().IsReadOnly()) return false;
    CFindDlg* dialog = replace ? new CReplaceDlg(&view, settings) : new CFindDlg(&view, settings);
    dialog->DefineEmbeddedView(0, replace ? CReplaceDlg::kViewKind : CFindDlg::kViewKind, nullptr, false);
    if (replace) dialog->DefineEmbeddedView(1, CReplaceDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    const std::string& pattern = CFindDlg::LastPattern();
    if (!pattern.empty()) dialog->SetEmbeddedContent(0, pattern.data(), static_cast<std::uint32_t>(pattern.size()));
    const std::string& replacement = CFindDlg::LastReplacement();
    if (replace && !replacement.empty()) dialog->SetEmbeddedContent(1, replacement.data(), static_cast<std::uint32_t>(replacement.size()));
    dialog->SelectPattern();
    return true;
}

// ---- The confirmation of one replacement ------------------------------------

CReplaceConfirmDlg* CReplaceDlg::Confirmation() const
{
    // A confirmation that is already closing counts as none, and the guarded pointer turns null
    // once the dialog is deleted.
    return confirmation_ && !confirmation_->IsClosing() ? confirmation_.data() : nullptr;
}

bool CReplaceDlg::AskConfirmation()
{
    // Ownership moves from the record to the confirmation, which reads the found content and the
    // replacement from it. A request of another kind is discarded and the search finishes.
    std::unique_ptr<EngineRequest> request = std::move(record_.state.pending);
    if (!request || request->Code() != req::ReqConfirmReplace) return false;
    auto* dialog = new CReplaceConfirmDlg(Owner(), this, std::move(request));
    dialog->DefineEmbeddedView(0, CReplaceConfirmDlg::kViewKind, nullptr, false);
    dialog->DefineEmbeddedView(1, CReplaceConfirmDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    confirmation_ = dialog;
    // Nothing here runs while the question is open.
    setEnabled(false);
    RunOn(Owner(), req::ReqShowRange, 1, true);
    return true;
}

// Unlike Search, this makes a single run without questions: an edge or limit is simply returned,
// and the caller then finishes. The replacement is passed in because it comes from the
// confirmation's view and holds for this occurrence only. joinUndo puts the step in the same undo
// as the replace all.
std::int32_t CReplaceDlg::Step(std::int32_t mode, void* replacement)
{
    LumenwriteView* owner = Owner();
    if (!owner || !request_) return 0;
    request_->SetPointer(0, EmbeddedParagraph(0));
    request_->SetPointer(1, replacement);
    request_->SetInteger(3, 0);
    record_.mode = mode;
    record_.state.confirm = 0;
    record_.state.pending.reset();
    record_.joinUndo = 1;
    request_->SetCode(req::ReqFindReplace);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    owner->ExecuteRequest(*request_);
    QApplication::restoreOverrideCursor();
    record_.joinUndo = 0;
    replaced_ = record_.replaced;
    return record_.status;
}

void CReplaceDlg::ConfirmationAnswered(CReplaceConfirmDlg& confirmation, int answer)
{
    QPointer<CReplaceDlg> self(this);
    setEnabled(true);
    // The occurrence asked about was found, whatever the answer.
    ++found_;
    // Answering All takes no step, so this value stands and leads to Search below with the current
    // occurrence still selected. Since that run will count the occurrence as replaced, the count
    // made above is taken back.
    std::int32_t status = 1;
    if (answer == CReplaceConfirmDlg::kAnswerReplace) {
        // Replaced with what the confirmation shows, then on to the next.
        void* replacement = confirmation.ReplacementParagraph();
        status = replacement ? Step(2, replacement) : 0;
    } else if (answer == CReplaceConfirmDlg::kAnswerSkip) {
        status = Step(1, nullptr);
    } else if (answer == CReplaceConfirmDlg::kAnswerAll) {
        // This one is replaced by the replace all itself.
        --found_;
        askEach_ = false;
    }
    // Closed only after the step, because the replacement paragraph belongs to one of the
    // confirmation's own views.
    confirmation.CloseDialogFrame(true);
    if (!self) return;
    if (answer == CReplaceConfirmDlg::kAnswerCancel) {
        Finish();
        // Finish shows an alert, during which this dialog may go away, hence the second test.
        if (self) OnCancel();
        return;
    }
    if (status == 1 || status == 2) {
        // The next occurrence is selected: the replace all takes it first.
        continuing_ = true;
        // Without continuing_, this call would end the sequence, clear the counts and, outside a
        // selection, start again from the document's start.
        Search(3);
        return;
    }
    Finish();
}

CReplaceConfirmDlg::CReplaceConfirmDlg(LumenwriteView* ownerView, CReplaceDlg* replaceDialog, std::unique_ptr<EngineRequest> request)
    : CDlgView(dialogid::kReplaceConfirmDlg, ownerView, 2), replaceDialog_(replaceDialog), request_(std::move(request))
{}

QPushButton* CReplaceConfirmDlg::Button(int answer) const
{
    // Answers run from 1 to 4 and index the array directly, so element 0 of the five stays null.
    return answer >= kAnswerCancel && answer <= kAnswerSkip ? buttons_[answer] : nullptr;
}

void CReplaceConfirmDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kReplaceConfirmDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* grid = new QGridLayout(this);
    const unsigned labels[2] = {kFoundLabel, kReplacementLabel};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(texts.QText(labels[i]), this);
        label->setObjectName(QString::number(labels[i]));
        // Labels take the even rows and views the odd ones: rows 0 and 1 for what was found, 2 and
        // 3 for the replacement, which is why the button column spans 4.
        grid->addWidget(label, 2 * i, 0);
        placeholders_[i] = new QWidget(this);
        placeholders_[i]->setObjectName(QString::number(kFirstViewControl + static_cast<unsigned>(i)));
        placeholders_[i]->setMinimumSize(300, 56);
        placeholders_[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(placeholders_[i], 2 * i + 1, 0);
    }
    auto* column = new QVBoxLayout;
    const std::pair<int, unsigned> order[] = {{kAnswerReplace, 1}, {kAnswerAll, kReplaceAll}, {kAnswerSkip, kSkip}, {kAnswerCancel, 2}};
    for (const auto& [answer, id] : order) {
        auto* button = new QPushButton(texts.QText(id), this);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        column->addWidget(button);
        buttons_[answer] = button;
        // A plain copy for the lambda: a structured binding cannot be captured directly before
        // C++20, and the value must outlive the loop.
        const int given = answer;
        connect(button, &QPushButton::clicked, this, [this, given] { Answer(given); });
    }
    buttons_[kAnswerReplace]->setDefault(true);
    column->addStretch(1);
    grid->addLayout(column, 0, 1, 4, 1);
}

QWidget* CReplaceConfirmDlg::ViewPlaceholder(unsigned index) { return index < 2 ? placeholders_[index] : nullptr; }

bool CReplaceConfirmDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    const unsigned labels[2] = {kFoundLabel, kReplacementLabel};
    for (unsigned i = 0; i < 2; ++i)
        if (auto* label = findChild<QLabel*>(QString::number(labels[i]))) label->setBuddy(GetEmbeddedView(i));
    return true;
}

bool CReplaceConfirmDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    const std::string caption = DialogTexts(dialogid::kReplaceConfirmDlg).Caption();
    if (Frame() && !caption.empty()) Frame()->setWindowTitle(QString::fromStdString(caption));
    // The found content and the replacement as the executor handed them.
    for (unsigned i = 0; i < 2; ++i) {
        void* content = nullptr;
        // A pointer that is missing or null leaves its view as it is, without an error.
        if (request_ && request_->GetPointer(static_cast<int>(i), content) && content)
            SetEmbeddedMarkup(i, objtext::ListText(static_cast<Element*>(content)).c_str());
    }
    MarkEmbeddedViewSaved(1);
    buttons_[kAnswerReplace]->setFocus();
    return true;
}

void* CReplaceConfirmDlg::ReplacementParagraph()
{
    // Finishes typing still in progress, so that the paragraph includes the user's last changes.
    CommitEmbeddedView(1);
    return ParagraphOf(GetEmbeddedView(1));
}

void CReplaceConfirmDlg::Answer(int answer)
{
    if (answered_ || IsClosing()) return;
    // Set before the call: OnOK, OnCancel and CloseView all lead here, and closing the dialog
    // while the answer is being handled must not count as a second answer.
    answered_ = true;
    QPointer<CReplaceConfirmDlg> self(this);
    if (replaceDialog_) replaceDialog_->ConfirmationAnswered(*this, answer);
    // Closes the dialog itself when the replace dialog is gone and nobody else has closed it.
    if (self && !IsClosing()) CloseDialogFrame(true);
}

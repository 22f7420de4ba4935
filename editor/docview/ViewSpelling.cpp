// The spelling check run from the editing view: the checks before it, the
// document's language, the start window, and the view's own walk over the
// document's paragraphs for the pass. A paragraph's words are read from
// its native text the way the TeX walk reads running text (mathematics,
// command names and their key arguments skipped); an accepted change puts
// the paragraph's new text back as one step of the document's undo list.
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DocumentHost.h"
#include "DocumentProperties.h"
#include "EditController.h"
#include "IniSpellSettings.h"
#include "LexiconSpellService.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "ParagraphPart.h"
#include "PositionRunners.h"
#include "RequestCodes.h"
#include "SpellCommand.h"
#include "SpellDialogs.h"
#include "TexSpellExecutor.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"

struct DocumentHost::Spelling {
    IniDbase* database = nullptr;
    std::unique_ptr<IniSpellSettings> settings;
    std::unique_ptr<LexiconSpellService> service;
};

namespace {

// The document's "Language" property.
constexpr int kLanguageSlot = 14;

DocumentHost::Spelling* ProgramSpelling()
{
    DocumentHost* host = GetDocumentHost();
    IniDbase* database = host ? host->Settings() : nullptr;
    if (!database) return nullptr;
    if (!host->spelling || host->spelling->database != database) {
        auto spelling = std::make_shared<DocumentHost::Spelling>();
        spelling->database = database;
        spelling->settings = std::make_unique<IniSpellSettings>(*database);
        spelling->service = std::make_unique<LexiconSpellService>(*spelling->settings);
        host->spelling = std::move(spelling);
    }
    return host->spelling.get();
}

// A paragraph's native text as wide text; false when it does not come
// back unchanged from the wide form (such a paragraph is not checked, so
// that a change can never alter the bytes around the word).
bool WideText(const TextString& native, std::u16string& out)
{
    const QByteArray bytes(native.c_str(), native.GetLength());
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return false;
    out = text.toStdU16String();
    return true;
}

// Offsets in a paragraph's native text against its edit positions. The
// paragraph model writes its native text from the element tree without
// offsets, so the map is made here, for the paragraph of one word. A copy
// of the range from the paragraph's start to a position agrees with the
// paragraph's text up to that position's offset, except inside a group (a
// tagged run): there the copy holds the whole group. Inside a group the
// offset comes from the copy of the range from the group's first position,
// which writes the group's opening, the text up to the position and the
// group's closing.
class NativeOffsets {
public:
    NativeOffsets(const EditPosition& inPart, const std::u16string& text, TextDrawState* state) : wide_(text)
    {
        const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
        native_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        EditPosition at(inPart);
        at.MoveToPartEdge(true);
        context_ = ParagraphPart::ContextOf(at.Part());
        if (!context_) return;
        for (int guard = 0; guard < 1 << 16; ++guard) {
            positions_.push_back(at);
            bool edge = false;
            if (!at.StepForward(state, edge, false, false) || edge) break;
        }
        std::vector<std::size_t> agreeing;
        for (const EditPosition& position : positions_) agreeing.push_back(Agreeing(Copy(positions_.front(), position), 0));
        const std::size_t n = positions_.size();
        const std::size_t none = static_cast<std::size_t>(-1);
        std::size_t entry = none, group = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const bool inside = (i + 1 < n && agreeing[i + 1] == agreeing[i] && !Copy(positions_[i], positions_[i + 1]).empty()) ||
                                (entry != none && agreeing[i] == agreeing[i - 1]);
            if (!inside) {
                entry = none;
                offsets_.push_back(agreeing[i]);
                continue;
            }
            if (entry == none) {
                entry = i;
                group = i > 0 ? offsets_[i - 1] : 0;
            }
            offsets_.push_back(group + Agreeing(Copy(positions_[entry], positions_[i]), group));
        }
    }

    // The wide-text offset of an edit position of the paragraph (0 when
    // it is none of its positions).
    std::size_t OffsetOf(const EditPosition& at) const
    {
        for (std::size_t i = 0; i < positions_.size(); ++i)
            if (positions_[i].Equals(&at)) return WideOffset(offsets_[i]);
        return 0;
    }

    // Edit positions before and after wide text [from, to); false when
    // the paragraph has no positions there.
    bool Place(std::size_t from, std::size_t to, EditPosition& first, EditPosition& last) const
    {
        const std::size_t byteFrom = ByteOffset(from), byteTo = ByteOffset(to);
        std::size_t start = positions_.size();
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            if (offsets_[i] <= byteFrom) start = i;
            if (offsets_[i] >= byteTo && start < i) {
                first = positions_[start];
                last = positions_[i];
                return true;
            }
        }
        return false;
    }

private:
    std::string Copy(const EditPosition& from, const EditPosition& to) const
    {
        ByteBuffer text;
        std::int32_t done = 0;
        const std::uint32_t length = context_->CopyRangeText(static_cast<int>(from.Handle()), static_cast<int>(to.Handle()), done, text, 0);
        if (length == 65535 || !text.GetData()) return {};
        return std::string(text.GetData(), text.GetLength());
    }
    // How many bytes of a copy agree with the paragraph's text from `at`.
    std::size_t Agreeing(const std::string& copy, std::size_t at) const
    {
        if (at > native_.size()) return 0;
        const std::size_t n = std::min(copy.size(), native_.size() - at);
        std::size_t same = 0;
        while (same < n && copy[same] == native_[at + same]) ++same;
        return same;
    }
    std::size_t ByteOffset(std::size_t wide) const
    {
        return static_cast<std::size_t>(QString::fromStdU16String(wide_.substr(0, wide)).toUtf8().size());
    }
    std::size_t WideOffset(std::size_t bytes) const
    {
        return static_cast<std::size_t>(QString::fromUtf8(native_.data(), static_cast<int>(bytes)).size());
    }

    DocumentContext* context_ = nullptr;
    std::string native_;
    std::u16string wide_;
    std::vector<EditPosition> positions_;
    std::vector<std::size_t> offsets_;  // bytes of the native text before each position
};

// The view's side of the pass: the paragraphs in the pass's range, one at
// a time, each walked word by word.
class ViewSpellExecutor : public SpellPassExecutor {
public:
    // Mode 3 checks the whole document, 1 from the caret's paragraph on,
    // 2 the paragraphs of the selection.
    ViewSpellExecutor(LumenwriteView& view, EditController& controller, SpellChecker& checker, int mode)
        : view_(view), controller_(controller), checker_(checker), mode_(mode)
    {}

    void StartPass(SpellWordRecord& record) override
    {
        parts_.clear();
        EditPosition walk(controller_.Caret());
        if (!walk.SeekDocumentEdge(true)) return;
        const PartContext* caretPart = controller_.Caret().Part();
        const PartContext* otherPart = controller_.OtherEnd() ? controller_.OtherEnd()->Part() : nullptr;
        std::size_t caretIndex = 0, otherIndex = 0;
        do {
            if (walk.Part() == caretPart) caretIndex = parts_.size();
            if (walk.Part() == otherPart) otherIndex = parts_.size();
            walk.MoveToPartEdge(true);
            parts_.push_back(walk.WriteLocation());
        } while (walk.MoveToAdjacentPart(true));
        first_ = mode_ == 3 ? 0 : caretIndex;
        end_ = parts_.size();
        if (mode_ == 2 && otherPart) {
            first_ = std::min(caretIndex, otherIndex);
            end_ = std::max(caretIndex, otherIndex) + 1;
        }
        rangeEnd_ = end_;
        wrapped_ = false;
        second_ = false;
        from_ = 0;
        Load(first_);
        // From the caret: the caret's paragraph is checked from the caret on
        // (its words before the caret come last, after a wrap).
        if (mode_ == 1 && walker_) from_ = Offsets().OffsetOf(controller_.Caret());
        record.status = SpellWordRecord::kNone;
    }

    void Step(int action, SpellWordRecord& record) override
    {
        if (action == 2 && !wrapped_) {
            // Go on at the document's start up to where the pass began
            // (the caret's paragraph up to the caret when it began there).
            wrapped_ = true;
            end_ = from_ > 0 ? first_ + 1 : first_;
            Load(0);
            action = 0;
        } else if (action == 3 && !second_) {
            // The second continuation: the paragraphs after the pass's own
            // range, to the document's end (none when the range reached it).
            second_ = true;
            wrapped_ = false;
            from_ = 0;
            end_ = parts_.size();
            Load(rangeEnd_);
            action = 0;
        }
        for (;;) {
            if (walker_) {
                const std::size_t changes = walker_->UndoCount(), length = text_.size();
                walker_->Step(action, record);
                if (walker_->UndoCount() != changes) {
                    PutBack();
                    // A change before the caret moves the caret's offset.
                    if (wrapped_ && current_ == first_) from_ = from_ + text_.size() - length;
                }
                action = 0;
                if (record.status != SpellWordRecord::kNone && current_ == first_ && from_ > 0) {
                    // A word the caret stands in counts as after it.
                    const bool beforeCaret = walker_->ShownOffset() + walker_->ShownLength() <= from_;
                    if (beforeCaret && !wrapped_) continue;
                    if (!beforeCaret && wrapped_) {
                        record.status = SpellWordRecord::kNone;
                        return;
                    }
                }
                if (record.status != SpellWordRecord::kNone) return;
            }
            action = 0;
            if (current_ + 1 >= end_) {
                record.status = SpellWordRecord::kNone;
                return;
            }
            Load(current_ + 1);
        }
    }

    void EndPass(SpellWordRecord& record) override
    {
        walker_.reset();
        record.finalCount = 0;
    }

    // Selects the word in question in the view (true), or drops the
    // selection (false) before the author's answer changes the paragraph.
    void ShowWord(bool show)
    {
        controller_.SetOtherEnd(nullptr);
        if (show && walker_ && walker_->ShownLength() > 0) {
            EditPosition first, last;
            if (Offsets().Place(walker_->ShownOffset(), walker_->ShownOffset() + walker_->ShownLength(), first, last)) {
                controller_.Caret() = first;
                controller_.SetOtherEnd(&last);
                if (EditDisplay* display = controller_.Display()) display->ShowRegion(first, 2);
            }
        }
        view_.Redraw();
    }

private:
    NativeOffsets Offsets()
    {
        EditPosition at(controller_.Caret());
        at.ReadLocation(parts_[current_].c_str());
        EditDisplay* display = controller_.Display();
        return NativeOffsets(at, text_, display ? display->DrawState() : nullptr);
    }

    void Load(std::size_t index)
    {
        current_ = index;
        walker_.reset();
        if (index >= end_ || index >= parts_.size()) return;
        TextString native;
        if (!PartTextAt(controller_.Caret(), parts_[index], native) || !WideText(native, text_)) return;
        walker_ = std::make_unique<TexSpellExecutor>(text_, checker_);
        SpellWordRecord scratch;
        walker_->StartPass(scratch);
    }

    // The changed paragraph back into the document, as one undo step.
    void PutBack()
    {
        const QByteArray bytes = QString::fromStdU16String(text_).toUtf8();
        const TextString text(bytes.constData(), static_cast<int>(bytes.size()));
        EditDisplay* display = controller_.Display();
        EditPosition& caret = controller_.Caret();
        if (!display || !ReplacePartText(caret, parts_[current_], text, parts_[current_], *display)) return;
        view_.NotifyDocumentChanged();
    }

    LumenwriteView& view_;
    EditController& controller_;
    SpellChecker& checker_;
    int mode_;
    std::vector<TextString> parts_;  // location texts of the paragraphs' starts
    std::size_t first_ = 0, end_ = 0, current_ = 0;
    std::size_t rangeEnd_ = 0;  // the end of the pass's own range
    bool wrapped_ = false;
    bool second_ = false;
    std::size_t from_ = 0;  // the caret's offset in its paragraph (from the caret)
    std::u16string text_;
    std::unique_ptr<TexSpellExecutor> walker_;
};

}  // namespace

bool LumenwriteView::SpellCheckEnabled()
{
    DocumentHost* host = GetDocumentHost();
    IniDbase* database = host ? host->Settings() : nullptr;
    if (!database || !controller_ || document_.IsReadOnly()) return false;
    IniSpellSettings settings(*database);
    std::string language;
    return settings.Read(kSpellUserSection, kSpellChoiceKey, 0, language) && std::atoi(language.c_str()) != 0;
}

void LumenwriteView::SpellCheckCommand()
{
    if (!SpellCheckEnabled()) return;
    DocumentHost::Spelling* spelling = ProgramSpelling();
    if (!spelling) return;
    LexiconSpellService& checker = *spelling->service;
    SpellSettings& settings = *spelling->settings;
    SpellCommand command(checker, settings);
    if (!command.CheckLexiconFiles()) return;

    DocumentProperties* properties = document_.GetDocumentProperties();
    std::optional<std::string> property;
    if (properties) {
        TextString text;
        properties->GetSlotString(kLanguageSlot, text);
        property = text.c_str();
    }
    const SpellCommand::DocumentLanguage found = command.FindDocumentLanguage(property);
    if (!found.entry) return;
    std::string name;
    GetSpellLanguageSetting(settings, found.entry, 1, name);
    const auto storeLanguage = [&](const std::string& language) {
        if (!properties || language.empty()) return;
        properties->SetSlot(kLanguageSlot, language.c_str(), static_cast<int>(language.size()), 1, true);
        properties->SetChanged(true);
        document_.SetModifiedFlag(true);
    };
    if (found.save) storeLanguage(name);

    const bool selection = HasSelection();
    // The start window's word list button: the user's words of a language.
    auto userWords = [this, &checker, &settings](int language) {
        CUserWordsDlg words(this, GetAppResourceHandle(), checker, settings, language);
        if (!words.Ready()) return false;
        RunViewModal(words);
        return true;
    };
    CSpellCheckDlg dialog(this, GetAppResourceHandle(), checker, settings, found.entry, command.Options(), name, userWords);
    dialog.runDialog = [](QDialog& window) { return RunViewModal(window); };
    int scope = 2;
    if (!selection) {
        if (DoModalFromView([&] { return RunViewModal(dialog); }) != 1) return;
        if (dialog.DocumentLanguage() != name) storeLanguage(dialog.DocumentLanguage());
        scope = dialog.Scope() == 2 ? 3 : dialog.Scope();
    }

    ViewSpellExecutor executor(*this, *controller_, checker, scope);
    if (!checker.StartPass(dialog.Language(), dialog.Flags(), scope, &executor)) return;
    const bool restricted = document_.GetKind() != 0;
    if (restricted) setEnabled(false);
    checker.RunPass([this, &checker, &executor](SpellWordRecord& record) {
        EngineRequest show(req::ReqShowRange, document_.CommandTarget());
        show.SetInteger(0, 1);
        ExecuteRequest(show);
        executor.ShowWord(true);
        // The word record carries no flag that asks for a confirmation
        // alert only: each word goes to the word window.
        const int answer = SpellCommand::AnswerWord(record, false, [this, &checker](SpellWordRecord& word) {
            CSpellWordDlg window(this, GetAppResourceHandle(), word, &checker);
            // A window that could not be shown (the frame minimised) stops
            // the check: its stand-in answer would change the word.
            bool shown = false;
            const int result = DoModalFromView([&] {
                shown = true;
                return RunViewModal(window);
            });
            return shown ? result : 0;
        });
        executor.ShowWord(false);
        EngineRequest hide(req::ReqShowRange, document_.CommandTarget());
        hide.SetInteger(0, 0);
        ExecuteRequest(hide);
        return answer;
    });
    if (restricted) setEnabled(true);
    checker.Finish();
}

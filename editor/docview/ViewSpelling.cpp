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
#include "PositionRunners.h"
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
// Shows (1) or drops (0) the range of the word in question.
constexpr std::int32_t kShowRange = 65;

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

// The view's side of the pass: the paragraphs in the pass's range, one at
// a time, each walked word by word.
class ViewSpellExecutor : public SpellPassExecutor {
public:
    // Mode 3 checks the whole document, 1 from the caret's paragraph on,
    // 2 the paragraphs of the selection.
    ViewSpellExecutor(LumenwriteView& view, EditController& controller, SpellChecker& checker, int mode)
        : view_(view), controller_(controller), checker_(checker), mode_(mode)
    {
    }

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
        wrapped_ = false;
        Load(first_);
        record.status = SpellWordRecord::kNone;
    }

    void Step(int action, SpellWordRecord& record) override
    {
        if (action == 2 && !wrapped_) {
            // Go on at the document's start up to where the pass began.
            wrapped_ = true;
            end_ = first_;
            Load(0);
            action = 0;
        }
        for (;;) {
            if (walker_) {
                const std::size_t changes = walker_->UndoCount();
                walker_->Step(action, record);
                if (walker_->UndoCount() != changes) PutBack();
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

private:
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
    bool wrapped_ = false;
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
    CSpellCheckDlg dialog(this, GetAppResourceHandle(), checker, settings, found.entry, command.Options(), name,
                          userWords);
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
    checker.RunPass([this, &checker](SpellWordRecord& record) {
        EngineRequest show(kShowRange, document_.CommandTarget());
        show.SetInteger(0, 1);
        ExecuteRequest(show);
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
        EngineRequest hide(kShowRange, document_.CommandTarget());
        hide.SetInteger(0, 0);
        ExecuteRequest(hide);
        return answer;
    });
    if (restricted) setEnabled(true);
    checker.Finish();
}

// Test doubles of the view, the tag property store and the page layout
// for the drawing tests.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DeviceMetrics.h"
#include "DrawFacade.h"
#include "TextDrawState.h"

// A view whose answers are public fields. A test sets a field before a call to steer the facade
// and reads the counters and the last cursor afterwards; calls that do nothing here leave no trace
// to check.
class FakeView : public CLumenwriteView {
public:
    // The one record returned for whatever key is asked, so a test cannot tell devices apart by
    // record, only by the entries inside it.
    DeviceMetricsList record;
    bool hasRecord = true;
    DeviceKey ownKey = 0;
    bool busy = false;
    bool controllerTest = false;
    bool batching = false;
    std::uint32_t frameOptions = 0;
    int redraws = 0;
    // -1 means that no cursor has been set yet. SetCursor overwrites both fields, so a test can
    // put -1 back to see whether another call comes.
    int cursor = -1;
    int cursorResource = -1;
    // Keyed by section and key number. A pair that is missing counts as not set.
    std::map<std::pair<int, int>, std::int32_t> settings;
    std::int32_t mathParameter = 0;
    std::int32_t defaultColour = 0;

    // Hands out a pointer into the view itself, so it stays valid for the view's lifetime. With
    // hasRecord false the caller gets null and has to cope.
    DeviceMetricsList* GetDrawContext(DeviceKey) override { return hasRecord ? &record : nullptr; }
    DeviceKey OwnControllerKey() override { return ownKey; }
    bool IsDocumentBusy() override { return busy; }
    bool ControllerTest(EditController*) override { return controllerTest; }
    bool IsAlertSinkBatching() override { return batching; }
    std::uint32_t MainFrameOptions() override { return frameOptions; }
    DocumentCommandTarget* DocumentModel() override { return nullptr; }
    std::uint32_t DocumentKind() override { return 0; }
    bool IsFrameActive() override { return false; }
    DrawPoint PointerPoint(DeviceKey) override { return {}; }
    void FlushMouseClicks() override {}
    void UpdateWindow() override {}
    void Redraw() override { ++redraws; }
    void InvalidateRect(const DrawRect&) override {}
    void NotifyObserversBrief(DeviceKey) override {}
    void SetScrollBar(bool, std::int32_t, std::int32_t) override {}
    void FreeDrawContexts(DeviceKey) override {}
    std::int32_t DefaultColour() override { return defaultColour; }
    std::int32_t MathParameter(int) override { return mathParameter; }
    // When the setting is missing the output is left untouched, so the caller's default survives.
    bool GetIntSetting(int section, int key, std::int32_t& out) override
    {
        auto it = settings.find({section, key});
        if (it == settings.end()) return false;
        out = it->second;
        return true;
    }
    void SetCursor(int c, int resourceId) override
    {
        cursor = c;
        cursorResource = resourceId;
    }
    void CreateSystemCaret(std::int32_t, std::int32_t, bool) override {}
    void ShowSystemCaret(DrawPoint) override {}
    void HideSystemCaret() override {}
    std::int32_t CaretWidth() override { return 2; }
    void KillTimer(int) override {}
    // The face the tables give every character, and how often it was asked.
    std::string tableFace;
    // Lets a test prove that an answer was kept: the count must not rise on a repeated lookup.
    int tableFaceAsked = 0;
    std::string TableFace(char32_t) override
    {
        ++tableFaceAsked;
        return tableFace;
    }
};

// Properties by id: those the tags in force set, and the document-wide ones.
class FakeTags : public TagProperties {
public:
    // Two levels of values. The tag maps answer ordinary questions, the default maps those asked
    // with kReadDefault; there is no fall-back from one to the other, so a caller that wants the
    // default must ask again.
    std::map<int, std::int32_t> tagInts, defaultInts;
    std::map<int, std::string> tagTexts, defaultTexts;
    // Compared with released, this shows whether each opened context was given back.
    int opened = 0;
    int released = 0;
    int updates = 0;
    // The ids of all text lookups in order, including those that found nothing.
    std::vector<int> textReads;

    // Numbers start at 1, so 0 is not handed out as a context, and each call gives a new one.
    int OpenContext() override { return ++opened; }
    void ReleaseContextEntry(int) override { ++released; }
    void BeginContextUpdate(int) override { ++updates; }
    void EndContextUpdate(int) override {}
    // The context and the tag are ignored: the id and the kReadDefault bit alone decide the
    // answer.
    bool GetIntForContext(int, int id, std::int32_t& out, const TagRef*, int flags) override
    {
        const auto& table = (flags & kReadDefault) ? defaultInts : tagInts;
        auto it = table.find(id);
        if (it == table.end()) return false;
        out = it->second;
        return true;
    }
    bool GetTextForContext(int, int id, TextString& out, const TagRef*, int flags) override
    {
        // Noted before the lookup, so a failed read is recorded too.
        textReads.push_back(id);
        const auto& table = (flags & kReadDefault) ? defaultTexts : tagTexts;
        auto it = table.find(id);
        if (it == table.end()) return false;
        out = it->second.c_str();
        return true;
    }
    // Reads the same map as GetIntForContext with kReadDefault, so both ways to a default agree.
    bool GetDefaultInt(int id, std::int32_t& out, int) override
    {
        auto it = defaultInts.find(id);
        if (it == defaultInts.end()) return false;
        out = it->second;
        return true;
    }
    std::int32_t PropertyByName(int, int, const TextString&) override { return 0; }
    bool PropertyByNameOut(int, int, const TextString&, TextString&) override { return false; }
    bool TestProperty(int, int, const void*) override { return false; }
};

// A layout with fixed or settable answers. The fixed ones differ from what a print device says
// without a layout, such as first page 5 instead of 0 and 3 pages instead of 1, so a test can tell
// that a question was forwarded.
class FakeLayout : public PageLayout {
public:
    bool suppressesLineBreaks = false, noLineBoxes = false, noBoxes = false, pageDevice = false;
    std::uint32_t displayFlags = 0;
    std::int32_t pages = 3;
    std::int32_t bottomMargin = 0;
    // Counts the calls that reach the layout, which shows when a caller holds one back.
    int goToPageCalls = 0;

    bool PlaceText(std::int32_t, const TextString&) override { return true; }
    std::int32_t FirstPage() override { return 5; }
    std::int32_t PageCount() override { return pages; }
    void GoToPage(std::int32_t) override { ++goToPageCalls; }
    void SetLayoutValue(std::int32_t) override {}
    // No value at all, which is different from a margin of 0. BottomMargin does give a value, 0 by
    // default, so both cases can be met with one layout.
    std::optional<std::int32_t> TopMargin(std::int32_t) override { return std::nullopt; }
    std::optional<std::int32_t> BottomMargin(std::int32_t) override { return bottomMargin; }
    // Leaves bit 0 clear, so a caller that adds that bit gives 0x11, which is distinct from the
    // plain answer.
    std::uint32_t Flags() override { return 0x10; }
    void StoreLocation(const TextString&, std::int16_t) override {}
    bool SuppressesLineBreaks() override { return suppressesLineBreaks; }
    bool NoLineBoxes() override { return noLineBoxes; }
    bool NoBoxes() override { return noBoxes; }
    bool IsPageDevice() override { return pageDevice; }
    bool NoVerticalAlignment() override { return false; }
    std::uint32_t LayoutDisplayFlags() override { return displayFlags; }
    std::int32_t LayoutZoom() override { return 0; }
    bool HasOverlay() override { return true; }
    bool HasSecondOverlay() override { return false; }
};

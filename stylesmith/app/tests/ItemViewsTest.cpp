// The item views' base and the item chooser: the messages through which the
// frame drives a view, and the chooser's list, selection and deletion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <tuple>
#include <vector>

#include "ItemChooser.h"
#include "StyleBase.h"
#include "StyleItem.h"
#include "UiTestSupport.h"

namespace {

using stylesmith_ui_test::App;

// A view that records what reaches it; its store can be made to refuse.
class RecordingView : public CWYRFormView {
public:
    RecordingView() : CWYRFormView(200) {}
    LRESULT LoadItem(WPARAM w, LPARAM l) override
    {
        CWYRFormView::LoadItem(w, l);
        calls.push_back("load " + std::to_string(w) + (m_pItem ? " item" : " none"));
        return 1;
    }
    LRESULT SaveItem(WPARAM, LPARAM) override
    {
        calls.push_back("save");
        return refuse ? 0 : 1;
    }
    std::vector<std::string> calls;
    bool refuse = false;
};

class ItemViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        SetWarningSink([this](const std::string& t) { warnings.push_back(t); });
        SetFormViewHelp([this](int topic) { helps.push_back(topic); });
        PreviewRunner runner;
        runner.typeset = [this](QWidget*, const std::string& name, bool sample) { previews.push_back(name + (sample ? " sample" : "")); };
        runner.show = [this](QWidget*, int timer, const std::string& name, bool) { shown.push_back(std::to_string(timer) + " " + name); };
        SetPreviewRunner(runner);
        for (const char* name : {"delta", "Alpha", "charlie", "Bravo", "echo"}) items.push_back(new UnknownItem(name));
    }
    void TearDown() override
    {
        SetPreviewRunner({});
        SetFormViewHelp(nullptr);
        SetWarningSink(nullptr);
        DestroyAllStyleItems();
    }
    std::vector<std::string> warnings, previews, shown;
    std::vector<int> helps;
    std::vector<CStyleItem*> items;
};

TEST_F(ItemViewsTest, TheItemMessagesReachTheViewsOperations)
{
    RecordingView view;
    view.m_strSampleFile = "sampbib.tex";
    EXPECT_EQ(view.m_nHelpId, -1);
    EXPECT_FALSE(view.m_bInitialized);
    view.OnInitialUpdate();
    EXPECT_TRUE(view.m_bInitialized);

    // Help without a topic does nothing; with one, shows it.
    EXPECT_EQ(view.SendMessage(WM_ITEM_HELP, 0, 0), 0);
    EXPECT_TRUE(helps.empty());
    view.m_nHelpId = 26;
    view.SendMessage(WM_ITEM_HELP, 0, 0);
    EXPECT_EQ(helps, std::vector<int>{26});

    // Revert before any load passes no item.
    view.SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(view.calls.back(), "load 0 none");
    EXPECT_EQ(view.SendMessage(WM_ITEM_LOAD, 1, ItemParam(items[0])), 1);
    EXPECT_EQ(view.m_pItem, items[0]);
    view.SendMessage(WM_ITEM_REVERT, 0, 0);
    EXPECT_EQ(view.calls.back(), "load 0 item");
    EXPECT_EQ(view.m_pItem, items[0]);

    // Save answers what the view answers; apply stores and answers 0.
    EXPECT_EQ(view.SendMessage(WM_ITEM_SAVE, 0, 0), 1);
    view.refuse = true;
    EXPECT_EQ(view.SendMessage(WM_ITEM_SAVE, 0, 0), 0);
    view.calls.clear();
    EXPECT_EQ(view.SendMessage(WM_ITEM_APPLY, 0, 0), 0);
    EXPECT_EQ(view.calls, std::vector<std::string>{"save"});

    // A preview whose store is refused still typesets the sample.
    view.calls.clear();
    EXPECT_EQ(view.SendMessage(WM_ITEM_PREVIEW, 0, 0), 0);
    EXPECT_EQ(view.calls, std::vector<std::string>{"save"});
    EXPECT_EQ(previews, std::vector<std::string>{"sampbib.tex sample"});

    // Timer ticks reach the viewer step with their id.
    view.SendMessage(WM_TIMER, 7, 0);
    EXPECT_EQ(shown, std::vector<std::string>{"7 sampbib.tex"});
    // A message the views do not know answers 0 and reaches nothing.
    view.calls.clear();
    EXPECT_EQ(view.SendMessage(WM_ITEM_NEW, 0, 0), 0);
    EXPECT_TRUE(view.calls.empty());

    // Without a preview runner the preview says there is none.
    SetPreviewRunner({});
    view.SendMessage(WM_ITEM_PREVIEW, 0, 0);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("preview"), std::string::npos);
}

class ChooserTest : public ItemViewsTest {
protected:
    void SetUp() override
    {
        ItemViewsTest::SetUp();
        chooser = std::make_unique<CVChooser>();
        chooser->resize(220, 420);
        chooser->OnInitialUpdate();
        chooser->SetMainWindowSink([this](unsigned message, WPARAM w, LPARAM l) -> LRESULT {
            EXPECT_EQ(message, WM_ITEM_SELECT);
            selects.emplace_back(reinterpret_cast<CStyleItem*>(w), ParamItem(l));
            return refuseSelect ? 0 : 1;
        });
        chooser->SetFrameSink([this](unsigned message, WPARAM w, LPARAM l) -> LRESULT {
            frame.emplace_back(message, reinterpret_cast<CStyleItem*>(w), ParamItem(l));
            return refuseDelete && message == WM_ITEM_DELETE ? 0 : 1;
        });
        for (CStyleItem* item : items) chooser->AddItem(item->Name(), item);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < chooser->List()->count(); ++i) names.push_back(chooser->List()->item(i)->text().toStdString());
        return names;
    }
    CStyleItem* Named(const std::string& name) const
    {
        for (CStyleItem* item : items)
            if (item->Name() == name) return item;
        return nullptr;
    }
    std::unique_ptr<CVChooser> chooser;
    std::vector<std::pair<CStyleItem*, CStyleItem*>> selects;
    std::vector<std::tuple<unsigned, CStyleItem*, CStyleItem*>> frame;
    bool refuseSelect = false;
    bool refuseDelete = false;
};

TEST_F(ChooserTest, EntriesAreSortedAndTheLastAddedIsCurrent)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta", "echo"}));
    EXPECT_EQ(chooser->Current(), 4);
    EXPECT_EQ(chooser->GetCurrentItem(), Named("echo"));
    EXPECT_TRUE(selects.empty());  // adding announces nothing
    chooser->ResetList();
    EXPECT_EQ(chooser->List()->count(), 0);
    EXPECT_EQ(chooser->GetCurrentItem(), nullptr);
    EXPECT_FALSE(chooser->IsCommandEnabled(kChooserDelete));
}

TEST_F(ChooserTest, SelectionChangesAskTheMainWindow)
{
    chooser->List()->setCurrentRow(1);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects.back(), std::make_pair(Named("echo"), Named("Bravo")));
    EXPECT_EQ(chooser->Current(), 1);
    // Refused: the highlight goes back to the current entry.
    refuseSelect = true;
    chooser->List()->setCurrentRow(3);
    EXPECT_EQ(chooser->Current(), 1);
    EXPECT_EQ(chooser->List()->currentRow(), 1);
    // A notification without a selection changes nothing.
    const std::size_t before = selects.size();
    chooser->List()->setCurrentRow(-1);
    EXPECT_EQ(selects.size(), before);
    EXPECT_EQ(chooser->Current(), 1);
}

TEST_F(ChooserTest, DeletingShowsTheNeighbourThatFollows)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;  // the list before
        int current;
        std::string next;  // announced as shown next ("" none)
        int currentAfter;
    };
    const Case cases[] = {
        {"entry 3 selects entry 2", {"Alpha", "Bravo", "charlie", "delta", "echo"}, 3, "charlie", 2},
        {"entry 0 of two selects the other", {"Alpha", "Bravo"}, 0, "Bravo", 0},
        {"the only entry empties the list", {"Alpha"}, 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooser->ResetList();
        for (const std::string& name : c.names) chooser->AddItem(name, Named(name));
        chooser->List()->setCurrentRow(c.current);
        ASSERT_EQ(chooser->Current(), c.current);
        frame.clear();
        selects.clear();
        CStyleItem* doomed = Named(c.names[static_cast<std::size_t>(c.current)]);
        chooser->Button(kChooserDelete)->click();
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(std::get<0>(frame[0]), WM_ITEM_DELETE);
        EXPECT_EQ(std::get<1>(frame[0]), doomed);
        EXPECT_EQ(std::get<2>(frame[0]), c.next.empty() ? nullptr : Named(c.next));
        EXPECT_EQ(chooser->List()->count(), static_cast<int>(c.names.size()) - 1);
        EXPECT_EQ(chooser->Current(), c.currentAfter);
        EXPECT_EQ(chooser->GetCurrentItem(), c.next.empty() ? nullptr : Named(c.next));
        EXPECT_EQ(selects.empty(), c.next.empty());
    }
    // A refused deletion leaves the list as it was.
    chooser->ResetList();
    for (const char* name : {"Alpha", "Bravo"}) chooser->AddItem(name, Named(name));
    refuseDelete = true;
    chooser->Button(kChooserDelete)->click();
    EXPECT_EQ(chooser->List()->count(), 2);
    EXPECT_EQ(chooser->Current(), 1);
}

TEST_F(ChooserTest, SingleModeAndTheButtonsThatGoToTheFrame)
{
    chooser->SetSingleMode(true);
    EXPECT_FALSE(chooser->List()->isEnabled());
    EXPECT_FALSE(chooser->Button(kChooserNew)->isEnabled());
    EXPECT_FALSE(chooser->Button(kChooserDelete)->isEnabled());
    EXPECT_FALSE(chooser->IsCommandEnabled(kChooserDelete));
    chooser->SetSingleMode(false);
    EXPECT_TRUE(chooser->List()->isEnabled());
    EXPECT_TRUE(chooser->Button(kChooserDelete)->isEnabled());
    chooser->EnablePreview(false);
    EXPECT_FALSE(chooser->Button(kChooserPreview)->isEnabled());
    chooser->EnablePreview(true);

    const std::pair<int, unsigned> buttons[] = {{kChooserNew, WM_ITEM_NEW},
                                                {kChooserHelp, WM_ITEM_HELP},
                                                {kChooserPreview, WM_ITEM_PREVIEW},
                                                {kChooserApply, WM_ITEM_APPLY},
                                                {kChooserRevert, WM_ITEM_REVERT}};
    for (const auto& [id, message] : buttons) {
        frame.clear();
        chooser->Button(id)->click();
        ASSERT_EQ(frame.size(), 1u) << id;
        EXPECT_EQ(std::get<0>(frame[0]), message);
        EXPECT_EQ(std::get<1>(frame[0]), nullptr);
    }
}

}  // namespace

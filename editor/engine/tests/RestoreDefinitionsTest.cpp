// A document's stored computation definitions going into the engine when
// the document is opened: option 0 (and the document's own override)
// decides, the user is asked once, bindings go only to the engine of their
// kind, and what is read is not a change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "DocumentProperties.h"
#include "EngineManager.h"
#include "IntegerEngine.h"

namespace {

class AskedAlerts : public AppAlertSink {
public:
    AskedAlerts() : previous_(SetAppAlertSink(this)) {}
    ~AskedAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int type, unsigned id, const TextString&) override {
        asked.push_back(id);
        types.push_back(type);
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> asked;
    std::vector<int> types;
    int answer = AlertAnswer::kNo;

private:
    AppAlertSink* previous_;
};

void SetBlock(DocumentProperties& properties, int slot, const std::string& lines) {
    ASSERT_TRUE(properties.SetSlot(slot, lines.data(), static_cast<int>(lines.size()), DocumentProperties::kKindBlock,
                                   true));
}

void SetText(DocumentProperties& properties, int slot, const std::string& text) {
    ASSERT_TRUE(properties.SetSlot(slot, text.c_str(), static_cast<int>(text.size()), DocumentProperties::kKindText,
                                   true));
}

std::string Names(const IntegerEngine& engine) {
    std::string out;
    for (const auto& [name, value] : engine.names) out += name + "=" + std::to_string(value) + ";";
    return out;
}

std::string Bindings(const IntegerEngine& engine) {
    std::string out;
    for (const auto& [name, target] : engine.bindings) out += name + ">" + target + ";";
    return out;
}

class RestoreDefinitionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        manager().SetOption(0, 0);
        manager().Stop();
    }
    static EngineManager& manager() { return EngineManager::Instance(); }
    IntegerEngine* Start(int kind) {
        auto engine = std::make_unique<IntegerEngine>(kind);
        IntegerEngine* raw = engine.get();
        manager().Start(std::move(engine));
        return raw;
    }
};

const std::string kDefinitions = std::string("$a=5$") + '\0' + "2$b = a*2$" + '\0';
const std::string kMapleBinding = std::string("$f\\leftrightarrow$ g(x) ... lib.m##3") + '\0';
const std::string kMuPadBinding = std::string("$\\func{h}\\left(x\\right)\\leftrightarrow$ hh(x)") + '\0';

TEST_F(RestoreDefinitionsTest, OptionZeroAndTheAnswerDecide) {
    struct Case {
        const char* name;
        int kind;              // running engine
        int option;            // the program's option 0
        const char* override;  // slot 44, or null
        bool definitions;      // slot 19 filled
        bool bindings;         // slots 20 and 22 filled
        int answer;
        bool asked;
        const char* names;
        const char* bound;
    };
    const Case cases[] = {
        {"always", 1, 2, nullptr, true, false, AlertAnswer::kNo, false, "a=5;b=10;", ""},
        {"never", 1, 0, nullptr, true, true, AlertAnswer::kYes, false, "", ""},
        {"ask, no", 1, 1, nullptr, true, true, AlertAnswer::kNo, true, "", ""},
        // Asked once although both slots hold data.
        {"ask, yes", 1, 1, nullptr, true, true, AlertAnswer::kYes, true, "a=5;b=10;", "f>g|3|lib.m;"},
        {"nothing stored", 1, 1, nullptr, false, false, AlertAnswer::kYes, false, "", ""},
        {"bindings alone", 1, 2, nullptr, false, true, AlertAnswer::kNo, false, "", "f>g|3|lib.m;"},
        // The other engine's bindings stay out.
        {"second engine", 4, 2, nullptr, true, true, AlertAnswer::kNo, false, "a=5;b=10;", "\\func{h}>hh||;"},
        {"document says never", 1, 2, "0,0,2", true, false, AlertAnswer::kYes, false, "", ""},
        {"document says always", 1, 0, "0,2,0", true, false, AlertAnswer::kNo, false, "a=5;b=10;", ""},
        {"document uses the program's", 1, 0, "1,2,2", true, false, AlertAnswer::kYes, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntegerEngine* engine = Start(c.kind);
        manager().SetOption(0, c.option);
        DocumentProperties properties;
        if (c.definitions) SetBlock(properties, EngineManager::kDefinitionsSlot, kDefinitions);
        if (c.bindings) {
            SetBlock(properties, EngineManager::BindingSlot(1), kMapleBinding);
            SetBlock(properties, EngineManager::BindingSlot(4), kMuPadBinding);
        }
        if (c.override) SetText(properties, EngineManager::kOptionsSlot, c.override);
        AskedAlerts alerts;
        alerts.answer = c.answer;
        const bool read = manager().RestoreOnOpen(TextString("paper.tex"), properties);
        EXPECT_EQ(alerts.asked, c.asked ? std::vector<unsigned>{5320} : std::vector<unsigned>{});
        if (c.asked) {
            EXPECT_EQ(alerts.types[0], 7);
        }
        EXPECT_EQ(Names(*engine), c.names);
        EXPECT_EQ(Bindings(*engine), c.bound);
        EXPECT_EQ(read, *c.names || *c.bound);
        // Loaded with the document: nothing to save yet.
        EXPECT_FALSE(manager().DefinitionsChanged());
    }
}

TEST_F(RestoreDefinitionsTest, WithoutAnEngineNobodyIsAsked) {
    manager().SetOption(0, 1);
    DocumentProperties properties;
    SetBlock(properties, EngineManager::kDefinitionsSlot, kDefinitions);
    AskedAlerts alerts;
    alerts.answer = AlertAnswer::kYes;
    EXPECT_FALSE(manager().RestoreOnOpen(TextString("paper.tex"), properties));
    EXPECT_TRUE(alerts.asked.empty());
    EXPECT_EQ(manager().ReadDefinitionLines(kDefinitions.data(), static_cast<int>(kDefinitions.size()), 0), 0);
}

TEST_F(RestoreDefinitionsTest, StoredLinesAreReadByKind) {
    struct Case {
        std::string block;
        int kind;
        int taken;
        const char* names;
        const char* bound;
    };
    const Case cases[] = {
        // Mode digits are dropped; a line without dollars goes as it stands;
        // a last line without its zero counts.
        {std::string("1$x = 3$") + '\0' + "y = x+1", 0, 2, "x=3;y=4;", ""},
        // Empty lines, and lines the engine refuses, are not counted.
        {std::string("\0\0$z = 1/0$\0$$\0", 4), 0, 0, "", ""},
        // A binding line among the definitions is the first engine's.
        {std::string("$\\limfunc{L}\\leftrightarrow$ lim1##32") + '\0', 0, 1, "", "\\limfunc{L}>lim1|32|;"},
        // With a kind every line is a binding; one without an engine text
        // after its first two characters is skipped.
        {std::string("$f\\leftrightarrow$ g(x) ... lib.m##3") + '\0' + "k \\leftrightarrow g" + '\0', 1, 1, "",
         "f>g|3|lib.m;"},
        // Another engine's bindings are not taken.
        {std::string("$f\\leftrightarrow$ g(x)") + '\0', 4, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        IntegerEngine* engine = Start(1);
        EXPECT_EQ(manager().ReadDefinitionLines(c.block.data(), static_cast<int>(c.block.size()), c.kind), c.taken);
        EXPECT_EQ(Names(*engine), c.names);
        EXPECT_EQ(Bindings(*engine), c.bound);
    }
}

}  // namespace

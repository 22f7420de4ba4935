// The record of one tag's appearance while it is edited: the default
// entry, tracked text changes, what counts as changed or pending, editing
// begun, reverted, ended and committed, and the change records made for
// applying and undoing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TagAppearanceRecord.h"

namespace {

// A property object holding one number; its tests answer from the number.
class NumberProperty : public AppearanceProperty {
public:
    // The log is optional and belongs to the test. Sharing one list between properties and record
    // puts their calls into a single order that can be compared.
    explicit NumberProperty(int value, std::vector<std::string>* log = nullptr) : value(value), log(log) {}
    // The copy keeps the log pointer, so calls that reach a clone are seen as well.
    std::unique_ptr<AppearanceProperty> Clone() const override { return std::make_unique<NumberProperty>(value, log); }
    // Only the number is taken over, not the log. A property of the record therefore goes on
    // logging after it was assigned from a source without a log. The cast relies on every property
    // in these tests being of this class.
    void Assign(const AppearanceProperty& other) override { value = static_cast<const NumberProperty&>(other).value; }
    bool Equals(const AppearanceProperty& other) const override { return value == static_cast<const NumberProperty&>(other).value; }
    bool FirstTest(std::int32_t a) const override { return value == a; }
    // Being true for any kind, this makes a false answer from the record's kind test the record's
    // own decision.
    bool SecondTest(std::uint32_t) const override { return true; }
    void Bind(const AppearanceProperty*, TagAppearanceRecord&) override { Log("bind"); }
    void Initialise(std::int32_t a, std::uint32_t owner) override { Log("initialise " + std::to_string(a) + " " + std::to_string(owner)); }
    // A null source leaves the number as it is, but the call is logged all the same.
    void Update(const AppearanceProperty* source) override
    {
        if (source) Assign(*source);
        Log("update");
    }
    // The number and the owner go into the log, so a test can tell which of the record's property
    // objects was stored and for whom.
    bool Store(TagProperties*, std::uint32_t owner, std::int32_t) override
    {
        Log("store " + std::to_string(value) + " for " + std::to_string(owner));
        return true;
    }
    void Log(const std::string& line)
    {
        if (log) log->push_back(line);
    }

    int value;
    std::vector<std::string>* log;
};

// In the order of use: the name and the text that a default record takes on, then the text shown
// for it in place of either.
const AppearanceDefaultTexts kDefaults{"Default", "Body Text", "(all tags)"};

// Supplies what the base class leaves to its subclasses. The storing methods only log, so a commit
// can run without any real tag properties behind it.
class Record : public TagAppearanceRecord {
public:
    Record(std::uint32_t owner, const char* name, const char* text, std::uint32_t kind, std::uint32_t value = 0,
           std::vector<std::string>* log = nullptr)
        : TagAppearanceRecord(owner, name, text, kind, value, kDefaults), log_(log)
    {}

protected:
    // The new record starts blank, with kind 0, and shares the log; its description has to be
    // filled in by the base class's cloning.
    std::unique_ptr<TagAppearanceRecord> MakeRecord(std::uint32_t owner) const override
    {
        return std::make_unique<Record>(owner, "", "", 0, 0, log_);
    }
    // Starts from 0, so any other number found in a record's properties was put there by the base
    // class from a source.
    std::unique_ptr<AppearanceProperty> CreateProperties() override { return std::make_unique<NumberProperty>(0, log_); }
    bool StoreDescription(TagProperties*, const TagDescription& description, std::int32_t) override
    {
        if (log_) log_->push_back(std::string("describe ") + description.text.c_str());
        return true;
    }
    bool StoreRecord(TagProperties*, std::int32_t) override
    {
        if (log_) log_->push_back("record");
        return true;
    }

private:
    std::vector<std::string>* log_;
};

std::string Display(const TagAppearanceRecord& record)
{
    TextString text;
    record.GetDisplayText(text);
    return text.c_str();
}

// The name, text and value given to the constructor are dropped for kind 13: the description
// compares equal to one with the default name and text and a value of 0. Renaming has no effect
// either.
TEST(TagAppearanceRecord, TheDefaultEntryKeepsItsNameAndShowsTheSharedText)
{
    Record record(7, "Section", "Heading", TagDescription::kDefaultKind, 5);
    EXPECT_TRUE(record.IsDefault());
    EXPECT_EQ(record.Description(), TagDescription(0, "Default", "Body Text", 13, 0));
    record.SetName("Other");
    EXPECT_EQ(std::string(record.Description().name.c_str()), "Default");
    EXPECT_EQ(Display(record), "(all tags)");
    EXPECT_FALSE(record.IsParagraphKind());
    // Its properties come from the source; kinds 13 and 14 never test true.
    const NumberProperty source(4);
    // The source's 4 arrives in the record's own properties, which then answer the first test
    // below.
    record.BeginEdit(0, &source);
    ASSERT_NE(record.Properties(), nullptr);
    EXPECT_TRUE(record.TestProperty(4));
    EXPECT_TRUE(record.TestPropertyKind(2));
    EXPECT_FALSE(record.TestPropertyKind(13));
    EXPECT_FALSE(record.TestPropertyKind(14));
    // A default record keeps no description to compare with.
    EXPECT_EQ(record.SavedDescription(), nullptr);
}

// The text is shown if there is one, otherwise the name. Of the kinds tried here, 1 and 3 count as
// paragraphs, 0 and 4 do not.
TEST(TagAppearanceRecord, DisplayTextAndParagraphKinds)
{
    const struct {
        const char* name;
        const char* text;
        std::uint32_t kind;
        const char* shown;
        bool paragraph;
    } cases[] = {
        {"Section", "", 1, "Section", true},
        {"Section", "Heading 1", 3, "Heading 1", true},
        {"Emphasis", "", 4, "Emphasis", false},
        {"Body", "", 0, "Body", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.text);
        Record record(1, c.name, c.text, c.kind);
        EXPECT_FALSE(record.IsDefault());
        EXPECT_EQ(Display(record), c.shown);
        EXPECT_EQ(record.IsParagraphKind(), c.paragraph);
    }
}

TEST(TagAppearanceRecord, ATrackedTextKeepsTheDescriptionFromBeforeTheFirstChange)
{
    Record record(1, "Section", "Heading", 1);
    // Setting the text it already has is no change: the call returns false and keeps no copy.
    EXPECT_FALSE(record.SetTextTracked("Heading"));
    EXPECT_EQ(record.SavedDescription(), nullptr);
    EXPECT_FALSE(record.TextChanged());
    EXPECT_TRUE(record.SetTextTracked("Title"));
    // The second change must not replace the kept description, or the way back to Heading would be
    // lost and only Title could be restored.
    EXPECT_TRUE(record.SetTextTracked("Caption"));
    ASSERT_NE(record.SavedDescription(), nullptr);
    EXPECT_EQ(std::string(record.SavedDescription()->text.c_str()), "Heading");
    EXPECT_TRUE(record.TextChanged());
    EXPECT_TRUE(record.IsChanged());
    // Once a description is kept, the effective one is that very object, not the current
    // description with Caption in it.
    EXPECT_EQ(record.GetEffectiveDescription(), record.SavedDescription());
    // An untracked text leaves the kept description alone.
    record.SetText("Heading");
    EXPECT_FALSE(record.TextChanged());
    EXPECT_FALSE(record.IsChanged());
}

// The two questions differ. A new description is pending although WouldChange is false, while new
// properties equal to the kept ones are not pending although WouldChange is true. Flag value 1
// alone makes a change pending, and value 2 beside it takes that back, as the row with 3 shows.
TEST(TagAppearanceRecord, WhatCountsAsAPendingChange)
{
    enum Setup { kNone, kNewDescription, kNewProperties, kNewEqualsSaved, kNewDiffersFromSaved };
    const struct {
        const char* name;
        std::uint32_t flags;
        Setup setup;
        bool pending;
        bool wouldChange;
    } cases[] = {
        {"idle", 0, kNone, false, false},
        {"flags 1", 1, kNone, true, true},
        {"flags 3", 3, kNone, false, true},
        {"flag bit 1 alone", 2, kNone, false, true},
        {"a new description", 0, kNewDescription, true, false},
        {"new properties, none kept", 0, kNewProperties, true, true},
        {"new properties as kept", 0, kNewEqualsSaved, false, true},
        {"new properties unlike the kept", 0, kNewDiffersFromSaved, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so that flags and kept values do not carry over to the
        // next.
        Record record(1, "Section", "", 1);
        record.AddFlags(c.flags);
        const NumberProperty one(1), two(2);
        const TagDescription other(0, "Section", "Other", 1, 0);
        switch (c.setup) {
        case kNone: break;
        case kNewDescription: record.SetNewDescription(&other); break;
        case kNewProperties: record.SetNewProperties(&one); break;
        case kNewEqualsSaved:
            record.SetSavedProperties(&one);
            record.SetNewProperties(&one);
            break;
        case kNewDiffersFromSaved:
            record.SetSavedProperties(&one);
            record.SetNewProperties(&two);
            break;
        }
        EXPECT_EQ(record.IsChangePending(), c.pending);
        EXPECT_EQ(record.WouldChange(), c.wouldChange);
        EXPECT_EQ(record.Flag1(), (c.flags & 2) != 0);
    }
}

TEST(TagAppearanceRecord, EditingBegunRevertedEndedAndCommitted)
{
    std::vector<std::string> log;
    Record record(9, "Section", "Heading", 1, 0, &log);
    // Reverting an idle record does nothing.
    EXPECT_FALSE(record.Revert(0));
    EXPECT_EQ(Display(record), "Heading");

    const NumberProperty source(3);
    // The properties are created, bound, initialised with the 5 given here and the owner 9, and
    // only then updated from the source. Copies of properties and description are kept at the same
    // time.
    record.BeginEdit(5, &source);
    EXPECT_EQ(log, (std::vector<std::string>{"bind", "initialise 5 9", "update"}));
    ASSERT_NE(record.Properties(), nullptr);
    ASSERT_NE(record.SavedProperties(), nullptr);
    ASSERT_NE(record.SavedDescription(), nullptr);
    EXPECT_FALSE(record.IsChanged());
    // A second start keeps what was kept first.
    const NumberProperty later(8);
    // The current number becomes 8 while the kept one stays 3, which is why the record now counts
    // as changed and can still go back to 3.
    record.BeginEdit(5, &later);
    EXPECT_TRUE(record.IsChanged());
    EXPECT_EQ(static_cast<const NumberProperty*>(record.SavedProperties())->value, 3);
    record.SetText("Title");
    // Reverting restores properties and text together from the kept copies, but does not end the
    // editing: the copies go only with the next call.
    EXPECT_TRUE(record.Revert(0));
    EXPECT_EQ(static_cast<const NumberProperty*>(record.Properties())->value, 3);
    EXPECT_EQ(Display(record), "Heading");
    EXPECT_FALSE(record.IsChanged());
    // Unchanged, editing ends and the copies go.
    record.EndEditIfUnchanged();
    EXPECT_EQ(record.Properties(), nullptr);
    EXPECT_EQ(record.SavedProperties(), nullptr);
    EXPECT_EQ(record.SavedDescription(), nullptr);

    // Committing writes the pending changes, then the record, and returns
    // it to idle.
    log.clear();
    record.BeginEdit(5, &source);
    // This one gets the log, unlike the source above, so that storing it leaves an entry.
    const NumberProperty wanted(6, &log);
    const TagDescription renamed(0, "Section", "Part", 1, 0);
    record.SetNewProperties(&wanted);
    record.SetNewDescription(&renamed);
    // Drops the entries made by starting the edit, so the comparison below sees the commit alone.
    log.clear();
    EXPECT_TRUE(record.Commit(nullptr, 0));
    // The order matters here: properties first, then the description, then the record. The stored
    // number is the new 6, not the 3 being edited.
    EXPECT_EQ(log, (std::vector<std::string>{"store 6 for 9", "describe Part", "record"}));
    EXPECT_EQ(record.Properties(), nullptr);
    EXPECT_EQ(record.SavedProperties(), nullptr);
    EXPECT_EQ(record.NewProperties(), nullptr);
    EXPECT_EQ(record.SavedDescription(), nullptr);
    EXPECT_EQ(record.NewDescription(), nullptr);
}

TEST(TagAppearanceRecord, ChangeRecordsCarryWhatIsToBeAppliedOrUndone)
{
    Record record(4, "Section", "Heading", 1);
    // The owner is changed after construction, so the clone's 12 shows that the current owner is
    // copied and not the first one.
    record.SetOwner(12);
    // A clone has the description (tag id too) and nothing edited.
    record.AddFlags(TagAppearanceRecord::kFlag0);
    const NumberProperty start(1), edited(2);
    record.BeginEdit(0, &start);
    record.SetProperties(&edited);
    record.SetTextTracked("Title");
    // Cloned in the middle of an edit, with a flag set, properties present and a changed text. The
    // clone takes the current description, Title included, but neither flags nor properties.
    const std::unique_ptr<TagAppearanceRecord> clone = record.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetOwner(), 12u);
    EXPECT_EQ(clone->Description(), record.Description());
    EXPECT_EQ(clone->Flags(), 0u);
    EXPECT_EQ(clone->Properties(), nullptr);

    // Without new values, the change record undoes: the kept properties
    // and description.
    EXPECT_EQ(record.MakePropertyChangeRecord(), nullptr);
    // The kept values travel as the new values of the change record: 1 and not the edited 2,
    // Heading and not Title. Applying it thus restores the state before the edit.
    const std::unique_ptr<TagAppearanceRecord> undo = record.MakeChangeRecord();
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(undo->NewProperties(), nullptr);
    EXPECT_EQ(static_cast<const NumberProperty*>(undo->NewProperties())->value, 1);
    ASSERT_NE(undo->NewDescription(), nullptr);
    EXPECT_EQ(std::string(undo->NewDescription()->text.c_str()), "Heading");
    EXPECT_TRUE(undo->Flag0());

    // With new values, both records carry them.
    const NumberProperty wanted(7);
    // New properties take precedence over the kept ones, so the change record now carries 7 where
    // it carried 1 before.
    record.SetNewProperties(&wanted);
    for (const auto& change : {record.MakeChangeRecord(), record.MakePropertyChangeRecord()}) {
        ASSERT_NE(change, nullptr);
        ASSERT_NE(change->NewProperties(), nullptr);
        EXPECT_EQ(static_cast<const NumberProperty*>(change->NewProperties())->value, 7);
        EXPECT_TRUE(change->Flag0());
    }
    // A kind-13 record clones into a default record.
    Record defaults(3, "x", "y", TagDescription::kDefaultKind);
    // MakeRecord builds the clone with kind 0, so being a default record has to come over with the
    // description.
    EXPECT_TRUE(defaults.Clone()->IsDefault());
}

}  // namespace

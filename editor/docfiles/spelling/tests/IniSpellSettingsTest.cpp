// The spelling language table read from the settings database.
#include <gtest/gtest.h>

#include <string>

#include "IniSpellSettings.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

class SpellTable : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override
    {
        return {{kSpellSection, "Spelling"},       {kSpellLanguageKey, "Language"},
                {kSpellLexiconsKey, "Lexicons"},   {kSpellSecondListKey, "LexiconOptions"},
                {kSpellUserSection, "SpellCheck"}, {kSpellUserListKey, "UserWordList"}};
    }
};

TEST_F(SpellTable, FieldsComeFromTheSettingsWithInstallationVariablesExpanded)
{
    // The value's comma-separated parts are fields 1 to 5, while fields 6 and 7 come from the user
    // list and lexicon list settings of the same entry.
    Put(kSpellSection, kSpellLanguageKey, 2, "German,p,de.phon,de.core,%INS_SPELL%/de");
    // INS_NONE is never set here, so it expands to nothing and field 5 of this entry is just nl.
    Put(kSpellSection, kSpellLanguageKey, 5, "Dutch,p,nl.phon,nl.core,%INS_NONE%nl");
    // Without its closing percent sign the marker is no variable, so the text is expected back as
    // written.
    Put(kSpellSection, kSpellLanguageKey, 6, "Swedish,p,sv.phon,sv.core,%INS_SPELL");
    PutNamed(kSpellSection, "INS_SPELL", "/opt/lw/spelling");
    Put(kSpellUserSection, kSpellUserListKey, 2, "user.clam");
    Put(kSpellSection, kSpellLexiconsKey, 2, "de1.lex,de2.lex");
    IniSpellSettings settings(*db_);
    const struct {
        int entry, field;
        bool found;
        std::string value;
    } cases[] = {
        {2, 1, true, "German"},
        {2, 2, true, "p"},
        {2, 3, true, "de.phon"},
        {2, 4, true, "de.core"},
        {2, 5, true, "/opt/lw/spelling/de"},
        {2, 6, true, "user.clam"},
        {2, 7, true, "de1.lex,de2.lex"},
        {2, 8, false, ""},
        {3, 1, false, ""},
        {5, 5, true, "nl"},
        {6, 5, true, "%INS_SPELL"},
    };
    // One string serves all the cases, so a lookup that fails must empty it: entry 2 field 8 comes
    // right after field 7 and would otherwise still show de1.lex,de2.lex.
    std::string out;
    for (const auto& c : cases) {
        EXPECT_EQ(GetSpellLanguageSetting(settings, c.entry, c.field, out), c.found) << c.entry << " " << c.field;
        EXPECT_EQ(out, c.value) << c.entry << " " << c.field;
    }
}

}  // namespace

// The export graphics dialog and its record: the settings read and written
// back, what the dialog shows for each export, what it refuses, and the
// naming dialog's choice for a template text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "AppResources.h"
#include "ExportGraphicsDialog.h"
#include "TypesetGeneralSetDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"
#include "platform/afx/Afx.h"

namespace {

using typesettest::MapSettings;

// The counts expected below depend on these four types: RTF and PDF each offer two of them.
std::vector<ExportPictureType> Types()
{
    return {{".png", "PNG picture"}, {".jpg", "JPEG picture"}, {".eps", "Encapsulated PostScript"}, {".wmf", "Windows metafile"}};
}

// Gives null when the control is missing or is not of the type asked for.
template <typename T> T* Item(QWidget* dialog, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(dialog, id)); }

// Picks a type by its extension in rows such as "*.wmf (Windows metafile)". The trailing space in
// the match makes the extension match whole. A failed assertion leaves only this helper, and the
// calling test runs on.
void Choose(QWidget* dialog, unsigned combo, const char* extension)
{
    auto* box = Item<QComboBox>(dialog, combo);
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(QString("*") + extension + " ")) {
            box->setCurrentIndex(i);
            return;
        }
    FAIL() << extension << " not offered";
}

// Loads a record from sparse settings, checks what the missing values fall back to, then saves and
// checks what was written. The settings are keyed by three numbers, the last of which counts the
// named sets from 1.
TEST(ExportGraphicsRecord, ReadsAndWritesTheFifteenSettings)
{
    MapSettings settings;
    auto& v = settings.values;
    v[{769, 776, 0}] = "1";
    // A rule is stored as target and type, here .png with type 2. It is the rule for all pictures,
    // from which a missing rule is filled.
    v[{769, 779, 0}] = ".png,2";
    v[{769, 781, 0}] = ".jpg,2";
    v[{769, 773, 0}] = ".gif";
    // The blanks around the folder name are expected to be removed on loading.
    v[{769, 783, 0}] = " pictures ";
    v[{769, 787, 0}] = "1";
    // A set holds its name, its extensions joined by "|", and then its rule as target and type.
    v[{769, 782, 1}] = "Drawings,.wmf|.emf,.png,2";
    v[{769, 782, 2}] = ",.bad,.png,2";  // no name: not a set
    ExportGraphicsRecord record;
    record.keys = ExportGraphicsRecord::kHtmlKeys;
    record.Load(settings);
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(record.defaultType, ".gif");
    EXPECT_EQ(record.alternateType, ".gif") << "follows the default type";
    EXPECT_EQ(record.rules[1].target, ".jpg");
    EXPECT_EQ(record.rules[2].target, ".png") << "the metafile rule follows the rule for all";
    EXPECT_EQ(record.folder, "pictures");
    EXPECT_TRUE(record.flag1);
    // Two sets were stored, but the one without a name is dropped.
    ASSERT_EQ(record.sets.size(), 1u);
    EXPECT_EQ(record.sets[0].members, ".wmf|.emf");
    EXPECT_EQ(record.templates[0], ExportGraphicsRecord::kDefaultTemplate);
    record.sets[0].rule.type = 1;
    record.Save(settings);
    // Nothing was stored under 780. The metafile rule took .png and type 2 from the rule for all,
    // and saving writes it out in full.
    EXPECT_EQ((v[{769, 780, 0}]), ".png,2");
    // Only the type changed from 2 to 1; the target .png is kept although the rule now has another
    // type.
    EXPECT_EQ((v[{769, 782, 1}]), "Drawings,.wmf|.emf,.png,1");
    EXPECT_EQ(v.count({769, 782, 2}), 0u) << "the sets are written anew";
    // An export without a key has no such value written.
    ExportGraphicsRecord rtf;
    rtf.keys = ExportGraphicsRecord::kRtfKeys;
    rtf.folder = "x";
    rtf.Save(settings);
    // Key 0 stands for a setting the export does not have. RTF has no folder key, so the folder
    // "x" must not turn up as a value under 0.
    for (const auto& [key, value] : v) EXPECT_NE(std::get<1>(key), 0) << value;
}

// Opens the dialog for RTF, HTML and PDF records in turn, as each shows different controls and
// types. The HTML cases also try settings that OK must refuse.
TEST(CExportGraphicsDlg, ShowsWhatTheExportHasAndRefusesWhatItCannotDo)
{
    App();
    typesettest::AlertRecorder alerts;
    MapSettings settings;
    ExportGraphicsRecord rtf;
    rtf.keys = ExportGraphicsRecord::kRtfKeys;
    {
        CExportGraphicsDlg dialog(nullptr, GetAppResourceHandle(), settings, rtf, 3, false, true, Types());
        // No templates, folder or flag 1 for RTF.
        for (unsigned id : {6069u, 6070u, 6071u, 6038u, 6011u, 6104u}) EXPECT_TRUE(Item<QWidget>(&dialog, id)->isHidden()) << id;
        // RTF embeds PNG and JPEG pictures only.
        EXPECT_EQ(Item<QComboBox>(&dialog, 6137)->count(), 2);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "RTF Export Graphics");
    }
    ExportGraphicsRecord html;
    html.keys = ExportGraphicsRecord::kHtmlKeys;
    struct Case {
        const char* folder;
        const char* target;
        int ruleType;
        unsigned alert;  // 0: accepted
    };
    // A dot in the folder name is refused, an underscore is not, and an empty folder is fine. Type
    // 2 needs a target, so having none is refused, while type 0 is accepted without one.
    for (const Case& c : {Case{"my.pictures", ".png", 2, CExportGraphicsDlg::kBadFolderName}, Case{"my_pictures", ".png", 2, 0},
                          Case{"", ".wmf", 2, 0}, Case{"", "", 2, CExportGraphicsDlg::kCannotExportAs}, Case{"", "", 0, 0}}) {
        SCOPED_TRACE(c.folder + std::string(" ") + c.target);
        // The recorder is shared by all cases, so the alerts of the previous one have to be
        // cleared.
        alerts.ids.clear();
        CExportGraphicsDlg dialog(nullptr, GetAppResourceHandle(), settings, html, 4, false, true, Types());
        EXPECT_FALSE(Item<QWidget>(&dialog, 6069)->isHidden());
        Item<QLineEdit>(&dialog, 6038)->setText(c.folder);
        // The rule type buttons are numbered in order, so 6084, 6085 and 6086 stand for types 0, 1
        // and 2.
        Item<QAbstractButton>(&dialog, 6084 + static_cast<unsigned>(c.ruleType))->click();
        if (*c.target) Choose(&dialog, 6137, c.target);
        else Item<QComboBox>(&dialog, 6137)->setCurrentIndex(-1);
        dialog.accept();
        // A refused accept leaves the dialog open with its initial result, which equals Rejected.
        EXPECT_EQ(dialog.result(), c.alert ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(alerts.ids, c.alert ? std::vector<unsigned>{c.alert} : std::vector<unsigned>{});
        if (!c.alert) {
            EXPECT_EQ(dialog.Record().folder, c.folder);
            EXPECT_EQ(dialog.Record().rules[0].type, c.ruleType);
        }
    }
    // PDF typesetting offers only the types pdfTeX reads.
    ExportGraphicsRecord pdf;
    pdf.keys = ExportGraphicsRecord::kPdfKeys;
    CExportGraphicsDlg dialog(nullptr, GetAppResourceHandle(), settings, pdf, 1, true, false, Types());
    EXPECT_EQ(Item<QComboBox>(&dialog, 6137)->findText("*.wmf (Windows metafile)"), -1);
    // Two of the four types remain, and the line above shows that the metafile is not one of them.
    EXPECT_EQ(Item<QComboBox>(&dialog, 6137)->count(), 2);
}

// Edits the bitmap rule, switches to the metafile rule and edits that, then checks that both
// survive. Switching has to store the controls of the rule being left before it shows the next
// one.
TEST(CExportGraphicsDlg, SeparateRulesKeepWhatEachShowed)
{
    App();
    MapSettings settings;
    ExportGraphicsRecord html;
    html.keys = ExportGraphicsRecord::kHtmlKeys;
    CExportGraphicsDlg dialog(nullptr, GetAppResourceHandle(), settings, html, 4, false, true, Types());
    Item<QAbstractButton>(&dialog, 6080)->click();  // separate rules
    Item<QAbstractButton>(&dialog, 6081)->click();  // bitmaps
    // Type 2 comes first because it is the type that uses a target, chosen on the next line.
    Item<QAbstractButton>(&dialog, 6086)->click();
    Choose(&dialog, 6137, ".jpg");
    Item<QAbstractButton>(&dialog, 6082)->click();  // metafiles
    Item<QAbstractButton>(&dialog, 6085)->click();
    // Type 1 has no use for a target, so the list of types is disabled.
    EXPECT_FALSE(Item<QWidget>(&dialog, 6137)->isEnabled());
    // The file names of template 1.
    dialog.editTemplate = [](std::string& text, bool allowFileNames) {
        EXPECT_TRUE(allowFileNames);
        text = CExportGraphicsNamingDlg::kTemplates[3];
        return true;
    };
    Item<QPushButton>(&dialog, 6069)->click();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Mode 1 is what choosing separate rules leaves in the record.
    EXPECT_EQ(dialog.Record().mode, 1);
    EXPECT_EQ(dialog.Record().rules[1].type, 2);
    EXPECT_EQ(dialog.Record().rules[1].target, ".jpg");
    EXPECT_EQ(dialog.Record().rules[2].type, 1);
    // The template chosen through the hook lands in the first of the record's templates.
    EXPECT_EQ(dialog.Record().templates[0], CExportGraphicsNamingDlg::kTemplates[3]);
    // The rule shown last is shown again at the next opening.
    EXPECT_EQ((settings.values[{1286, 1287, 0}]), "1");
}

// First checks how a stored text maps to one of the fixed choices, then what the dialog gives back
// for them, including the question asked before file names are used.
TEST(CExportGraphicsNamingDlg, ChoosesTheTemplateATextStandsFor)
{
    struct Case {
        const char* text;
        bool allowFileNames;
        int index;
    };
    // Field names are matched without regard to case, as "<GENERATEDNAME>" gives 1. The separator
    // does not matter: "__" and "-" both give 0. Templates built on the file name need
    // allowFileNames, so the same text gives 3 with it and 0 without. Text that fits nothing, such
    // as "plain", gives 0 as well.
    for (const Case& c : {Case{"%s__%d|<documentName>|<graphicsIndex>", true, 0}, Case{"%s-%d|<documentName>|<graphicsIndex>", true, 0},
                          Case{"%S|<GENERATEDNAME>", true, 1}, Case{"%s|<graphicsFilename>", false, 0},
                          Case{"%s.%s|<graphicsFilename>|<origExtension>", true, 3},
                          Case{"%s.%s|<graphicsFilename>|<origExtension>", false, 0}, Case{"%s|<documentName>|<generatedName>", true, 2},
                          Case{"%s%d|<graphicsFilename>|<graphicsIndex>", true, 4}, Case{"plain", true, 0}})
        EXPECT_EQ(CExportGraphicsNamingDlg::IndexOf(c.text, c.allowFileNames), c.index) << c.text << " " << c.allowFileNames;
    App();
    // A hand-written template is replaced by the fixed one chosen; the
    // files' own names are taken only when the notice is confirmed.
    int asked = 0, answer = 0;
    // The callback stands for the confirmation: it counts the questions and returns the current
    // answer, so changing that variable later changes the reply.
    CExportGraphicsNamingDlg dialog(nullptr, GetAppResourceHandle(), true, "%s-%d|<documentName>|<graphicsIndex>", [&] {
        ++asked;
        return answer;
    });
    dialog.accept();
    // The text handed in maps to choice 0, so OK returns the fixed template with its own
    // separator, not the "%s-%d" that came in.
    EXPECT_EQ(dialog.Text(), CExportGraphicsNamingDlg::kTemplates[0]);
    Item<QAbstractButton>(&dialog, 6082)->click();
    // Clears the Accepted left by the first OK before the second attempt.
    dialog.setResult(0);
    dialog.accept();
    // A count of one shows that the first OK, with choice 0, asked nothing.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.Text(), CExportGraphicsNamingDlg::kTemplates[0]) << "refused: kept";
    answer = 1;
    dialog.accept();
    // The same choice is still selected after the refusal, so another OK with a positive answer is
    // enough.
    EXPECT_EQ(dialog.Text(), CExportGraphicsNamingDlg::kTemplates[3]);
    // Without file names the fourth choice is hidden, and a text that stood for it falls back to
    // the first. The buttons run from 6079 for choice 0 to 6082 for choice 3.
    CExportGraphicsNamingDlg narrow(nullptr, GetAppResourceHandle(), false, CExportGraphicsNamingDlg::kTemplates[3]);
    EXPECT_TRUE(Item<QWidget>(&narrow, 6082)->isHidden());
    EXPECT_TRUE(Item<QAbstractButton>(&narrow, 6079)->isChecked());
}

// The typesetting settings open the dialog on the PDF and LaTeX records
// once the export types are known, and store what it returns on OK.
TEST(CExportGraphicsDlg, TypesettingSettingsEditTheirTwoRecords)
{
    App();
    typesettest::ScratchFolder scratch;
    MapSettings settings;
    CTypesetGeneralSetDlg general(nullptr, GetAppResourceHandle(), settings, scratch.Path().string());
    EXPECT_FALSE(Item<QWidget>(&general, 6070)->isEnabled()) << "no export types yet";
    general.SetExportTypes(Types());
    ASSERT_TRUE(Item<QWidget>(&general, 6070)->isEnabled());
    std::string title;
    // Replaces the modal run of the inner dialog: it notes the title, fills in the folder and
    // presses OK, and the returned value tells the settings dialog to keep the record.
    general.runGraphics = [&title](CExportGraphicsDlg& dialog) {
        title = dialog.windowTitle().toStdString();
        Item<QLineEdit>(&dialog, 6038)->setText("figures");
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    Item<QPushButton>(&general, 6071)->click();
    EXPECT_EQ(title, "LaTeX Typesetting Graphics");
    // The inner dialog was accepted by now, yet the folder must not be in the settings.
    EXPECT_EQ(settings.values.count({751, 763, 0}), 0u) << "written with the settings' OK";
    general.accept();
    EXPECT_EQ((settings.values[{751, 763, 0}]), "figures");
}

}  // namespace

namespace {

// Reads the rows of a list in order. A missing list gives an empty result, so a wrong number shows
// up as a failed comparison and not as a crash.
std::vector<std::string> Rows(QWidget* dialog, unsigned id)
{
    std::vector<std::string> rows;
    auto* list = Item<QListWidget>(dialog, id);
    for (int i = 0; list && i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

// Makes the row with exactly this text current, as a click would. When the row is missing the
// assertion leaves only this helper, not the test that called it.
void Select(QWidget* dialog, unsigned id, const std::string& text)
{
    auto* list = Item<QListWidget>(dialog, id);
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list->setCurrentItem(found.front());
}

}  // namespace

// The named sets: a new set takes the rule it was started with and the
// types moved into it, and is added only with a name of its own; a set is
// renamed, moved and deleted; the list and the chosen set come back on OK.
TEST(CExportGraphicsModifySetsDlg, EditsTheNamedSetsOfPictureTypes)
{
    App();
    typesettest::AlertRecorder alerts;
    // Each set lists its rule as type and target, then its name and its members joined by "|".
    const std::vector<ExportTypeSet> sets = {{{2, ".png"}, "Bitmaps", ".jpg|.png"}, {{1, ""}, "Drawings", ".wmf"}};
    ExportTypeSet start;
    start.rule = {2, ".eps"};
    // "draw" picks Drawings, so the beginning of the name is compared without regard to case.
    CExportGraphicsModifySetsDlg dialog(nullptr, GetAppResourceHandle(), start, sets, "draw", Types());
    using D = CExportGraphicsModifySetsDlg;
    // Started on the set whose name begins with the name given.
    EXPECT_EQ(Item<QLineEdit>(&dialog, 6038)->text().toStdString(), "Drawings");
    EXPECT_EQ(Rows(&dialog, 6066), (std::vector<std::string>{"*.wmf (Windows metafile)"}));
    // Of the four types one is in the set, which leaves three to choose from.
    EXPECT_EQ(Rows(&dialog, 6065).size(), 3u);
    EXPECT_FALSE(Item<QWidget>(&dialog, 6038)->isEnabled()) << "the name changes only after Modify or New";
    EXPECT_FALSE(Item<QWidget>(&dialog, 6069)->isEnabled()) << "the last set cannot go down";

    struct Case {
        const char* name;
        const char* typed;
        unsigned alertText;  // 0: taken
    } cases[] = {
        {"empty", "  ", 6178},
        {"another set's name", "bitmaps", 6179},
        {"a name of its own", " Photos ", 0},
    };
    // The new set stays pending until its name is accepted. The type moved into it on the next
    // lines has to survive the refused names.
    dialog.New();
    Select(&dialog, 6065, "*.jpg (JPEG picture)");
    dialog.MoveTypes(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.ids.clear();
        // All three names are tried on the same pending set, and the accepted one comes last.
        // Blanks count as no name, "bitmaps" clashes with Bitmaps despite its case, and " Photos "
        // is taken without its blanks.
        Item<QLineEdit>(&dialog, 6038)->setText(c.typed);
        EXPECT_EQ(dialog.NameLeft(), c.alertText == 0);
        EXPECT_EQ(alerts.ids, c.alertText ? std::vector<unsigned>{D::kNameAlert} : std::vector<unsigned>{});
        // A refused name leaves the two sets in the list; the third appears only with the accepted
        // one.
        EXPECT_EQ(Rows(&dialog, 6064).size(), c.alertText ? 2u : 3u);
    }
    // The new set goes to the top, although Drawings, the last one, was shown when it was started.
    EXPECT_EQ(Rows(&dialog, 6064), (std::vector<std::string>{"Photos", "Bitmaps", "Drawings"}));
    EXPECT_EQ(dialog.CurrentMode(), D::kModify);
    // Leaving the field with the set's own name keeps it.
    alerts.ids.clear();
    // A set's own name must not count as a duplicate of itself.
    EXPECT_TRUE(dialog.NameLeft());
    EXPECT_TRUE(alerts.ids.empty());

    // Drawings renamed and moved to the top; Bitmaps deleted.
    Select(&dialog, 6064, "Drawings");
    dialog.Modify();
    Item<QLineEdit>(&dialog, 6038)->setText("Vector drawings");
    EXPECT_TRUE(dialog.NameLeft());
    // Two steps up carry the renamed set from the last of three places to the first, giving Vector
    // drawings, Photos, Bitmaps.
    dialog.Move(-1);
    dialog.Move(-1);
    EXPECT_FALSE(Item<QWidget>(&dialog, 6068)->isEnabled()) << "the first set cannot go up";
    Select(&dialog, 6064, "Bitmaps");
    dialog.Delete();
    // The set selected at OK is the one reported as chosen, so the selection is put back on Photos
    // after the deletion.
    Select(&dialog, 6064, "Photos");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Sets().size(), 2u);
    EXPECT_EQ(dialog.Sets()[0].name, "Vector drawings");
    EXPECT_EQ(dialog.Sets()[0].members, ".wmf");
    // Renaming and moving leave the members and the rule of the set as they were.
    EXPECT_EQ(dialog.Sets()[0].rule.type, 1);
    EXPECT_EQ(dialog.Sets()[1].name, "Photos");
    EXPECT_EQ(dialog.Sets()[1].members, ".jpg");
    EXPECT_EQ(dialog.Sets()[1].rule.type, 2);
    EXPECT_EQ(dialog.Sets()[1].rule.target, ".eps") << "a new set takes the rule it was started with";
    EXPECT_EQ(dialog.ChosenName(), "Photos");
}

// The Sets button of the export graphics dialog: open only for a named
// set; the sets dialog starts on the set shown, and what it returns is the
// export's list, with the set it chose shown.
TEST(CExportGraphicsDlg, TheSetsButtonEditsTheNamedSets)
{
    App();
    MapSettings settings;
    ExportGraphicsRecord html;
    html.keys = ExportGraphicsRecord::kHtmlKeys;
    // With separate rules already on, the buttons for bitmaps and named sets can be used without
    // first switching the mode.
    html.mode = 1;
    html.sets = {{{2, ".png"}, "Bitmaps", ".jpg"}};
    CExportGraphicsDlg dialog(nullptr, GetAppResourceHandle(), settings, html, 4, false, true, Types());
    auto* sets = Item<QPushButton>(&dialog, 6068);
    ASSERT_NE(sets, nullptr);
    Item<QAbstractButton>(&dialog, 6081)->click();
    // The bitmap rule is fixed and belongs to no named set, so there is nothing to edit here.
    EXPECT_FALSE(sets->isEnabled());
    Item<QAbstractButton>(&dialog, 6083)->click();
    ASSERT_TRUE(sets->isEnabled());
    std::string startedOn;
    // Plays the user in the sets dialog: notes the set it opened on, adds one and presses OK. The
    // name is never left explicitly, so accept itself has to take what is still in the field.
    dialog.runSets = [&](CExportGraphicsModifySetsDlg& editor) {
        startedOn = Item<QLineEdit>(&editor, 6038)->text().toStdString();
        editor.New();
        Item<QLineEdit>(&editor, 6038)->setText("Drawings");
        editor.accept();
        return editor.result();
    };
    sets->click();
    EXPECT_EQ(startedOn, "Bitmaps");
    auto* names = Item<QComboBox>(&dialog, 6136);
    ASSERT_EQ(names->count(), 2);
    // The set that was current in the sets dialog is shown, not the one shown before.
    EXPECT_EQ(names->currentText().toStdString(), "Drawings");
    // The new set's rule is the one shown for Bitmaps.
    EXPECT_TRUE(Item<QAbstractButton>(&dialog, 6086)->isChecked());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Record().sets.size(), 2u);
    EXPECT_EQ(dialog.Record().sets[0].name, "Drawings");
    // The new set was given no rule by hand, so .png can only have come from Bitmaps, the set it
    // was started from.
    EXPECT_EQ(dialog.Record().sets[0].rule.target, ".png");
}

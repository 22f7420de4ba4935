// The typesetting options: the record editor's rename rules, the pages'
// choice and removal, and the sheet's OK writing the lists and choices.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "AppAlerts.h"
#include "AppResources.h"
#include "TypesetChoicesDlg.h"
#include "TypesetOptionsDlg.h"
#include "TypesetTestSupport.h"
#include "UiTestSupport.h"

namespace {

using namespace lw::typeset;
using typesettest::AlertRecorder;
using typesettest::MapSettings;

std::string Name(const TypesetPass& record)
{
    std::string name;
    record.GetField(name, 0, 0);
    return name;
}

// The preview list of the tests: one DVI and two PDF previewers.
void StorePreviewers(MapSettings& settings)
{
    settings.values[{861, 867, 3}] = "Xdvi,dvi,xdvi,|%x %f|";
    settings.values[{861, 867, 7}] = "Evince,pdf,evince,|%x %f|";
    settings.values[{861, 867, 9}] = "Okular,pdf,okular,|%x %f|";
}

// Those previewers loaded, and the alerts answered with one answer.
struct Previewers {
    explicit Previewers(int answer)
    {
        StorePreviewers(settings);
        list.Load();
        alerts.answer = [answer](unsigned) { return answer; };
    }
    MapSettings settings;
    TypesetPassList list{kPreviewPass, &settings};
    AlertRecorder alerts;
};

TEST(TypesetChoicesDlg, RenamingFollowsTheAnswers)
{
    App();
    const struct {
        const char* typed;
        int answer;
        bool closes;
        // After OK: the count, the current record's name, and the edited
        // record's (Evince's) name and program.
        std::size_t count;
        const char* current;
        const char* evinceName;
        const char* evinceProgram;
    } cases[] = {
        {"Okular", AlertAnswer::kYes, true, 3, "Okular", "Evince", "evince"},
        {"Okular", AlertAnswer::kNo, false, 3, "Evince", "Evince", "evince"},
        {"Zathura", AlertAnswer::kNo, true, 3, "Zathura", "Zathura", "zathura"},
        {"Zathura", AlertAnswer::kYes, true, 4, "Zathura", "Evince", "evince"},
        {"Evince", AlertAnswer::kNo, true, 3, "Evince", "Evince", "zathura"},
    };
    for (const auto& c : cases) {
        MapSettings settings;
        StorePreviewers(settings);
        TypesetPassList list(kPreviewPass, &settings);
        list.Load();
        TypesetPass* evince = list.Find(7);
        list.SetCursor(std::next(list.Records().begin()));
        AlertRecorder alerts;
        alerts.answer = [&](unsigned) { return c.answer; };
        CTypesetPreviewChoicesDlg dialog(nullptr, GetAppResourceHandle(), "PDF", &settings);
        dialog.AttachList(&list);
        dialog.Start();
        EXPECT_EQ(dialog.windowTitle().toStdString(), "PDF previewer");
        EXPECT_EQ(dialog.Edit(6039)->text().toStdString(), "evince");
        EXPECT_EQ(dialog.Edit(6041)->text().toStdString(), "%x %f");
        EXPECT_FALSE(dialog.IsModified());
        dialog.Edit(6038)->setText(c.typed);
        dialog.Edit(6039)->setText("zathura");
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closes) << c.typed;
        EXPECT_EQ(list.Count(), c.count) << c.typed;
        ASSERT_NE(list.Cursor(), list.Records().end());
        EXPECT_EQ(Name(**list.Cursor()), c.current) << c.typed;
        EXPECT_EQ(Name(*evince), c.evinceName) << c.typed;
        EXPECT_EQ(evince->Value(2), c.evinceProgram) << c.typed;
        if (c.closes) {
            const TypesetPass& current = **list.Cursor();
            EXPECT_EQ(current.Value(2), "zathura") << c.typed;
            EXPECT_EQ(current.OutputKind(), "pdf") << c.typed;
        }
        if (c.count == 4) { EXPECT_EQ((*list.Cursor())->Id(), 10); }
    }
}

TEST(TypesetChoicesDlg, UnchangedOkStoresNothingAndDefaultsReload)
{
    App();
    MapSettings settings;
    settings.values[{824, 829, 1}] = "Mine,pdf,My PDF,/opt/tex/mytex,-x %f,,,0,1,65001,2";
    settings.values[{824, 860, 2}] = "PDF,pdf,PDFLaTeX,pdflatex,-interaction=nonstopmode %f,,,0,0,";
    settings.named[{824, "IDX_ARG"}] = "-s lw.ist";
    TypesetPassList list(kFormatterPass, &settings);
    list.Load();
    TypesetPass& record = **list.Records().begin();
    AlertRecorder alerts;
    {
        CTypesetFormatterChoicesDlg dialog(nullptr, GetAppResourceHandle(), "pdf", &settings);
        dialog.AttachList(&list);
        dialog.Start();
        // A code page not among the texts shows as its number.
        EXPECT_EQ(dialog.CodePages()->currentText().toStdString(), "65001");
        EXPECT_EQ(dialog.Edit(6043)->text().toStdString(), "My PDF");
        EXPECT_TRUE(dialog.Check(6105)->isChecked());
        dialog.accept();
        EXPECT_FALSE(dialog.IsModified());
        EXPECT_EQ(record.Value(3), "/opt/tex/mytex");
    }
    CTypesetFormatterChoicesDlg dialog(nullptr, GetAppResourceHandle(), "pdf", &settings);
    dialog.AttachList(&list);
    dialog.Start();
    ASSERT_TRUE(dialog.HasDefaultDefinition());
    // The launcher and the own window exclude each other.
    dialog.Check(6104)->click();
    EXPECT_FALSE(dialog.Check(6105)->isChecked());
    std::vector<std::string> texts = dialog.ReadControls();
    EXPECT_EQ(texts[7], "1");
    EXPECT_EQ(texts[8], "0");
    EXPECT_EQ(texts[9], "65001");
    dialog.OnDefaults();
    EXPECT_EQ(dialog.Edit(6038)->text().toStdString(), "Mine");
    EXPECT_EQ(dialog.Edit(6039)->text().toStdString(), "pdflatex");
    EXPECT_EQ(Name(record), "Mine");
    // Cancel after the defaults keeps the reloaded record.
    dialog.reject();
    EXPECT_EQ(record.Value(3), "pdflatex");
    EXPECT_TRUE(alerts.ids.empty());
}

TEST(TypesetChoicesPage, ChoosesRemovesAndChecksTheProgram)
{
    App();
    Previewers previewers(AlertAnswer::kNo);
    auto& [settings, list, alerts] = previewers;

    // No stored choice: the first record of the output kind is chosen.
    CTypesetChoicesPage pdf(nullptr, GetAppResourceHandle(), kPreviewPass, "PDF", &settings);
    pdf.LoadChoice(&list, 0);
    EXPECT_EQ(pdf.Records()->count(), 2);
    EXPECT_EQ(pdf.ChosenId(), 7);
    EXPECT_TRUE(pdf.RemoveButton()->isEnabled());
    // Neither previewer exists here: leaving is refused when the author says No.
    EXPECT_FALSE(pdf.OnKillActive());
    EXPECT_EQ(alerts.ids, (std::vector<unsigned>{5142}));
    pdf.Records()->setCurrentIndex(1);
    pdf.OnSelectionChanged();
    EXPECT_EQ(pdf.ChosenId(), 9);
    pdf.OnRemove();
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(pdf.ChosenId(), 7);
    EXPECT_FALSE(pdf.RemoveButton()->isEnabled());
    pdf.OnRemove();  // never the last one
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(pdf.IsModified());

    // No record of the output kind: empty, and the stored id stays.
    TypesetPassList dviless(kPreviewPass, &settings);
    dviless.Insert(1, "Evince,pdf,evince,|%x %f|");
    CTypesetChoicesPage dvi(nullptr, GetAppResourceHandle(), kPreviewPass, "dvi", &settings);
    dvi.LoadChoice(&dviless, 5);
    EXPECT_EQ(dvi.Records()->count(), 0);
    EXPECT_EQ(dvi.Records()->currentIndex(), -1);
    EXPECT_FALSE(dvi.RemoveButton()->isEnabled());
    EXPECT_EQ(dvi.ChosenId(), 5);

    // A formatter run through the launcher needs no program file.
    TypesetPassList formatters(kFormatterPass, &settings);
    formatters.Insert(1, "Launched,dvi,T,/nowhere/latex,%f,,,1,0,");
    CTypesetChoicesPage format(nullptr, GetAppResourceHandle(), kFormatterPass, "dvi", &settings);
    format.LoadChoice(&formatters, 0);
    alerts.ids.clear();
    EXPECT_TRUE(format.OnKillActive());
    EXPECT_TRUE(alerts.ids.empty());
}

TEST(TypesetChoicesPage, ModifyAddingARecordShowsIt)
{
    App();
    Previewers previewers(AlertAnswer::kYes);
    auto& [settings, list, alerts] = previewers;
    CTypesetChoicesPage page(nullptr, GetAppResourceHandle(), kPreviewPass, "pdf", &settings);
    page.LoadChoice(&list, 9);
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CTypesetChoicesDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Edit(6038)->setText("Zathura");
        dialog->accept();
    });
    EXPECT_EQ(page.OnModify(), 1);
    EXPECT_EQ(page.Records()->currentText().toStdString(), "Zathura");
    EXPECT_EQ(page.Records()->count(), 3);
    EXPECT_EQ(page.ChosenId(), 10);
    EXPECT_TRUE(page.IsModified());
}

TEST(TypesetOptionsDlg, OkWritesChangedListsAndTheChoices)
{
    App();
    MapSettings settings;
    StorePreviewers(settings);
    settings.values[{861, 863, 0}] = "9";
    settings.values[{861, 865, 0}] = "7";
    settings.values[{887, 892, 4}] = "Lp,pdf,/nowhere/lp,|%x %f|";
    AlertRecorder alerts;
    alerts.answer = [](unsigned) { return AlertAnswer::kYes; };
    {
        // Nothing changed: only the page index is written.
        const auto before = settings.values;
        CTypesetOptionsDlg sheet(nullptr, GetAppResourceHandle(), settings, 1092, 0);
        EXPECT_EQ(sheet.windowTitle().toStdString(), "Typesetting Options");
        EXPECT_EQ(sheet.Tabs()->tabText(0).toStdString(), "DVI Print");
        sheet.Tabs()->setCurrentIndex(4);
        sheet.accept();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        auto after = settings.values;
        EXPECT_EQ((after[{1243, 1253, 0}]), "4");
        after.erase({1243, 1253, 0});
        EXPECT_EQ(after, before);
    }
    // Option set 0: remove Evince (chosen in set 1 only) on the PDF
    // preview page; the PDF print page, whose program is missing, refuses
    // the first OK, and the lists are saved anyway.
    CTypesetOptionsDlg sheet(nullptr, GetAppResourceHandle(), settings, 1092, 0);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 4);
    CTypesetChoicesPage* pdf = sheet.Page(kPreviewPass, true);
    EXPECT_EQ(pdf->ChosenId(), 9);
    pdf->Records()->setCurrentIndex(0);
    pdf->OnRemove();
    EXPECT_EQ(pdf->ChosenId(), 9);
    sheet.Tabs()->setCurrentIndex(3);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 3);
    alerts.ids.clear();
    alerts.answer = [](unsigned) { return AlertAnswer::kNo; };
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(alerts.ids, (std::vector<unsigned>{5142}));
    // Refused: the page stays.
    sheet.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 3);
    EXPECT_EQ(settings.values.count({861, 867, 7}), 0u);
    EXPECT_EQ((settings.values[{861, 867, 1}]).substr(0, 4), "Xdvi");
    EXPECT_EQ((settings.values[{861, 867, 2}]).substr(0, 6), "Okular");
    EXPECT_EQ((settings.values[{861, 862, 0}]), "1");
    EXPECT_EQ((settings.values[{861, 863, 0}]), "2");
    EXPECT_EQ((settings.values[{861, 865, 0}]), "7");  // set 1's, not this sheet's
    // The second OK saves again with the renumbered choices.
    alerts.answer = [](unsigned) { return AlertAnswer::kYes; };
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ((settings.values[{861, 863, 0}]), "2");
    EXPECT_EQ((settings.values[{1243, 1253, 0}]), "3");
}

}  // namespace

namespace {

// The sheet is laid out around its pages: each tab shows its template's
// controls, none of them outside the window.
TEST(TypesetOptionsDlg, EveryPageShowsItsControlsInsideTheSheet)
{
    App();
    MapSettings settings;
    StorePreviewers(settings);
    CTypesetOptionsDlg sheet(nullptr, GetAppResourceHandle(), settings, 1092, 0);
    sheet.show();
    for (int tab = 0; tab < sheet.Tabs()->count(); ++tab) {
        sheet.Tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        QTabBar* bar = sheet.Tabs()->tabBar();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(tab))) << tab;
        QWidget* page = sheet.Tabs()->widget(tab);
        const auto controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_GE(controls.size(), 3) << tab;
        for (QWidget* control : controls) {
            const QRect inSheet(control->mapTo(&sheet, QPoint(0, 0)), control->size());
            EXPECT_TRUE(page->rect().contains(control->geometry())) << tab << " " << control->objectName().toStdString();
            EXPECT_TRUE(sheet.rect().contains(inSheet)) << tab << " " << control->objectName().toStdString();
        }
    }
    sheet.hide();
}

}  // namespace

/*
 * Builds the colour palettes of the program and keeps in next_ the one waiting to be realised. The
 * mode read from the settings decides which: in mode 1 it is the palette of the latest picture,
 * otherwise the fixed program palette, until Realise has taken that once. The program and grey
 * palettes are built on first use and kept, so references to them stay good.
 */
#include <QColor>

#include "DibImage.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

// ---- AppPalette ----

AppPalette::AppPalette(IniDbase* settings)
{
    int mode = 0;
    if (settings && settings->GetInt(setting::kEditing, setting::kEditingPaletteMode, mode, RegistryStore::kHiveUserThenMachine) &&
        mode == 1)
        mode_ = 1;
}

// 8 static colours, 11 greys, 45 * 5 = 225 ramp colours and 8 more static ones make 252 entries,
// within the 256 an 8-bit index can reach.
const LogicalPalette& AppPalette::ProgramPalette()
{
    if (program_) return *program_;
    auto p = std::make_unique<LogicalPalette>();
    auto add = [&](int r, int g, int b) {
        p->push_back(PaletteEntry{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), 0});
    };
    static const int kFirstStatic[8][3] = {{0, 0, 0},   {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}};
    static const int kLastStatic[8][3] = {{128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    static const int kGreys[] = {31, 49, 70, 93, 144, 217, 241, 110, 124, 165, 190};
    for (const auto& c : kFirstStatic) add(c[0], c[1], c[2]);
    for (int g : kGreys) add(g, g, g);
    // 45 hues, 8 degrees apart, each a ramp of five values from dark to
    // light; hue 0 is the red ramp (61,0,0) ... (213,0,0).
    static const int kValues[] = {61, 97, 134, 173, 213};
    for (int hue = 0; hue < 45; ++hue) {
        for (int v : kValues) {
            const QColor c = QColor::fromHsv(hue * 8, 255, v);
            add(c.red(), c.green(), c.blue());
        }
    }
    for (const auto& c : kLastStatic) add(c[0], c[1], c[2]);
    program_ = std::move(p);
    return *program_;
}

const LogicalPalette& AppPalette::GreyPalette()
{
    if (!grey_) {
        grey_ = std::make_unique<LogicalPalette>();
        // 0, 8, ... 240 gives 31 greys. The next step would be 248, so pure white is added
        // separately as the 32nd entry.
        for (int g = 0; g <= 240; g += 8) {
            const auto v = static_cast<std::uint8_t>(g);
            grey_->push_back(PaletteEntry{v, v, v, 0});
        }
        grey_->push_back(PaletteEntry{255, 255, 255, 0});
    }
    return *grey_;
}

void AppPalette::SetPicturePalette(LogicalPalette palette)
{
    // This frees the former picture palette, which next_ may still point to in mode 1; next_ is
    // therefore set again at once.
    picture_ = std::make_unique<LogicalPalette>(std::move(palette));
    if (mode_ == 1) {
        next_ = picture_.get();
    } else {
        const LogicalPalette& program = ProgramPalette();
        if (!programRealised_) next_ = &program;
    }
}

int AppPalette::Realise()
{
    const LogicalPalette* use = mode_ == 0 ? &ProgramPalette() : next_;
    if (use && mode_ == 0) programRealised_ = true;
    next_ = nullptr;
    return 0;
}

// libFuzzer target over the equation library's formula reader: any text is
// read as a formula's TeX; a formula that is converted must come out as
// well-formed equation data (every record complete, every list ended, the
// whole used up), one that is not gives a reason and no data.
// Seeds: the formulas of testdata/eqbridge/formulas.tex, one per line (LW_FUZZ_SEEDS).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "TexToMtef.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

// Walks the records of the format, version 3, as the library writes them.
class Walker {
public:
    explicit Walker(const std::vector<std::uint8_t>& d) : d_(d) {}

    bool Whole()
    {
        if (d_.size() < 6 || d_[0] != 3) return false;
        p_ = 5;
        if (Byte() != 10) return false;  // full size
        if (!Object()) return false;
        return Byte() == 0 && p_ == d_.size();
    }

private:
    int Byte() { return p_ < d_.size() ? d_[p_++] : -1; }

    // Objects up to and including the END of a list.
    bool List()
    {
        for (;;) {
            if (p_ >= d_.size()) return false;
            if (d_[p_] == 0) {
                ++p_;
                return true;
            }
            if (!Object()) return false;
        }
    }

    bool Object()
    {
        if (++depth_ > 1000) return false;
        const int tag = Byte();
        bool ok = false;
        switch (tag & 15) {
        case 1: ok = (tag & 0xF0) == 0x10 || List(); break;  // a line, or a null line
        case 2: {  // a character with its embellishments
            p_ += 3;
            ok = p_ <= d_.size();
            if (ok && (tag & 0x20)) {
                while (ok && p_ < d_.size() && d_[p_] == 6) p_ += 2;
                ok = Byte() == 0 && Byte() == 0;
            }
            break;
        }
        case 3:
            p_ += 3;
            ok = p_ <= d_.size() && List();
            break;  // a template and its slots
        case 4:
            p_ += 2;
            ok = p_ <= d_.size() && List();
            break;  // a pile of lines
        case 5: {  // a matrix
            p_ += 3;
            const int rows = Byte(), cols = Byte();
            if (rows <= 0 || cols <= 0) break;
            p_ += (2 * (rows + 1) + 7) / 8 + (2 * (cols + 1) + 7) / 8;
            int cells = 0;
            while (p_ < d_.size() && d_[p_] != 0 && (ok = Object())) ++cells;
            ok = cells == rows * cols && Byte() == 0;
            break;
        }
        default: break;
        }
        --depth_;
        return ok;
    }

    const std::vector<std::uint8_t>& d_;
    std::size_t p_ = 0;
    int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view tex(reinterpret_cast<const char*>(data), size);
    const eqbridge::Conversion c = eqbridge::ConvertTex(tex);
    if (c.ok) {
        Check(Walker(c.data).Whole());
        Check(eqbridge::ToHex(c.data).size() == 2 * c.data.size());
    } else {
        Check(c.data.empty() && !c.reason.empty());
    }
    return 0;
}

// Profile-file value lookups by section and key, on a file of 200 sections
// of 50 keys each: with the file held open (one index probe and a scan of
// the section), and with every lookup opening and closing the file itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FileSpec.h"
#include "ProfileFile.h"
#include "TextString.h"

namespace {

constexpr int kSections = 200;
constexpr int kKeys = 50;

class ProfileFixture {
public:
    ProfileFixture()
    {
        char pattern[] = "/tmp/lw-profile-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir_ = pattern;
        path_ = dir_ + "/bench.ini";
        std::ofstream out(path_, std::ios::binary);
        for (int s = 0; s < kSections; ++s) {
            out << "; section " << s << "\r\n[Section" << s << "]\r\n";
            for (int k = 0; k < kKeys; ++k) out << "Key" << k << "=value " << s << "," << k << "\r\n";
            out << "\r\n";
        }
    }
    ~ProfileFixture()
    {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    FileSpec Spec() const { return FileSpec(TextString(path_.c_str())); }

private:
    std::string dir_;
    std::string path_;
};

ProfileFixture& Fixture()
{
    static ProfileFixture fixture;
    return fixture;
}

// Names spread over the file, made before timing.
struct Names {
    std::string section[64];
    std::string key[64];
    Names()
    {
        for (int i = 0; i < 64; ++i) {
            section[i] = "section" + std::to_string((i * 37) % kSections);
            key[i] = "KEY" + std::to_string((i * 13) % kKeys);
        }
    }
};

void BM_LookupWhileOpen(benchmark::State& state)
{
    ProfileFile profile(Fixture().Spec());
    if (!profile.Open(ProfileFile::kOpenRead)) {
        state.SkipWithError("cannot open the profile file");
        return;
    }
    Names names;
    TextString value;
    int i = 0;
    for (auto _ : state) {
        bool found = profile.GetValue(names.section[i].c_str(), names.key[i].c_str(), value);
        benchmark::DoNotOptimize(found);
        i = (i + 1) & 63;
    }
    profile.Close();
}
BENCHMARK(BM_LookupWhileOpen);

void BM_LookupOpeningEachTime(benchmark::State& state)
{
    ProfileFile profile(Fixture().Spec());
    Names names;
    TextString value;
    int i = 0;
    for (auto _ : state) {
        bool found = profile.GetValue(names.section[i].c_str(), names.key[i].c_str(), value);
        benchmark::DoNotOptimize(found);
        i = (i + 1) & 63;
    }
}
BENCHMARK(BM_LookupOpeningEachTime);

}  // namespace

BENCHMARK_MAIN();

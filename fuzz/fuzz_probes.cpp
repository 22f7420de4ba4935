// The graphics service's path probes and file records over paths from
// outside (documents, settings, URLs): each line of the input is one
// operation (its first byte) on a path (the rest), with a clock that the
// input moves on. Only operations that read the disk are used, so that no
// file is ever made or deleted. A record must be found again by its path,
// fall into the bucket of its name, and the table must stay sorted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GraphicFileRecords.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int32_t clock = 1000;
    GraphicFileTable table([&clock] { return clock; });
    PathProbeList& probes = table.Probes();
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t op = data[at++];
        std::string text;
        while (at < size && data[at] != '\n') text.push_back(static_cast<char>(data[at++]));
        ++at;
        const FileSpec path{TextString(text.c_str())};
        clock += op >> 4 << 5;  // up to 480 seconds a step: probes go stale
        switch (op & 0x7) {
        case 0: probes.CheckPath(path); break;
        case 1: probes.SafeModTime(path); break;
        case 2: probes.IsReachable(path); break;
        case 3: probes.AddProbe(path, (op >> 3) & 0x7); break;
        case 4: probes.ForgetProbes(path); break;
        case 5: {
            // Never the existing mark: a record so marked deletes its
            // file when it goes.
            const std::uint32_t flags = (op & 0x8) ? kFileKeep2 : 0;
            GraphicFile* file = table.AcquireFile(path, flags, (op >> 4) % 8, (op & 0x40) != 0);
            if (path.IsEmpty()) break;
            Check(file != nullptr);
            Check(table.FindFile(path) == file);
            break;
        }
        case 6: {
            if (GraphicFile* file = table.FindFile(path)) table.HasChanged(*file);
            break;
        }
        default: {
            const int bucket = GraphicFileTable::BucketOf(path);
            Check(bucket >= 0 && bucket < GraphicFileTable::kBuckets);
            break;
        }
        }
    }
    std::size_t counted = 0;
    for (int b = 0; b < GraphicFileTable::kBuckets; ++b) {
        const auto& records = table.Bucket(b);
        counted += records.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            Check(GraphicFileTable::BucketOf(records[i]->path) == b);
            // 2: paths of different kinds, which have no order.
            if (i > 0) {
                const int order = records[i - 1]->path.Compare(records[i]->path);
                Check(order <= 0 || order == 2);
            }
        }
    }
    Check(counted == table.Count());
    const auto& list = probes.Probes();
    Check(list.size() == probes.Count());
    return 0;
}

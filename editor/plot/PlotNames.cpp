/*
 * Translates between setting names and their list positions, using name tables kept in the
 * program's resources. A table is read whole on first use and cached; both lookups go through
 * WithTable, which holds a lock and empties the cache when the resource module has changed.
 */
#include "PlotNames.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "AppResources.h"
#include "ResIdTable.h"
#include "TextString.h"

namespace {

// Values of the plot name tables are small list positions.
constexpr int kLargestValue = 15;

using NameTable = std::vector<std::optional<std::string>>;  // by value

// The tables read so far from the current resource module; read again
// when the module changes (another language).
struct NameTables {
    std::mutex lock;
    lwp::ModuleHandle module = nullptr;
    std::map<unsigned, NameTable> tables;
};

NameTables& Tables()
{
    static NameTables tables;
    return tables;
}

NameTable ReadTable(unsigned table)
{
    // A slot without a resource entry stays empty, which keeps a missing name apart from an empty
    // one.
    NameTable names(kLargestValue + 1);
    for (int value = 0; value <= kLargestValue; ++value) {
        TextString text;
        if (LoadRcDataText(table, static_cast<unsigned>(value), text))
            names[static_cast<std::size_t>(value)] = std::string(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    }
    return names;
}

// The use function runs with the lock held, so it must not look up another name: the mutex is not
// recursive. Results are returned by value, as a reference could outlive the cached table.
template <class Use> auto WithTable(unsigned table, Use use)
{
    NameTables& tables = Tables();
    std::lock_guard<std::mutex> guard(tables.lock);
    const lwp::ModuleHandle module = GetAppResourceHandle();
    if (module != tables.module) {
        tables.tables.clear();
        tables.module = module;
    }
    auto found = tables.tables.find(table);
    if (found == tables.tables.end()) found = tables.tables.emplace(table, ReadTable(table)).first;
    return use(found->second);
}

}  // namespace

std::string PlotNameText(unsigned table, int value)
{
    if (value < 0 || value > kLargestValue) return {};
    return WithTable(table, [value](const NameTable& names) {
        const std::optional<std::string>& name = names[static_cast<std::size_t>(value)];
        return name ? *name : std::string();
    });
}

int PlotNameValue(unsigned table, std::string_view name)
{
    // An empty name never matches, even if a table holds an empty entry. Where a name occurs
    // twice, the lowest position wins.
    if (name.empty()) return -1;
    return WithTable(table, [name](const NameTable& names) {
        for (std::size_t value = 0; value < names.size(); ++value)
            if (names[value] && *names[value] == name) return static_cast<int>(value);
        return -1;
    });
}

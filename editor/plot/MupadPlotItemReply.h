// The kernel's description of one plot item, in MuPAD list syntax:
// ["kind", [variables], [second list], extra, [flags]]. Parsed into the
// item's record (kind, parameter count, parametric flag) and its variable
// names without the plot's prefix. Only brackets, quotes and commas are
// understood.
#pragma once

#include <string>
#include <vector>

#include "MupadPlotSpec.h"

class MupadPlotItemReply {
public:
    // False when the reply does not have the kind, the variables and the
    // second list; the record starts as the given one.
    bool Parse(const PlotItemRanges& record, const std::string& reply, const std::string& prefix);

    int VariableCount() const { return static_cast<int>(variables_.size()); }
    const std::string& VariableAt(int n) const;
    const std::string& Extra() const { return extra_; }
    const PlotItemRanges& Record() const { return record_; }
    const std::vector<std::string>& SecondList() const { return secondList_; }

private:
    bool SplitList(std::size_t& at, const std::string& terminators, const std::string& separators, const std::string& extraStops,
                   std::vector<std::string>* out) const;
    void Clean(std::vector<std::string>& list) const;

    std::string prefix_;
    std::string text_;
    std::vector<std::string> secondList_;
    std::vector<std::string> variables_;
    std::string extra_;
    PlotItemRanges record_;
};

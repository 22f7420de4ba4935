/*
 * Holds the one filter in use, none at the start, and the tests that filters and rules make on an
 * entry. The default filter and the rules both rest on LiesUnder with the version ignored.
 */
#include "RegistryFilter.h"

#include "RegistryEntry.h"

namespace {

std::unique_ptr<RegistryFilter>& InstalledSlot()
{
    static std::unique_ptr<RegistryFilter> filter;
    return filter;
}

}  // namespace

RegistryFilter* AcceptAllRegistryFilter::Clone() const { return new AcceptAllRegistryFilter; }

bool AcceptAllRegistryFilter::Accepts(const RegistryEntry&) const { return true; }

RegistryFilter* DefaultRegistryFilter::Clone() const { return new DefaultRegistryFilter; }

bool DefaultRegistryFilter::Accepts(const RegistryEntry& entry) const { return !LiesUnder(entry, Reference(), true); }

const RegistryEntry& DefaultRegistryFilter::Reference()
{
    static const RegistryEntry reference = [] {
        RegistryEntry e;
        ParseKeyPath(e, "Installation", true, LWX_ROOT_CURRENT_USER);
        e.kind = LWX_KIND_KEY;
        return e;
    }();
    return reference;
}

const RegistryFilter* InstalledRegistryFilter() { return InstalledSlot().get(); }

RegistryFilter* InstallRegistryFilter(std::unique_ptr<RegistryFilter> filter)
{
    // The assignment frees the filter held before, so pointers to it that were handed out earlier
    // must not be used afterwards.
    InstalledSlot() = std::move(filter);
    return InstalledSlot().get();
}

bool RuleMatches(RegistryRule& rule, const RegistryEntry& entry)
{
    if (!LiesUnder(entry, rule.reference, true)) return false;
    // The expression runs only for entries at or below the rule's key.
    return rule.pattern.Match(entry.valueName, 0);
}

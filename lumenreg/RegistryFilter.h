// The filters of the library and the installed filter that registry file
// writes and loads ask, and rules on value names.
#pragma once

#include <memory>

#include "LumenReg.h"
#include "RegistryPattern.h"

// Takes every entry.
class AcceptAllRegistryFilter : public RegistryFilter {
public:
    RegistryFilter* Clone() const override;
    bool Accepts(const RegistryEntry& entry) const override;
};

// Keeps the product's "Installation" key, and all below it, out of file
// operations, whatever the version.
class DefaultRegistryFilter : public RegistryFilter {
public:
    RegistryFilter* Clone() const override;
    bool Accepts(const RegistryEntry& entry) const override;
    // "Installation" under the product path, root index 2; built once.
    static const RegistryEntry& Reference();
};

// The installed filter, or null.
const RegistryFilter* InstalledRegistryFilter();
// Frees the installed filter and installs the given one (or none).
RegistryFilter* InstallRegistryFilter(std::unique_ptr<RegistryFilter> filter);

// A key path and a regular expression for the value names below it.
struct RegistryRule {
    RegistryEntry reference;
    RegistryPattern pattern;
};

// True when the entry lies at or below the rule's key (any version) and its
// value name matches the rule's expression.
bool RuleMatches(RegistryRule& rule, const RegistryEntry& entry);

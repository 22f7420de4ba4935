/*
 * Turns the sections of a screen-tag file into CSS text and fills the tag table on the way. Each
 * section's values go into sections_, BuildSelectors makes a RuleSet with a selector per target,
 * AddDeclarations and AddBoxModel fill it, and its text is appended to text_ in file order. The
 * nested size rules come last, because they compare pairs of tags and need the tag table and
 * fileValues_ complete. WriteStyleSheetFile runs all this and saves the text.
 */
#include "StyleSheetWriter.h"

#include "OutputFile.h"
#include "ProfileSections.h"

namespace webemit {

namespace {

// Each selector of a list ("p.Box, div.Box") followed by tail.
std::string Descend(const std::string& base, const std::string& tail)
{
    // The tail has to be repeated for each selector, since a CSS comma starts a new one: "p.Box,
    // div.Box" with tail "span" gives "p.Box span, div.Box span".
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t comma = base.find(", ", from);
        out += base.substr(from, comma == std::string::npos ? comma : comma - from) + " " + tail;
        if (comma == std::string::npos) return out;
        out += ", ";
        from = comma + 2;
    }
}

}  // namespace

void CssRule::Add(const std::string& declaration)
{
    // The separator goes before the second and later declarations, so the last one has no
    // semicolon. RuleSet::Text leaves out rules whose count is still 0, so declarations should be
    // added through here.
    if (++count > 1) declarations += ";\n  ";
    declarations += declaration;
}

int RuleSet::PrimaryTarget() const
{
    // The outermost element that has a selector is taken first. 0 can mean "none" because bit
    // targets are not 0; in a RuleKey, 0 marks a named target.
    for (const int t : {kTargetEnvironment, kTargetListItem, kTargetNormal})
        if (const CssRule* r = Rule(t); r && !r->selector.empty()) return t;
    return 0;
}

const CssRule* RuleSet::Rule(int target) const
{
    const auto it = rules.find(RuleKey{target, std::string()});
    return it == rules.end() ? nullptr : &it->second;
}

CssRule* RuleSet::Target(const RuleKey& key)
{
    // A named target gets its rule on first use, as a descendant of the primary selector.
    // className is used as written, with no dot put before it: primary "body" and "h1" give "body
    // h1".
    if (key.target == 0) {
        auto it = rules.find(key);
        if (it == rules.end()) {
            const CssRule* primary = Rule(PrimaryTarget());
            CssRule rule;
            rule.selector = primary ? Descend(primary->selector, key.className) : key.className;
            it = rules.emplace(key, rule).first;
        }
        return &it->second;
    }
    // Bit targets are not created here. Null tells the caller that this kind of tag has no such
    // element, and the declaration is then dropped.
    const auto it = rules.find(key);
    return it == rules.end() || it->second.selector.empty() ? nullptr : &it->second;
}

std::string RuleSet::Text() const
{
    std::string out;
    // The map order is the output order: bit targets by rising number, then named ones by name.
    // BuildSelectors sets more selectors than a tag may use, and those without declarations are
    // passed over.
    for (const auto& [key, rule] : rules)
        if (rule.count > 0) out += "\n" + rule.selector + " {\n  " + rule.declarations + "\n}";
    return out;
}

namespace {

std::string Sel(const std::string& base, const std::string& element, const std::string& cls)
{
    // With base "div.A", element "li" and no class the result is "div.A li"; with an empty base,
    // "p" and "Box" give "p.Box". An empty element yields the base alone and the class is dropped,
    // which NestedRules relies on to spot an inner tag without an element of its own.
    std::string own = element;
    if (!element.empty() && !cls.empty()) own += "." + cls;
    if (base.empty()) return own;
    if (element.empty()) return base;
    return Descend(base, own);
}

void SetSelector(RuleSet& set, int target, const std::string& selector) { set.rules[RuleKey{target, std::string()}].selector = selector; }

bool HasTarget(const AttributeTranslation& t, int bit)
{
    for (const auto& [b, name] : t.targets)
        if (b == bit && name.empty()) return true;
    return false;
}

// May a paragraph or run of inner be nested in outer (for the font sizes)?
bool MayNest(int outer, int inner)
{
    auto isBlock = [](int k) { return IsBlockKind(k) || k == kTagListEnv; };
    // A block as inner is settled here by outer alone, so the verbatim case at the end is reached
    // just for inner kinds that are not blocks.
    if (isBlock(inner)) return isBlock(outer);
    if ((outer == kTagText || outer == kTagStructure || outer == kTagPara) && inner == kTagText) return true;
    return outer == kTagVerbatim && inner != kTagNone;
}

}  // namespace

RuleSet BuildSelectors(const std::string& prefix, const TagEntry& e)
{
    RuleSet set;
    if (e.kind == kTagNote) return set;
    std::string normal, item;
    if (IsBlockKind(e.kind) || e.kind == kTagListEnv) {
        // For a list with elements ul, li and p and class L, block is "ul.L", item is "ul.L li"
        // and normal is "ul.L li p". Other block kinds leave normal empty here, so it becomes the
        // plain paragraph selector below, outside the block.
        const std::string block = Sel(prefix, e.blockElement, e.className);
        SetSelector(set, kTargetEnvironment, block);
        SetSelector(set, kTargetLeadin, block + " " + e.leadinElement + ".leadin");
        item = Sel(block, e.itemElement, std::string());
        SetSelector(set, kTargetListItem, item);
        if (e.kind == kTagListEnv) normal = Sel(item, e.paragraphElement, std::string());
    }
    if (normal.empty()) normal = Sel(prefix, e.paragraphElement, e.className);
    // A paragraph or run that holds block content is written as a div of
    // its class (WriteBlockHoldersAsDivisions): its rules select that div
    // too, inside its environment's or list's block where it has one.
    const auto withDivision = [&](const std::string& selector, const std::string& cls) {
        // A paragraph "p" of class Body becomes "p.Body, div.Body". In a block "div.Box" without
        // an item element, the second part is "div.Box div.Box". Without a class the division
        // could not be told from other divs, so the selector stays as it is.
        if ((e.paragraphElement != "p" && e.paragraphElement != "span") || cls.empty()) return selector;
        const std::string block = IsBlockKind(e.kind) || e.kind == kTagListEnv
                                      ? (item.empty() ? Sel(prefix, e.blockElement, e.className) : item)
                                      : prefix;
        return selector + ", " + Sel(block, "div", cls);
    };
    if (IsBlockKind(e.kind))
        SetSelector(set, kTargetFirstPara, withDivision(Sel(prefix, e.paragraphElement, e.firstParaClass), e.firstParaClass));
    SetSelector(set, kTargetNormal, withDivision(normal, e.className));
    SetSelector(set, kTargetMath, (item.empty() ? normal : item) + " span.inlineMath");
    return set;
}

StyleSheetWriter::StyleSheetWriter(const std::string& screenTagPath, const std::string& cssPath, TagTable* tags,
                                   const std::string& programFolder)
    : screenTagPath_(screenTagPath), cssPath_(cssPath), tags_(tags), translator_(sections_)
{
    // translator_ takes sections_ in its constructor, so sections_ must stay declared before it in
    // the class. The built-in translations serve when the file does not load.
    if (!translator_.LoadTranslationFile(programFolder)) translator_.LoadBuiltinTranslations();
}

StyleSheetWriter::~StyleSheetWriter() = default;

SectionMap& StyleSheetWriter::ReadValues(const std::string& name, const std::vector<std::string>& lines)
{
    SectionMap& values = sections_[name];
    // own is kept apart because callers change values: WriteTagRules adds defaults, and
    // WriteDefaultsRules replaces a transparent background and may erase the font size. FileValue
    // needs what the file itself said. A repeated section name adds to the same values, later
    // lines replacing earlier ones.
    SectionMap own;
    for (const std::string& line : lines) {
        std::string key, value;
        if (!SplitKeyValue(line, key, value) || key.empty() || value.empty()) continue;
        values[key] = value;
        own[key] = value;
    }
    fileValues_.emplace(name, std::move(own));  // the first section of a name
    return values;
}

bool StyleSheetWriter::WriteStyleSheet()
{
    std::vector<ProfileSection> sections;
    if (!ReadProfileSections(screenTagPath_, sections)) return false;
    for (const ProfileSection& s : sections) {
        if (EqualsNoCase(s.name, "Filter") || EqualsNoCase(s.name, "Fkeys")) continue;
        if (EqualsNoCase(s.name, "Defaults")) WriteDefaultsRules(s.lines);
        else WriteTagRules(s.name, s.lines);
    }
    // Must follow the loop, as an outer tag may be paired with one from a later section.
    WriteNestedFontSizes();
    return true;
}

void StyleSheetWriter::WriteTagRules(const std::string& name, const std::vector<std::string>& lines)
{
    SectionMap& values = ReadValues(name, lines);
    // A section without a usable key=value line gets neither rules nor a tag entry.
    if (values.empty()) return;
    const TagEntry entry = BuildTagEntry(name, values);
    // Missing mandatory keys get their default so that they are translated like given ones. The
    // entry is built before this, so this fill does not influence its elements.
    if (entry.kind >= 1 && entry.kind <= 8)
        for (const std::string& key : translator_.MandatoryKeys())
            if (!values.count(key)) values[key] = translator_.DefaultValue(key, false);
    RuleSet rules = BuildSelectors(std::string(), entry);
    // Text runs get declarations but no box model. Kinds not listed keep empty rules, which print
    // nothing, yet they still enter the tag table below unless the kind is kTagNone.
    switch (entry.kind) {
    case kTagText: AddDeclarations(values, rules, entry, std::string()); break;
    case kTagStructure:
    case kTagEnv:
    case kTagPara:
    case kTagField:
    case kTagTheoremEnv:
    case kTagListEnv:
        AddDeclarations(values, rules, entry, std::string());
        AddBoxModel(values, rules, entry);
        break;
    default: break;
    }
    text_ += rules.Text();
    if (tags_ && entry.kind != kTagNone) {
        (*tags_)[name] = entry;
        if (entry.kind == kTagStructure) {
            // The starred form shares everything but the name, so "Section" also answers for
            // "Section*".
            TagEntry star = entry;
            star.name = name + "*";
            (*tags_)[star.name] = star;
        }
    }
}

void StyleSheetWriter::AddDeclarations(const SectionMap& values, RuleSet& rules, const TagEntry& entry, const std::string& context)
{
    const bool isDefaults = EqualsNoCase(entry.name, "Defaults");
    for (const auto& [key, value] : values) {
        const AttributeTranslation* t = translator_.Find(key);
        if (!t) continue;
        std::string j = translator_.ConvertValue(value, *t, context, isDefaults);
        // A constant translation is formatted even when the converted value is empty, as its text
        // need not come from the value.
        if (t->valueKind == kConstValue || !j.empty()) j = FormatDeclarations(*t, j);
        std::string l;
        const AttributeTranslation* c = translator_.Companion(key);
        if (c) {
            l = translator_.ConvertValue(value, *c, context, isDefaults);
            if (c->valueKind == kConstValue || !l.empty()) l = FormatDeclarations(*c, l);
        }
        const int primary = rules.PrimaryTarget();
        for (const auto& [bit, cls] : t->targets) {
            const RuleKey rk{bit, cls};
            if (bit != 0 && !rules.Target(rk)) continue;
            // Just the primary target takes j, converted in the caller's context. For a relative
            // value the other targets are converted anew with the tag's own name as context.
            if ((t->flags & kOutputRelativeRatio) && (bit == 0 || bit != primary)) {
                const std::string d = translator_.ConvertValue(value, *t, entry.name, false);
                if (!d.empty()) rules.Target(rk)->Add(FormatDeclarations(*t, d));
            } else {
                if (j.empty()) continue;
                rules.Target(rk)->Add(j);
            }
            // The companion's declaration follows the main one on the same target. l can be filled
            // only when c is set, so this test also guards c. Bit targets match by bit alone,
            // named ones by class too, and the break adds l once.
            if (!j.empty() && !l.empty()) {
                for (const auto& [cb, ccls] : c->targets)
                    if (cb == bit && (bit != 0 || ccls == cls)) {
                        rules.Target(rk)->Add(l);
                        break;
                    }
            }
        }
    }
}

void StyleSheetWriter::AddBoxModel(const SectionMap& values, RuleSet& rules, const TagEntry& entry)
{
    const BoxModel box = ComputeBoxModel(values, entry);
    if (!box.present) return;
    const bool isBlock = IsBlockKind(entry.kind);
    CssRule* normal = rules.Target(RuleKey{kTargetNormal, std::string()});
    CssRule* first = isBlock ? rules.Target(RuleKey{kTargetFirstPara, std::string()}) : nullptr;
    CssRule* leadin = isBlock ? rules.Target(RuleKey{kTargetLeadin, std::string()}) : nullptr;
    for (const std::string& d : box.declarations) {
        if (normal) normal->Add(d);
        if (first) first->Add(d);
        // The addresses are compared, so d must stay a reference; a copy would not match. The
        // lead-in takes just the sixth declaration, and the list must have that many when a
        // lead-in rule exists.
        if (leadin && &d == &box.declarations[5]) leadin->Add(d);
    }
    const std::string indent = "text-indent: " + std::to_string(box.textIndent) + "pt";
    // With textIndent 12 and no lead-in, both rules get "text-indent: 12pt". With a lead-in, the
    // normal rule gets no indent and the first paragraph a fixed 2pt.
    if (normal && entry.leadin.empty()) normal->Add(indent);
    if (first) first->Add(entry.leadin.empty() ? indent : "text-indent: 2pt");
}

void StyleSheetWriter::WriteDefaultsRules(const std::vector<std::string>& lines)
{
    SectionMap& values = ReadValues("Defaults", lines);
    if (values.empty()) return;
    RuleSet rules;
    // "body" is the sole bit target, so declarations for other bits are skipped and named targets
    // become descendants of body.
    SetSelector(rules, kTargetNormal, "body");
    std::string text;
    const auto bg = values.find("BKGROUND_COLOR");
    // The separate rule is marked important, so it wins in the cascade over a plain body
    // background written after it. The stored value becomes white, so that the translation below
    // gets a color.
    if (bg != values.end() && EqualsNoCase(bg->second, "transparent")) {
        text = "body {\r\n  background-color: transparent !\r\n  important\r\n}\r\n";
        bg->second = "R:255 G:255 B:255";
    }
    const auto size = values.find("FONT_SIZE");
    // Just the exact text "12" is dropped, which keeps the size out of the body rule. fileValues_
    // still has it, so the ratios against "Defaults" in NestedRules can use it.
    if (size != values.end() && size->second == "12") values.erase(size);
    TagEntry blank;
    // AddDeclarations recognizes the defaults by this name.
    blank.name = "Defaults";
    AddDeclarations(values, rules, blank, std::string());
    text += rules.Text();
    text += ListStyleRules(values, "LISTBULLETING", "ul");
    text += ListStyleRules(values, "LISTNUMBERING", "ol");
    text_ += text;
}

std::string StyleSheetWriter::FileValue(const std::string& section, const std::string& key) const
{
    const auto s = fileValues_.find(section);
    if (s == fileValues_.end()) return std::string();
    const auto v = s->second.find(key);
    return v == s->second.end() ? std::string() : v->second;
}

std::string StyleSheetWriter::RatioDeclarations(const std::string& outer, const std::string& inner, const AttributeTranslation& t) const
{
    // Either tag lacking the key gives an empty text, which callers take as "no ratio". The inner
    // value is passed first.
    const std::string a = FileValue(outer, t.key), b = FileValue(inner, t.key);
    if (a.empty() || b.empty()) return std::string();
    return FormatDeclarations(t, RelativeRatio(b, a));
}

void StyleSheetWriter::NestedRules(const AttributeTranslation& t)
{
    for (const auto& [nameA, entryA] : *tags_) {
        if (EqualsNoCase(nameA, "Defaults")) continue;
        const std::string vA = FileValue(nameA, t.key);
        // An outer tag that leaves the value unset or at its default needs no rules for what is
        // nested in it.
        if (vA.empty() || !translator_.DiffersFromDefault(t.key, vA)) continue;
        const RuleSet ra = BuildSelectors(std::string(), entryA);
        const int e = ra.PrimaryTarget();
        if (!HasTarget(t, e)) continue;
        const std::string h = ra.Rule(e)->selector;
        if (h.empty()) continue;
        for (const auto& [nameB, entryB] : *tags_) {
            if (!MayNest(entryA.kind, entryB.kind)) continue;
            const std::string o = RatioDeclarations(nameA, nameB, t);
            // A pair is skipped when its ratio text equals the one against "Defaults". If
            // "Defaults" has no such key, that side is empty and the pair is kept.
            if (o.empty() || RatioDeclarations("Defaults", nameB, t) == o) continue;
            RuleSet rb = BuildSelectors(h, entryB);
            const int p = rb.PrimaryTarget();
            // The inner selectors start with h, as in "div.Box span.Key". One equal to h means the
            // inner tag adds no element, and the rule would hit the outer element itself.
            if (p == 0 || !HasTarget(t, p) || Trim(rb.Rule(p)->selector) == h) continue;
            rb.Target(RuleKey{p, std::string()})->Add(o);
            const std::string pair = nameA + " " + nameB;
            // Several relative keys may reach the same pair; their declarations are joined in one
            // rule set, not repeated under the same selector.
            const auto found = nested_.find(pair);
            if (found == nested_.end()) nested_.emplace(pair, std::move(rb));
            else if (CssRule* r = found->second.Target(RuleKey{p, std::string()})) r->Add(o);
        }
    }
}

void StyleSheetWriter::WriteNestedFontSizes()
{
    if (!tags_) return;
    for (const auto& [key, t] : translator_.Translations())
        if (t.flags & kOutputRelativeRatio) NestedRules(t);
    // Written after all keys are done, in order of the pair names.
    for (const auto& [pair, rules] : nested_) text_ += rules.Text();
}

bool WriteStyleSheetFile(const std::string& screenTagPath, const std::string& cssPath, TagTable* tags, const std::string& programFolder)
{
    StyleSheetWriter writer(screenTagPath, cssPath, tags, programFolder);
    const bool read = writer.WriteStyleSheet();
    // The result tells of reading alone, so a failed write does not change it. Commit comes after
    // a complete write, and an empty cssPath still leaves the tag table filled.
    if (!cssPath.empty()) {
        filtercore::OutputFile out;
        if (out.Open(cssPath) && out.Write(writer.Text())) out.Commit();
    }
    return read;
}

}  // namespace webemit

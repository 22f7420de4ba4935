#include "CstWriter.h"
#include "StyleItems.h"
#include "StyleSettings.h"

namespace {

void FrontMatter(CStyleItem* item, StyleOutput& out)
{
    const std::string& n = item->Name();
    if (auto* v = dynamic_cast<CDocumentVariable*>(item)) {
        if (v->Frontmatter.Value()) out.PutRawText("\\Set" + n + "{" + v->Default.Value() + "}\n");
    } else if (auto* e = dynamic_cast<CEnvironment*>(item)) {
        if (e->Frontmatter.Value()) out.PutRawText("\\begin{" + n + "}\n\\end{" + n + "}\n\n");
    } else if (auto* p = dynamic_cast<CExceptionalPage*>(item)) {
        if (p->Frontmatter.Value()) out.PutRawText("\\" + n + "{}\n");
    } else if (dynamic_cast<CContents*>(item)) {
        out.PutRawText("\\TableOfContents\n");
    } else if (dynamic_cast<CDisplayElement*>(item)) {
        out.PutRawText("\\" + n + "\n");
    }
}

void BodyVariable(CDocumentVariable* v, StyleOutput& out)
{
    out.PutRawText("\\begin{NF" + v->Name() + "}\n" + v->Default.Value() + "\n\\end{NF" + v->Name() + "}\n\n");
}

void Body(const Component& c, StyleOutput& out)
{
    if (dynamic_cast<const TextComponent*>(&c)) {
        c.WriteSty(out);
        return;
    }
    auto* ref = dynamic_cast<const ReferenceComponent*>(&c);
    if (!ref || !ref->Item()) return;
    CStyleItem* item = ref->Item();
    const std::string& n = item->Name();
    if (auto* v = dynamic_cast<CDocumentVariable*>(item)) {
        if (!v->Frontmatter.Value()) BodyVariable(v, out);
    } else if (auto* e = dynamic_cast<CEnvironment*>(item)) {
        if (!e->Frontmatter.Value()) out.PutRawText("\\begin{" + n + "}\n\\end{" + n + "}\n\n");
    } else if (auto* p = dynamic_cast<CExceptionalPage*>(item)) {
        if (!p->Frontmatter.Value()) out.PutRawText("\\TeXButton{" + p->Leadin.Value() + "}{\\" + n + "{}}\n\n");
    } else if (auto* m = dynamic_cast<CVertMaterial*>(item)) {
        out.PutRawText("\\TeXButton{" + m->Leadin.Value() + "}{\\" + n + "{}}\n\n");
    }
}

}  // namespace

void WriteShellFile(const std::string& shellName, const std::string& stylePath, StyleItemSet& style)
{
    std::string name = FileNameOf(shellName, true);
    const std::string styleName = FileNameOf(stylePath, true);
    if (name.empty()) name = styleName;
    const std::string path = JoinPath(GetShellsFolder(), name + ".shl");

    StyleOutput out;
    out.PutRawText("\\documentclass{stylesmithbase}\n\\usepackage{" + styleName + "}\n%WYRDATA{CSTFile=" + styleName +
                   ".cst}\n\\begin{document}\n\n");
    if (auto* shell = dynamic_cast<CShellDescriptor*>(style.FindItem("ShellDescriptor"))) {
        for (const auto& c : shell->TheList.List().Components()) {
            if (auto* ref = dynamic_cast<const ReferenceComponent*>(c.get()); ref && ref->Item()) FrontMatter(ref->Item(), out);
        }
        for (const auto& c : shell->TheList.List().Components()) Body(*c, out);
    } else {
        for (CStyleItem* item : style) {
            if (auto* v = dynamic_cast<CDocumentVariable*>(item); v && v->Frontmatter.Value()) FrontMatter(v, out);
        }
        for (CStyleItem* item : style) {
            if (auto* v = dynamic_cast<CDocumentVariable*>(item); v && !v->Frontmatter.Value()) BodyVariable(v, out);
        }
        out.PutRawText("\\TitlePage{}\n");
    }
    out.PutRawText("\\end{document}\n");
    WriteFileAtomically(path, out.Text());
}

#include "CstWriter.h"

#include <cstdlib>
#include <map>

#include "StyleItems.h"
#include "StyleSettings.h"
#include "base/ByteBuffer.h"
#include "base/FileUtil.h"
#include "base/ProfileFile.h"

namespace {

class CstWriter {
public:
    CstWriter(const FileSpec& target, StyleItemSet& style) : profile_(target, false), style_(style) {}

    void Run()
    {
        ScanFieldSections();
        // The file's own line ending for the lines of the filter block.
        eol_ = "\r\n";
        if (profile_.Open(ProfileFile::kOpenRead)) {
            if (!profile_.GetLineEnding().IsEmpty()) eol_ = profile_.GetLineEnding().c_str();
            profile_.Close();
        }
        filter_ = "[FILTER]" + eol_;
        AppendFieldDefinitions();
        WriteFieldSections();
        WriteDivisionSections();
        WriteTextTagSections();
        AppendEnvironmentFields();
        AppendListDefinitions();
        AppendTheoremDefinitions();
        FinishFilterSection();
    }

private:
    void Write(const std::string& section, const char* key, const std::string& value)
    {
        profile_.WriteString(section.c_str(), key, value.c_str());
    }

    std::string Read(const std::string& section, const char* key, int capacity)
    {
        std::vector<char> buffer(capacity);
        int length = 0;
        if (!profile_.GetString(section.c_str(), key, buffer.data(), capacity, length)) return {};
        return std::string(buffer.data(), length);
    }

    void ScanFieldSections()
    {
        if (!profile_.Open(ProfileFile::kOpenWrite)) return;
        int iterator = 0;
        TextString name;
        ByteBuffer lines;
        std::vector<std::string> names;
        while (profile_.NextSection(iterator, name, lines)) names.push_back(name.c_str());
        for (const std::string& section : names) {
            if (section.size() < 2 || (section[0] != 'F' && section[0] != 'f') || section[1] != '_') continue;
            aliases_[Read(section, "ALIAS", 200)] = section;
            const int number = std::atoi(section.c_str() + 2);
            if (number > last_) last_ = number;
        }
        profile_.Close();
    }

    std::string FieldSectionFor(const std::string& name)
    {
        std::string& entry = aliases_[name];
        if (entry.empty()) entry = "f_" + std::to_string(++last_);
        return entry;
    }

    void AppendFieldDefinitions()
    {
        for (CStyleItem* item : style_) {
            if (auto* v = dynamic_cast<CDocumentVariable*>(item)) {
                if (v->Frontmatter.Value()) {
                    filter_ += "\\QTagDef{Set" + v->Name() + "}{" + FieldSectionFor(v->Name()).substr(2) + "}{}" + eol_;
                } else {
                    filter_ += "\\newfield{NF" + v->Name() + "}{" + v->Leadin.Value() + "}" + eol_;
                }
            } else if (auto* p = dynamic_cast<CExceptionalPage*>(item)) {
                if (p->Frontmatter.Value()) {
                    filter_ += "\\QTagDef{" + p->Name() + "}{" + FieldSectionFor(p->Name()).substr(2) + "}{}" + eol_;
                } else {
                    filter_ += "\\newfield{" + p->Name() + "}{" + p->Leadin.Value() + "}" + eol_;
                }
            }
        }
    }

    void WriteFieldSections()
    {
        for (CStyleItem* item : style_) {
            auto* v = dynamic_cast<CDocumentVariable*>(item);
            auto* p = dynamic_cast<CExceptionalPage*>(item);
            if (!v && !p) continue;
            const bool front = v ? v->Frontmatter.Value() : p->Frontmatter.Value();
            const std::string& leadin = v ? v->Leadin.Value() : p->Leadin.Value();
            if (front) {
                const std::string section = FieldSectionFor(item->Name());
                Write(section, "ALIAS", item->Name());
                Write(section, "TAG_TYPE", "FIELD");
                Write(section, "TAG_BEHAVIOR", "FRONTMATTER|NOSTRUCTURETAGS|NOENVTAGS");
                Write(section, "LEADIN_BACKGROUND_COLOR", "R:209 G:228 B:252");
                Write(section, "TAG_LEADIN", leadin);
            } else if (v) {
                const std::string section = "NF" + v->Name();
                Write(section, "ALIAS", leadin);
                Write(section, "TAG_TYPE", "FIELD");
                Write(section, "TAG_LEADIN", leadin);
                Write(section, "TAG_BEHAVIOR", "NOSTRUCTURETAGS|NOENVTAGS");
            }
        }
    }

    void WriteDivisionSections()
    {
        int adjust = 0;
        if (auto* info = dynamic_cast<CStyleInfo*>(style_.FindItem("StyleInfo"))) {
            const std::string& type = info->DocumentType.Value();
            if (type == "Book" || type == "Report" || type == "Thesis") adjust = 1;
        }
        for (CStyleItem* item : style_) {
            auto* d = dynamic_cast<CDivision*>(item);
            if (!d) continue;
            const std::string& section = d->Name();
            if (!Read(section, "TAG_TYPE", 500).empty()) continue;
            int level = 0;
            try {
                level = d->Level.Int();
            } catch (const LogicError&) {
                continue;
            }
            Write(section, "ALIAS",
                  section == "paragraph"      ? "subsubsubsection"
                  : section == "subparagraph" ? "subsubsubsubsection"
                                              : section);
            Write(section, "TAG_TYPE", "STRUCTURE");
            Write(section, "NEXT_TAG", "Body Text");
            Write(section, "TAG_BEHAVIOR", "NOENVTAGS");
            Write(section, "TEXT_COLOR", "R:9 G:62 B:125");
            Write(section, "MATH_COLOR", "R:255 G:0 B:0");
            Write(section, "FUNCTION_COLOR", "R:128 G:128 B:128");
            Write(section, "ITALICS_IN_MATH", "1");
            Write(section, "TAGLEVEL", std::to_string(level));
            Write(section, "FONT_FACE", level >= 3 ? "Times New Roman" : "Arial");
            switch (level - adjust) {
            case -1:
                Write(section, "FONT_SIZE", "36");
                Write(section, "SCRIPT_SIZE", "100");
                Write(section, "SCRIPTSCRIPT_SIZE", "100");
                Write(section, "OPERATOR_SIZE", "120");
                break;
            case 0: Write(section, "FONT_SIZE", "24"); break;
            case 1: Write(section, "FONT_SIZE", "18"); break;
            case 2: Write(section, "FONT_SIZE", "14"); break;
            default: break;
            }
        }
    }

    void WriteTextTagSections()
    {
        for (CStyleItem* item : style_) {
            auto* t = dynamic_cast<CTextTag*>(item);
            if (!t) continue;
            const std::string& section = t->Name();
            if (Read(section, "TAG_TYPE", 500).empty()) {
                Write(section, "ALIAS", section);
                Write(section, "TAG_TYPE", "TEXT");
                Write(section, "FONT_WEIGHT", "400");
                Write(section, "FONT_SLANT", "0");
            }
            Write(section, "FONT_FACE", t->ScreenFace.Value());
            const std::string colour = ScreenColorToTagColor(t->ScreenColor.Value());
            Write(section, "TEXT_COLOR", colour);
            Write(section, "MATH_COLOR", colour);
        }
    }

    void AppendEnvironmentFields()
    {
        for (CStyleItem* item : style_) {
            if (!dynamic_cast<CEnvironment*>(item)) continue;
            const std::string& n = item->Name();
            if (n == "center" || n == "quote" || n == "quotation") continue;
            filter_ += "\\newfield{" + n + "}{" + n + "}" + eol_;
        }
    }

    void AppendListDefinitions()
    {
        for (CStyleItem* item : style_) {
            if (!dynamic_cast<CListEnv*>(item)) continue;
            const std::string& n = item->Name();
            if (n == "enumerate" || n == "itemize" || n == "description") continue;
            filter_ += "\\newlist{" + n + "}{*}" + eol_;
        }
    }

    void AppendTheoremDefinitions()
    {
        bool proof = false;
        for (CStyleItem* item : style_) {
            auto* t = dynamic_cast<CTheorem*>(item);
            if (!t) continue;
            if (t->Name() == "proof") proof = true;
            filter_ += "\\newtheorem{" + t->Name() + "}{" + t->LeadIn.Value() + "}" + eol_;
        }
        if (!proof) filter_ += "\\newenvironment{proof}[1][]{Proof}{}" + eol_;
    }

    void FinishFilterSection()
    {
        filter_ += "\\WYREnd" + eol_ + eol_;
        profile_.ReplaceFilterSection(TextString(filter_.c_str()));
    }

    ProfileFile profile_;
    StyleItemSet& style_;
    std::map<std::string, std::string> aliases_;
    std::string filter_;
    std::string eol_;
    int last_ = 99;
};

}  // namespace

std::string ScreenColorToTagColor(const std::string& text)
{
    auto part = [&](size_t& pos, bool last) {
        const size_t colon = text.find(':', pos);
        if (colon == std::string::npos) {
            pos = text.size();
            return std::string();
        }
        if (last) {
            pos = text.size();
            return text.substr(colon + 1);
        }
        const size_t blank = text.find(' ', colon + 1);
        std::string value = text.substr(colon + 1, blank == std::string::npos ? std::string::npos : blank - colon - 1);
        pos = blank == std::string::npos ? text.size() : blank + 1;
        return value;
    };
    size_t pos = 0;
    const std::string r = part(pos, false);
    const std::string g = part(pos, false);
    const std::string b = part(pos, true);
    return "R" + r + ",G" + g + ",B" + b;
}

void WriteCstFile(const std::string& stylePath, StyleItemSet& style)
{
    const std::string path = WithExtension(JoinPath(GetCstFolder(), FileNameOf(stylePath, false)), ".cst");
    const FileSpec target(TextString(path.c_str()));
    if (CheckFileAccess(target, 1) != 0) {
        if (CopyFileTo(FileSpec(TextString(GetStandardCstFile().c_str())), target)) {
            SetFileWritable(target, 2);
        } else if (CheckFileAccess(target, 1) != 0) {
            // Without the standard file the writer's sections make a file
            // of their own (with no filter section to replace).
            WriteFileAtomically(path, "");
        }
    }
    CstWriter writer(target, style);
    writer.Run();
}

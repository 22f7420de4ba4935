/*
 * Turns a metafile source into an EPS file by running an external converter program on a copy of
 * it placed in the target's folder. The registered availability test searches for the converter
 * and leaves its path in one string shared by the whole process. Load and the export read that
 * string, so a search has to come before an export can succeed. The converter reports nothing
 * back, and the outcome is read from the files on disk.
 */
#include "Wmf2EpsBinding.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <strings.h>

#include "FileSpec.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "NativeMetafileBinding.h"
#include "TextString.h"
#include "platform/fs/FileSystem.h"
#include "platform/proc/Process.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

namespace fs = std::filesystem;

namespace {

std::string& Converter()
{
    static std::string path;
    return path;
}

bool IsFile(const fs::path& p)
{
    // The error_code form reports a missing or unreadable path as false instead of throwing.
    std::error_code error;
    return fs::is_regular_file(p, error);
}

}  // namespace

Wmf2EpsBinding::Wmf2EpsBinding(int direction, const FileType& entry, GraphicsService* service)
    : ImageLibraryBinding(kLibraryWmf2Eps, direction, entry, service)
{}

bool Wmf2EpsBinding::FindConverter(const std::string& converterName, const std::string& programFolder,
                                   const std::string& installationFolder, IniDbase* settings)
{
    std::vector<std::string> folders{programFolder, installationFolder};
    TextString kept;
    if (settings && settings->GetString(setting::kStyles, setting::kStylesStyleFolder, kept, RegistryStore::kHiveUserThenMachine) &&
        !kept.IsEmpty())
        folders.push_back(fs::path(kept.str()).parent_path().string());
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        fs::path base = fs::path(folder).lexically_normal();
        // A trailing separator leaves an empty last component: "/opt/lw/" is cut to "/opt/lw"
        // here, so that its parent below is "/opt" and not the same folder again.
        if (!base.has_filename()) base = base.parent_path();
        for (const fs::path& level : {base, base.parent_path()}) {
            const fs::path candidate = level / kFolderName / converterName;
            // Stored before the test, so each candidate replaces the one before it, including a
            // path found by an earlier search.
            Converter() = candidate.string();
            if (IsFile(candidate)) return true;
        }
    }
    return false;
}

const std::string& Wmf2EpsBinding::ConverterPath() { return Converter(); }

void Wmf2EpsBinding::RunConverter(const std::string& file)
{
    // An argument vector: nothing in the file's name can change what runs.
    lw::proc::StartOptions options;
    options.argv = {Converter(), file};
    auto process = lw::proc::Process::Start(options);
    if (!process) return;
    if (!process->Wait(kWaitMs)) process->Detach();  // it goes on; the file it leaves decides
}

bool Wmf2EpsBinding::Load(lwp::DeviceContext*)
{
    // The file is looked up afresh on each call, because the stored path may be a failed candidate
    // or the program may have gone since the search.
    loaded_ = !Converter().empty() && IsFile(Converter());
    return loaded_;
}

bool Wmf2EpsBinding::ExportFile(const std::string& source, const std::string& target)
{
    if (!Load() || target.empty()) return false;
    const fs::path sourcePath(source), targetPath(target);
    const std::string extension = sourcePath.extension().string();
    const std::string kind = ExtensionKey(extension);
    if (kind != "wmf" && kind != "emf") return false;
    // The copy: the target's name with the source's extension, else the
    // first free name with four digits.
    const fs::path folder = targetPath.parent_path();
    // For target "out/fig.eps" and source "a.wmf" the copy is "out/fig.wmf", and the converter's
    // "out/fig.eps" is then already the target.
    fs::path copy = folder / (targetPath.stem().string() + extension);
    std::error_code error;
    // An existing file of that name may be the source itself, lying beside the target. It must not
    // become the copy, which is deleted after the run.
    if (fs::exists(copy, error)) {
        FileSpec free;
        // A target without a folder means the current one, which has to be spelled out before a
        // name is appended.
        const std::string folderText = folder.empty() ? std::string("./") : folder.string() + "/";
        if (!ReserveFreeFileName(free, FileSpec(TextString(folderText.c_str())), TextString(targetPath.stem().string().c_str()),
                                 TextString(extension.c_str())))
            return false;
        const std::optional<std::string> native = lwp::ToNativePath(free.GetText().str());
        if (!native) {
            DeletePath(free);
            return false;
        }
        copy = *native;
    }
    if (!CopyFileTo(FileSpec(TextString(source.c_str())), FileSpec(TextString(copy.string().c_str())))) {
        DeletePath(FileSpec(TextString(copy.string().c_str())));
        return false;
    }
    RunConverter(copy.string());
    DeletePath(FileSpec(TextString(copy.string().c_str())));
    fs::path made = copy;
    made.replace_extension(".eps");
    fs::path wanted = targetPath;
    wanted.replace_extension(".eps");
    // The names differ when the copy had to take a numbered name; the result is then moved to the
    // target's name by copy and delete.
    if (made != wanted && IsFile(made)) {
        CopyFileTo(FileSpec(TextString(made.string().c_str())), FileSpec(TextString(wanted.string().c_str())));
        DeletePath(FileSpec(TextString(made.string().c_str())));
    }
    // A target with another extension, such as "fig.ps", yields false even though "fig.eps" was
    // written.
    return IsFile(wanted) && wanted == targetPath;
}

bool Wmf2EpsBinding::SupportsEps(const std::string& extension, bool needsPrinter)
{
    return ExtensionKey(extension) == "eps" && !needsPrinter;
}

int Wmf2EpsBinding::PictureKindForExtension(const std::string& extension) const { return ExtensionKey(extension) == "eps" ? 2 : 0; }

void RegisterWmf2EpsBinding(const std::string& programFolder, const std::string& installationFolder, IniDbase* settings)
{
    RegisterImageBinding(kLibraryWmf2Eps, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<Wmf2EpsBinding>(direction, entry, service);
    });
    // The folder strings are copied into the test but settings only as a pointer, so that object
    // must outlive the registration.
    RegisterImageAvailability(kLibraryWmf2Eps, [=](const FileType& entry) {
        TextString name;
        entry.GetField(2, name);
        // Besides answering, this sets the shared converter path, so the entry tested last decides
        // which program runs.
        return Wmf2EpsBinding::FindConverter(name.str(), programFolder, installationFolder, settings);
    });
}

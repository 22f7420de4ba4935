// The graphics objects by handle, as frames use them: making an object
// from the file names of a frame, finding one by alias, the names and
// aliases a frame writes, the picture's size and its drawing.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "DocumentGraphics.h"
#include "DrawFacade.h"
#include "GraphicsService.h"
#include "PicturePlacement.h"
#include "TextDrawState.h"
#include "platform/imaging/PictureDecoder.h"

namespace {

// Works on a copy, so the caller's text keeps its backslashes.
TextString ForwardSlashes(const TextString& text)
{
    TextString out = text;
    for (int i = 0; i < out.GetLength(); ++i)
        if (out[i] == '\\') out.SetAt(i, '/');
    return out;
}

}  // namespace

// Returns the old word so that a caller can put it back. The low half is the slot that TargetOf
// uses when a call names none.
std::uint32_t DocumentGraphics::SetContextWord(std::uint32_t word)
{
    const std::uint32_t previous = context_;
    context_ = word;
    return previous;
}

// Picks a slot from the low half of contextWord; the high half is ignored here. 0xFFFF means "not
// given" and defers to context_, and if that is 0xFFFF too, or the number is not below kContexts,
// fallback is used. With contextWord 0x0004FFFF and context_ 1, the result is 1.
int DocumentGraphics::TargetOf(std::uint32_t contextWord, int fallback) const
{
    std::uint32_t target = contextWord & 0xFFFF;
    if (target == 0xFFFF) target = context_ & 0xFFFF;
    if (target == 0xFFFF) return fallback;
    return target < GraphicObject::kContexts ? static_cast<int>(target) : fallback;
}

TextString DocumentGraphics::PortableName(const FileSpec& path) const
{
    const TextString full = path.GetText();
    const TextString folder = folders_[0].GetText();
    // Folder 0 is stored with its separator, so what remains has no leading slash:
    // "C:\doc\pics\a.wmf" under "C:\doc\" gives "pics/a.wmf". The texts are compared as they
    // stand, without normalizing; a path that differs in spelling is returned whole.
    if (!folder.IsEmpty() && full.GetLength() > folder.GetLength() && full.Left(folder.GetLength()).str() == folder.str())
        return ForwardSlashes(full.Mid(folder.GetLength()));
    return ForwardSlashes(full);
}

// Makes an object whose target slot holds the two named files. Two empty names, or an object that
// could not be made, give 0xFFFF. If only the slot fails, the handle is still returned, without
// remembered names.
int DocumentGraphics::CreateObjectFromNamesForDrawing(const TextString& tempName, std::uint32_t tempWord, const TextString& fileName,
                                                      std::uint32_t fileWord, std::uint32_t contextWord, DocumentContext*, bool pending)
{
    if (tempName.IsEmpty() && fileName.IsEmpty()) return 0xFFFF;
    const int target = TargetOf(contextWord, 0);
    // A file is looked for in the graphics folders; one that is not found
    // keeps its name (resolved against the document's folder) so that the
    // frame loses nothing and finds it once it is there.
    FileSpec file;
    FileSpec temp;
    if (!fileName.IsEmpty()) {
        file = FileSpec(fileName);
        LocateFile(file, nullptr);
    }
    if (!tempName.IsEmpty()) {
        temp = FileSpec(tempName);
        LocateFile(temp, nullptr);
    }
    // The high half of the current context word is kept and only the low half is replaced, by the
    // slot that SetSlotFiles fills below.
    const int handle = CreateObject(0, (context_ & 0xFFFF0000u) | static_cast<std::uint32_t>(target), currentElement_.get(), nullptr,
                                    nullptr, pending);
    GraphicObject* object = handle ? Object(handle) : nullptr;
    if (!object) return 0xFFFF;
    GraphicSlot* slot = object->SetSlotFiles(target, file, fileWord, temp, tempWord, true);
    if (slot) {
        // The names as the document wrote them.
        if (!fileName.IsEmpty()) {
            const FileSpec written(fileName);
            // SetRememberedName counts 1 for the source file and 0 for the temporary one, unlike
            // the bits 1 and 2 that ChangeFileProperties takes.
            slot->SetRememberedName(1, &written);
        }
        if (!tempName.IsEmpty()) {
            const FileSpec written(tempName);
            slot->SetRememberedName(0, &written);
        }
    }
    return handle;
}

// The temporary file's alias is tried first, and the file's alias only if that finds no object. A
// miss gives 0, not the 0xFFFF of the methods that create objects.
int DocumentGraphics::AttachByAliases(const TextString& tempAlias, const TextString& fileAlias, std::uint32_t, DocumentContext*)
{
    GraphicObject* object = !tempAlias.IsEmpty() ? FindByAlias(tempAlias) : nullptr;
    if (!object && !fileAlias.IsEmpty()) object = FindByAlias(fileAlias);
    return object ? object->Handle() : 0;
}

// CreateObject reports failure as 0; callers of this method get 0xFFFF instead, for an unknown
// handle as well.
int DocumentGraphics::CloneSlotToNewObject(int handle, std::uint32_t contextWord, DocumentContext*)
{
    if (!Object(handle)) return 0xFFFF;
    const int clone = CreateObject(handle, contextWord, currentElement_.get(), nullptr, nullptr, false);
    return clone ? clone : 0xFFFF;
}

void DocumentGraphics::KeepWorking(int handle)
{
    GraphicObject* object = Object(handle);
    // The copy to slot 5 comes first and slot 0 is released only if it succeeded, so a failed copy
    // leaves the working picture in place.
    if (!object || !object->CopySlot(0, 5)) return;
    object->ReleaseSlot(0, nullptr);
    modified_ = true;
}

// Undoes KeepWorking: slot 5 goes back to slot 0. Slots 5 and 6 are released only after the copy
// has succeeded, so a failure loses nothing.
void DocumentGraphics::RestoreKept(int handle)
{
    GraphicObject* object = Object(handle);
    if (!object || !object->CopySlot(5, 0)) return;
    object->ReleaseSlot(5, nullptr);
    object->ReleaseSlot(6, nullptr);
    modified_ = true;
}

// Moves one slot into a new object for the current element. The high half of contextWord names the
// source slot: 0x00050001 takes slot 5. An unknown handle, a slot of 7 or more, or one without a
// picture gives 0.
int DocumentGraphics::MoveToElement(int handle, DocumentContext*, std::uint32_t contextWord)
{
    GraphicObject* object = Object(handle);
    const std::uint32_t source = contextWord >> 16;
    if (!object || source >= 7 || !object->HasPicture(static_cast<int>(source))) return 0;
    const std::uint32_t saved = context_;
    const int moved = CreateObject(handle, contextWord, currentElement_.get(), nullptr, nullptr, false);
    // The current context word is put back whether or not the object was made, so the move does
    // not change the slot later calls use by default.
    context_ = saved;
    if (!moved) return 0;
    // Released only once the new object exists. An old object left with no filled slot is then
    // removed, after which its handle is no longer valid.
    object->ReleaseSlot(static_cast<int>(source), nullptr);
    if (object->AllSlotsEmpty()) RemoveObject(handle);
    return moved;
}

void DocumentGraphics::ReleaseSlot(int handle, std::uint32_t contextWord)
{
    GraphicObject* object = Object(handle);
    if (!object) return;
    int target = TargetOf(contextWord, 0);
    // If the picture was set aside by KeepWorking, the target slot is empty and the kept one in
    // slot 5 is released in its place.
    if (!object->HasPicture(target) && object->HasPicture(5)) target = 5;
    bool othersEmpty = false;
    object->ReleaseSlot(target, &othersEmpty);
    if (object->AllSlotsEmpty()) RemoveObject(handle);
}

// Replaces one of a slot's two files and keeps the other. The path is looked for in the graphics
// folders, but a file not found is still set, and the name is remembered as the caller wrote it.
bool DocumentGraphics::SetFileByHandle(int handle, const TextString& path, std::uint32_t word, bool temporary, std::uint32_t contextWord)
{
    GraphicObject* object = Object(handle);
    if (!object || !service_) return false;
    const int target = TargetOf(contextWord, 0);
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool localCopy = false;
    // SetSlotFiles takes both files at once, so the current pair is read first; otherwise the file
    // not being changed would be passed on empty.
    if (const GraphicSlot* slot = object->Slot(target)) service_->GetFilePaths(slot->picture, file, fileWord, temp, tempWord, localCopy);
    FileSpec located(path);
    LocateFile(located, nullptr);
    if (temporary) {
        temp = located;
        tempWord = word;
    } else {
        file = located;
        fileWord = word;
    }
    GraphicSlot* slot = object->SetSlotFiles(target, file, fileWord, temp, tempWord, true);
    if (!slot) return false;
    const FileSpec written(path);
    slot->SetRememberedName(temporary ? 0 : 1, &written);
    modified_ = true;
    return true;
}

// Splits the bits between two owners: 0x100 is kept in the object's file marks, the others go to
// the service without it. Bits 1 and 2 of which choose the files, and other bits of it are masked
// off. The result is 1 if there was a picture to change, otherwise 0.
std::uint32_t DocumentGraphics::ChangeFileProperties(int handle, std::uint32_t set, std::uint32_t clear, int which,
                                                     std::uint32_t contextWord)
{
    GraphicObject* object = Object(handle);
    if (!object || !service_) return 0;
    const GraphicSlot* slot = object->Slot(TargetOf(contextWord, 0));
    if (!slot || !slot->picture) return 0;
    if (set & 0x100) object->SetFileMarks(object->FileMarks() | static_cast<std::uint16_t>(which & 3));
    // Runs after the setting above, so if set and clear both carry 0x100 the mark ends up cleared.
    if (clear & 0x100) object->SetFileMarks(object->FileMarks() & static_cast<std::uint16_t>(~(which & 3)));
    service_->SetFileFlags(slot->picture, set & ~0x100u, clear & ~0x100u, which & 3);
    return 1;
}

// Gives the texts a frame writes for its picture. The low half of contextWord is the target, 4 if
// not given: targets 0, 1, 5 and 6 receive aliases, the others file names. The high half is the
// slot to read, replaced by slot 0, or else 1, if it is out of range or has no picture.
bool DocumentGraphics::GetFileTexts(int handle, TextString& file, std::uint32_t& fileWord, TextString& temp, std::uint32_t& tempWord,
                                    std::uint32_t contextWord, bool& aliases)
{
    file = temp = TextString();
    fileWord = tempWord = 0;
    aliases = false;
    GraphicObject* object = Object(handle);
    if (!object || !service_) return false;
    const int target = TargetOf(contextWord, 4);
    int source = static_cast<int>(contextWord >> 16);
    if (source >= GraphicObject::kContexts || !object->HasPicture(source)) source = object->HasPicture(0) ? 0 : 1;
    if (target == 0 || target == 1 || target == 5 || target == 6) {
        aliases = true;
        return object->GetAliases(file, fileWord, temp, tempWord, source);
    }
    const GraphicSlot* slot = object->Slot(source);
    if (!slot || !slot->picture) return false;
    FileSpec filePath, tempPath;
    bool localCopy = false;
    service_->GetFilePaths(slot->picture, filePath, fileWord, tempPath, tempWord, localCopy);
    // The names as the document wrote them, else made relative to it.
    if (!filePath.IsEmpty()) file = slot->fileName ? ForwardSlashes(slot->fileName->GetText()) : PortableName(filePath);
    // A remembered name counts only while the service still has a path for that file; without a
    // path the text stays empty.
    if (!tempPath.IsEmpty()) temp = slot->tempName ? ForwardSlashes(slot->tempName->GetText()) : PortableName(tempPath);
    return !file.IsEmpty() || !temp.IsEmpty();
}

// Gives the full path instead of the name as written. The source file is preferred, and the
// temporary file is used only when there is no source path.
bool DocumentGraphics::GetFilePath(int handle, TextString& path, std::uint32_t contextWord)
{
    GraphicObject* object = Object(handle);
    if (!object || !service_) return false;
    const GraphicSlot* slot = object->Slot(TargetOf(contextWord, 0));
    if (!slot || !slot->picture) return false;
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool localCopy = false;
    service_->GetFilePaths(slot->picture, file, fileWord, temp, tempWord, localCopy);
    path = ForwardSlashes((!file.IsEmpty() ? file : temp).GetText());
    return !path.IsEmpty();
}

namespace {
// The service's picture of the target's slot, else of slot 0; 0 when none.
std::int32_t PictureOf(GraphicObject* object, int target)
{
    if (!object) return 0;
    const GraphicSlot* slot = object->Slot(target);
    if (!slot || !slot->picture) slot = object->Slot(0);
    return slot ? slot->picture : 0;
}

// Null stands for a missing service, object, picture or decoded form alike, so callers need a
// single test.
const lwp::DecodedPicture* DecodedOf(GraphicsService* service, GraphicObject* object, int target)
{
    const std::int32_t picture = PictureOf(object, target);
    return service && picture ? service->Decoded(picture) : nullptr;
}
}  // namespace

void DocumentGraphics::GetPictureSize(int handle, std::int32_t& width, std::int32_t& height, std::uint32_t contextWord)
{
    width = height = 0;
    const lwp::DecodedPicture* picture = DecodedOf(service_, Object(handle), TargetOf(contextWord, 0));
    if (!picture) return;
    width = picture->width;
    height = picture->height;
}

bool DocumentGraphics::GetPictureExtent(int handle, const PictureViewArea& area, bool keepProportions, std::int32_t& width,
                                        std::int32_t& height, std::uint32_t contextWord)
{
    // The natural size (hundredths of a millimetre) in the area's units.
    GetPictureSize(handle, width, height, contextWord);
    // Both sizes are set to zero on failure, so no half-converted value reaches the caller.
    if (width <= 0 || height <= 0 || area.cmX <= 0 || area.cmY <= 0) {
        width = height = 0;
        return false;
    }
    // A centimetre is 1000 hundredths of a millimetre, and cmX is the number of units in one;
    // adding 500 rounds to the nearest. A width of 2540 with cmX 567 gives (1440180 + 500) / 1000
    // = 1440. The product is formed in 64 bits because it can exceed 32.
    width = static_cast<std::int32_t>((static_cast<std::int64_t>(width) * area.cmX + 500) / 1000);
    height = static_cast<std::int32_t>((static_cast<std::int64_t>(height) * area.cmY + 500) / 1000);
    if (keepProportions) GraphicsService::FitIntoArea({area.width, area.height, area.cmX, area.cmY}, width, height);
    return width > 0 && height > 0;
}

std::uint32_t DocumentGraphics::GetPictureKind(int handle, std::uint32_t contextWord)
{
    const lwp::DecodedPicture* picture = DecodedOf(service_, Object(handle), TargetOf(contextWord, 0));
    if (!picture) return 0;
    // A decoded picture whose image has a width gives 0x100, any other decoded picture 0x200; 0 is
    // left for no picture at all.
    return picture->image.width > 0 ? 0x100 : 0x200;
}

bool DocumentGraphics::DrawStretched(int handle, TextDrawState& state, const DrawRect& frame, const DrawRect& picture,
                                     std::uint32_t contextWord)
{
    const std::int32_t id = PictureOf(Object(handle), TargetOf(contextWord, 0));
    // The device belongs to the state's facade and is looked up by the state's key. Without a
    // facade there is none, and nothing is drawn.
    lwp::DeviceContext* device = state.Facade() ? state.Facade()->DeviceOf(state.Key()) : nullptr;
    if (!service_ || !id || !device) return false;
    return service_->DrawGraphic(id, *device, lwp::LRect{frame.left, frame.top, frame.right, frame.bottom},
                                 lwp::LRect{picture.left, picture.top, picture.right, picture.bottom});
}

// The four crop values are read as left, top, right and bottom, in that order. Width and height
// are passed on as the crop's size, and both axes get the same units.
bool DocumentGraphics::CopySlotToClipboard(int handle, const double crop[4], std::int32_t width, std::int32_t height,
                                           std::uint32_t contextWord)
{
    const std::int32_t id = PictureOf(Object(handle), TargetOf(contextWord, 0));
    if (!service_ || !id) return false;
    PictureCrop shown;
    shown.left = crop[0];
    shown.top = crop[1];
    shown.right = crop[2];
    shown.bottom = crop[3];
    shown.cropWidth = width;
    shown.cropHeight = height;
    shown.unitsX = shown.unitsY = 2540;
    return service_->CopyGraphicToClipboard(id, nullptr, &shown, true);
}

bool DocumentGraphics::GetPictureFileTime(int handle, std::int64_t& time, std::uint32_t contextWord)
{
    time = 0;
    GraphicObject* object = Object(handle);
    const GraphicSlot* slot = object ? object->Slot(TargetOf(contextWord, 0)) : nullptr;
    if (!service_ || !slot || !slot->picture) return false;
    FileSpec file, temp;
    std::uint32_t fileWord = 0, tempWord = 0;
    bool localCopy = false;
    service_->GetFilePaths(slot->picture, file, fileWord, temp, tempWord, localCopy);
    // The source file's time is preferred; the temporary file serves if the source has no path or
    // its time cannot be read.
    for (const FileSpec* path : {&file, &temp}) {
        if (path->IsEmpty()) continue;
        std::error_code error;
        // The overload with an error code reports a missing file without throwing, so the loop can
        // go on to the next path.
        const auto written = std::filesystem::last_write_time(std::filesystem::path(ForwardSlashes(path->GetText()).c_str()), error);
        if (error) continue;
        // The file clock's epoch depends on the platform, so the time is converted to the system
        // clock before the seconds are counted.
        const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
        time = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        return true;
    }
    return false;
}

// Builds a clip rectangle that reaches at least from -32768 to 32767 on both axes and grows with a
// larger view. Without a facade or a place for the result it returns false and writes nothing.
bool UnboundedClipRect(DrawFacade* facade, std::uintptr_t key, DrawRect* out)
{
    if (!facade || !out) return false;
    DrawRect view;
    facade->ViewRect(view, key);
    // Widened before subtracting, so edges far apart cannot overflow 32 bits; the absolute value
    // allows either direction of the axes.
    const std::int64_t width = std::abs(static_cast<std::int64_t>(view.right) - view.left);
    const std::int64_t height = std::abs(static_cast<std::int64_t>(view.bottom) - view.top);
    const auto clamp = [](std::int64_t value) {
        // 32767 is the lower bound and INT32_MAX the upper: a view 800 wide gives 32767, one 40000
        // wide gives 40000.
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(value, 32767), INT32_MAX));
    };
    out->left = -32768;
    out->bottom = -32768;
    out->right = clamp(width);
    out->top = clamp(height + view.top);
    return true;
}

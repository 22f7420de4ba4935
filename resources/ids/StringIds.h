// The other strings the code reads by number, by name: names of files and
// folders, file filters, menu texts and the texts a result or a list is
// made of (the strings shown as alerts and messages are in AlertIds.h).
// The numbers are the ids of the STRINGTABLE entries of resources/*.rc
// (translations key their texts by them), so a number is never changed; a
// name is only given. Each entry starts the string's English text.
#pragma once

namespace stringid {

inline constexpr unsigned kSessionEntryPrefix = 616;  // Entry
// Read only when the bundle has it: the control word of an attached font.
inline constexpr unsigned kAttachedFontWord = 4006;
inline constexpr unsigned kNoTextTagEntry = 4046;  // (no text tag)
inline constexpr unsigned kNoEnvironmentEntry = 4047;  // (no environment)
inline constexpr unsigned kDefaultNativeFilter = 4156;  // latex.so
inline constexpr unsigned kDialogResourceLibrary = 4160;  // lwz550dlg
inline constexpr unsigned kArtResourceLibrary = 4161;  // lwz550art
inline constexpr unsigned kLinkTargetFilter = 4344;  // Documents (*.tex *.html *.htm)|*.tex;*.html;*.htm|All Files (*.*)|*.*
inline constexpr unsigned kLinkToCaption = 4345;  // Link To
inline constexpr unsigned kDocumentExtension = 4352;  // .tex
inline constexpr unsigned kAllPicturesFilter = 4359;  // All Pictures
inline constexpr unsigned kDataSubfolder = 4362;  // data
inline constexpr unsigned kEmptyResult = 4385;  // ?
inline constexpr unsigned kNothingKnownResult = 4443;  // nothing is known about it.
// Read only when the bundle has it: the title of the second engine's tool
// bar, which is made only when the title is not empty.
inline constexpr unsigned kSecondEngineBarTitle = 4600;
inline constexpr unsigned kAboutMenuFormat = 4605;  // &About %s...
inline constexpr unsigned kUndoMenuFormat = 6670;  // &Undo %s\tCtrl+Z

}  // namespace stringid

// Small helpers the document file object's sources share: user-interface
// strings, token headers of records, and tag references by name.
#pragma once

#include <cstdint>
#include <string>

#include "ByteBuffer.h"
#include "TagRef.h"
#include "TextString.h"

class TagPropertyStore;

namespace docfile {

// User-interface string id from the application's resources; empty when
// there is none.
TextString UiString(unsigned id);

// The header of a token text (3-digit length, "<p" ... ">") as a string;
// empty when the text does not start with a well-formed header.
std::string TokenHeader(const char* data, std::uint32_t length);
inline std::string TokenHeader(const ByteBuffer& buffer) { return TokenHeader(buffer.GetData(), buffer.GetLength()); }
// The occurrence-th attribute of a header text; false when absent.
bool HeaderAttribute(const std::string& header, const char* name, int occurrence, TextString& value);

// A reference to a tag by name: one trailing "*" is taken off and
// remembered (starred); the tag is created when the store lacks it.
TagRef TagRefFromName(TagPropertyStore& store, const TextString& name);
// The tag's name, with its "*" when the reference is starred and no alias
// is asked for.
TextString TagRefName(const TagRef& tag, bool useAlias);
bool TagRefStarred(const TagRef& tag);
// The heading level of a section tag (kind 4 with property 5675); else 0.
std::int32_t HeadingLevel(TagPropertyStore& store, const TextString& tagName);

}  // namespace docfile

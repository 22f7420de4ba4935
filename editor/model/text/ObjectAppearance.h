// Appearances of the object nodes of a paragraph: the class of object a
// node is (a reference, a citation, a form field, a link, a target, a
// formula, a frame) and the name of its appearance. The document's tags
// give each class and name a tag, with which the object is drawn; picture
// sets (a check box's two pictures, an image button's file) come from the
// graphics layer through a maker it installs.
#pragma once

#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "TagRef.h"
#include "TextString.h"

class Element;
class FontHandleSet;
class TextDrawState;

namespace objtext {

enum ObjectClass : std::int32_t {
    kClassFrame = 2,
    kClassGeoSpace = 3,
    kClassFormula = 7,
    kClassFormField = 8,
    kClassLink = 9,
    kClassTarget = 10,
    kClassReference = 11,
    kClassCitation = 12,
};

// The class and appearance name of a node; false for a node without one
// (any other kind, a TeX object that is neither a citation nor a
// reference to a page or number, a form field that shows no text).
bool ObjectAppearance(const Element& node, std::int32_t& objectClass, TextString& name);
// The tag the drawing state gives the node's appearance; null without an
// appearance or when the state's tags have none for it.
std::unique_ptr<TagRef> ObjectTag(const Element& node, TextDrawState* state);
// The same into an existing record; true when the state gave a tag.
bool ObjectTagProperty(const Element& node, TextDrawState* state, TagRef& out);

// Picture sets. The maker answers the set of the given name (fromFile
// false) or of one picture file (fromFile true), null when it has none.
// The maker is Services().pictureSets; null without one or when it has none.
std::unique_ptr<FontHandleSet> MakePictureSet(const TextString& name, bool fromFile);

}  // namespace objtext

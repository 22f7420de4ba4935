/*
 * Maps a node to the class number and interface name under which its drawing tag is looked up,
 * then asks the drawing state for that tag. ObjectAppearance chooses class and name from the
 * node's kind, ObjectTagProperty hands both to the state and fills a record only when a nonzero
 * tag comes back, and ObjectTag wraps that record for callers that want to own one. MakePictureSet
 * stands apart and passes its request to the installed maker.
 */
#include "text/ObjectAppearance.h"

#include "Element.h"
#include "LineLayout.h"
#include "TextDrawState.h"
#include "text/FormFieldNode.h"
#include "text/ObjectText.h"
#include "text/TexButtonNode.h"

namespace objtext {

namespace {

// The appearance names (user-interface strings).
constexpr unsigned kNameLink = 4037;
constexpr unsigned kNameReference = 4680;
constexpr unsigned kNameCitation = 4681;
constexpr unsigned kNameFormula = 4682;
constexpr unsigned kNameTarget = 4683;
constexpr unsigned kNameFormField = 4684;


}  // namespace

bool ObjectAppearance(const Element& node, std::int32_t& objectClass, TextString& name)
{
    // Both outputs are cleared first, so a false answer always leaves class 0 and an empty name,
    // whatever the caller passed in.
    objectClass = 0;
    name = TextString();
    switch (node.Kind()) {
    case kKindTexButton: {
        const auto* button = dynamic_cast<const TexButtonNode*>(&node);
        if (!button) return false;
        if (button->SubKind() == texobj::kCitation) {
            objectClass = kClassCitation;
            name = UiText(kNameCitation, "Citation");
            return true;
        }
        if (!button->IsPageReference()) return false;
        objectClass = kClassReference;
        name = UiText(kNameReference, "Reference");
        return true;
    }
    // Frames and the next kind succeed with the name still empty, so callers must test the answer
    // and not the name.
    case kKindFrame: objectClass = kClassFrame; return true;
    case kKindGeoSpace: objectClass = kClassGeoSpace; return true;
    case kKindWyrInput: {
        const auto* field = dynamic_cast<const FormFieldNode*>(&node);
        if (!field || !field->IsTextLike()) return false;
        objectClass = kClassFormField;
        name = UiText(kNameFormField, "Form Field");
        return true;
    }
    case kKindFormula:
        objectClass = kClassFormula;
        name = UiText(kNameFormula, "Formula");
        return true;
    case kKindTexLink:
    case kKindZksLink:
        objectClass = kClassLink;
        name = UiText(kNameLink, "Link");
        return true;
    case kKindTarget:
        objectClass = kClassTarget;
        name = UiText(kNameTarget, "Target");
        return true;
    default: return false;
    }
}

bool ObjectTagProperty(const Element& node, TextDrawState* state, TagRef& out)
{
    std::int32_t objectClass = 0;
    TextString name;
    if (!state || !ObjectAppearance(node, objectClass, name)) return false;
    const std::int32_t tagId = state->TagProperty(objectClass, name);
    if (tagId == 0) return false;
    // The new record keeps the store that out came with. This is the only write to out, so a
    // failed lookup leaves the caller's record as it was.
    out = TagRef::Make(out.store, tagId, objectClass);
    return true;
}

std::unique_ptr<TagRef> ObjectTag(const Element& node, TextDrawState* state)
{
    TagRef tag = TagRef::Make(nullptr, 0, 0);
    if (!ObjectTagProperty(node, state, tag)) return nullptr;
    return std::make_unique<TagRef>(tag);
}

std::unique_ptr<FontHandleSet> MakePictureSet(const TextString& name, bool fromFile)
{
    if (!Services().pictureSets || name.IsEmpty()) return nullptr;
    return Services().pictureSets(name, fromFile);
}

}  // namespace objtext

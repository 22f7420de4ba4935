#include "ProgramServices.h"

#include <memory>

#include "DocumentFileObject.h"
#include "DocumentForms.h"
#include "ParagraphPart.h"
#include "TextNodeMakers.h"
#include "grid/GridKinds.h"
#include "math/MathNodeMakers.h"

namespace {

std::unique_ptr<PartContext> MakeParagraphPart(DocumentContext& context) {
    return std::make_unique<ParagraphPart>(context);
}

}  // namespace

void RegisterStartupNodeMakers() {
    RegisterTextNodeMakers();
    RegisterMathNodeMakers();
    RegisterGridNodeMakers();
}

void InstallDocumentFactories() {
    SetDocumentPartFactory(&MakeParagraphPart);
    InstallDocumentForms();
}

void RemoveDocumentFactories() {
    SetDocumentPartFactory(nullptr);
    SetDocumentFormFieldsFactory(nullptr);
}

/*
 * Rewrites a dialog template in memory and builds the dialog from the result. Attributes set on
 * the dialog go to a painter created on first use, which stores them under type and control id. On
 * the first CreateModeless or DoModal, Prepare loads the template, rewritten if the dialog asks
 * for that, makes the controls and runs OnInitDialog. Attributes must therefore be set before that
 * first call, since later ones no longer reach the controls.
 */
#include "CustomDialog.h"

#include "AppResources.h"
#include "platform/res/Resources.h"

// ---- DialogPainter ----

const DialogPainter::Attribute* DialogPainter::Lookup(int type, unsigned controlId) const
{
    auto found = attributes_.find({type, controlId});
    if (found != attributes_.end()) return &found->second;
    // Falls back to the entry for id 0, which serves as the default. An exact entry replaces the
    // default entirely; the two are not combined.
    if (controlId != 0) {
        found = attributes_.find({type, 0u});
        if (found != attributes_.end()) return &found->second;
    }
    return nullptr;
}

bool DialogPainter::Find(int type, unsigned controlId, bool allowGeneric) const
{
    if (attributes_.count({type, controlId})) return true;
    return allowGeneric && controlId != 0 && attributes_.count({type, 0u});
}

// Leaves out untouched when there is no entry, so callers may preset it.
bool DialogPainter::GetNumber(int type, std::uint32_t& out, unsigned controlId) const
{
    const Attribute* attribute = Lookup(type, controlId);
    if (!attribute) return false;
    out = attribute->number;
    return true;
}

// The flag tells an entry that was given a string, even an empty one, from an entry that holds
// just a number.
bool DialogPainter::GetObject(int type, std::string& out, unsigned controlId) const
{
    const Attribute* attribute = Lookup(type, controlId);
    if (!attribute || !attribute->hasObject) return false;
    out = attribute->object;
    return true;
}

void DialogPainter::SetNumber(int type, std::uint32_t number, unsigned controlId) { attributes_[{type, controlId}].number = number; }

void DialogPainter::SetObject(int type, const std::string& object, unsigned controlId)
{
    Attribute& attribute = attributes_[{type, controlId}];
    attribute.object = object;
    attribute.hasObject = true;
}

// An empty stored name gives length 0, the same as no name, so RewriteTemplate leaves such a
// control's class alone.
int DialogPainter::GetControlClass(std::string& out, unsigned controlId) const
{
    out.clear();
    if (!GetObject(IsEmbeddedViewControl(controlId) ? kViewClass : kClass, out, controlId)) return 0;
    return static_cast<int>(out.size());
}

void DialogPainter::SetControlClass(const std::string& name, unsigned controlId)
{
    SetObject(IsEmbeddedViewControl(controlId) ? kViewClass : kClass, name, controlId);
}

// The AND mask goes first, so bits added by the OR mask survive it. For example, style 0xF0 with
// AND 0x3F and OR 0x01 gives 0x30, then 0x31. Each mask is looked up separately, so one may come
// from the control and the other from the default.
bool DialogPainter::ModifyControlStyle(std::uint32_t& out, std::uint32_t style, unsigned controlId) const
{
    const bool view = IsEmbeddedViewControl(controlId);
    out = style;
    std::uint32_t mask = 0;
    bool found = false;
    if (GetNumber(view ? kViewStyleAnd : kStyleAnd, mask, controlId)) {
        out &= mask;
        found = true;
    }
    if (GetNumber(view ? kViewStyleOr : kStyleOr, mask, controlId)) {
        out |= mask;
        found = true;
    }
    return found;
}

// Stores both masks, so both defaults stop applying to this control. To leave one without effect,
// pass 0xFFFFFFFF for AND or 0 for OR.
void DialogPainter::SetControlStyleMasks(std::uint32_t andMask, std::uint32_t orMask, unsigned controlId)
{
    const bool view = IsEmbeddedViewControl(controlId);
    SetNumber(view ? kViewStyleAnd : kStyleAnd, andMask, controlId);
    SetNumber(view ? kViewStyleOr : kStyleOr, orMask, controlId);
}

// Works on a copy and leaves the original as it was. Masks stored for id 0 change the dialog's own
// style and also reach ordinary controls that have no masks of their own; the placeholders look
// under the view types instead.
afx::DialogTemplate DialogPainter::RewriteTemplate(const afx::DialogTemplate& original) const
{
    afx::DialogTemplate rewritten = original;
    ModifyControlStyle(rewritten.style, original.style, 0);
    for (afx::DialogControlTemplate& control : rewritten.controls) {
        std::uint32_t style = control.style;
        ModifyControlStyle(style, control.style, control.id);
        control.style = style;
        std::string name;
        if (GetControlClass(name, control.id) > 0) {
            control.className = name;
            control.kind = lwp::kCtlCustom;
        }
    }
    return rewritten;
}

// ---- CLWZCustomDlg ----

CLWZCustomDlg::CLWZCustomDlg(unsigned templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {}

CLWZCustomDlg::~CLWZCustomDlg() = default;

void CLWZCustomDlg::SetAttribute(int type, std::uint32_t number, unsigned controlId)
{
    if (!painter_) painter_ = std::make_unique<DialogPainter>();
    painter_->SetNumber(type, number, controlId);
}

void CLWZCustomDlg::SetAttributeObject(int type, const std::string& object, unsigned controlId)
{
    if (!painter_) painter_ = std::make_unique<DialogPainter>();
    painter_->SetObject(type, object, controlId);
}

// template_ is written only after a successful load, so a false return leaves it for Prepare to
// fill.
bool CLWZCustomDlg::LoadTemplate()
{
    if (!painter_) return false;
    afx::DialogTemplate original;
    if (!afx::LoadDialogTemplate(GetAppResourceHandle(), templateId_, original)) return false;
    template_ = painter_->RewriteTemplate(original);
    return true;
}

// Does the work once: when the controls exist, later calls return at once and do not build a
// second set. If the template cannot be loaded, created_ stays false and the next call tries
// again.
bool CLWZCustomDlg::Prepare()
{
    if (created_) return true;
    customTemplate_ = UsesCustomTemplate() && LoadTemplate();
    // Without a painter (or when the rewrite had nothing to work on) the
    // template is taken as the resources hold it.
    if (!customTemplate_ && !afx::LoadDialogTemplate(GetAppResourceHandle(), templateId_, template_)) return false;
    if (!template_.caption.empty()) setWindowTitle(QString::fromStdString(template_.caption));
    // Both steps are virtual and need template_ filled. OnInitDialog comes last because it may
    // look for the controls.
    BuildControls();
    created_ = true;
    return OnInitDialog();
}

void CLWZCustomDlg::BuildControls()
{
    const QSize size = afx::BuildDialogControls(template_, this);
    resize(size);
}

// Qt::Widget removes the window flag of a QDialog, so it sits inside its host as a child. Changing
// the parent or flags hides a widget in Qt, and nothing here shows it again, so that is left to
// the caller. Without any host it stays a window of its own.
bool CLWZCustomDlg::CreateModeless(QWidget* parent)
{
    QWidget* host = parent ? parent : parentWidget();
    if (host && host != parentWidget()) setParent(host, Qt::Widget);
    else if (host) setWindowFlags(Qt::Widget);
    return Prepare();
}

// -1 marks a dialog that could not be prepared, apart from the 0 and 1 of QDialog's Rejected and
// Accepted.
int CLWZCustomDlg::DoModal()
{
    if (!Prepare()) return -1;
    return exec();
}

// A dialog built from its template, whose template may be rewritten before
// its controls are made: the painter keeps per-control attributes (a window
// class name, a style AND mask and a style OR mask) and applies them to the
// template in memory. The dialogs that hold editing views turn their view
// placeholders (controls 6219 to 6229) into windows of the view's class
// this way.
#pragma once

#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/afx/Afx.h"

class DialogPainter {
public:
    // Attribute types of the template rewrite: class name, style AND mask
    // and style OR mask of a control (id 0: the dialog itself and every
    // control without a value of its own), and the same three for the
    // embedded-view placeholders.
    static constexpr int kClass = 46, kStyleAnd = 47, kStyleOr = 48;
    static constexpr int kViewClass = 49, kViewStyleAnd = 50, kViewStyleOr = 51;
    static constexpr unsigned kFirstViewControl = 6219, kLastViewControl = 6229;

    static bool IsEmbeddedViewControl(unsigned controlId) { return controlId >= kFirstViewControl && controlId <= kLastViewControl; }

    // An exact (type, control) entry; otherwise, with allowGeneric and a
    // control other than 0, the (type, 0) entry.
    bool Find(int type, unsigned controlId, bool allowGeneric) const;
    bool GetNumber(int type, std::uint32_t& out, unsigned controlId) const;
    bool GetObject(int type, std::string& out, unsigned controlId) const;
    void SetNumber(int type, std::uint32_t number, unsigned controlId);
    void SetObject(int type, const std::string& object, unsigned controlId);
    std::size_t Count() const { return attributes_.size(); }

    // The replacement class of a control (type 49 for the placeholders, 46
    // for the others); its length, 0 when there is none.
    int GetControlClass(std::string& out, unsigned controlId) const;
    void SetControlClass(const std::string& name, unsigned controlId);
    // out = style AND the control's AND mask, then OR its OR mask (each
    // only when set); true when either was found.
    bool ModifyControlStyle(std::uint32_t& out, std::uint32_t style, unsigned controlId) const;
    void SetControlStyleMasks(std::uint32_t andMask, std::uint32_t orMask, unsigned controlId);

    // A copy of the template with the dialog's style and every control's
    // class and style passed through the attributes. A control given a
    // class of its own becomes a control of that class.
    afx::DialogTemplate RewriteTemplate(const afx::DialogTemplate& original) const;

private:
    struct Attribute {
        std::uint32_t number = 0;
        std::string object;
        bool hasObject = false;
    };
    const Attribute* Lookup(int type, unsigned controlId) const;
    // Sorted by type, then control id.
    std::map<std::pair<int, unsigned>, Attribute> attributes_;
};

class CLWZCustomDlg : public QDialog {
public:
    CLWZCustomDlg(unsigned templateId, QWidget* parent);
    ~CLWZCustomDlg() override;
    CLWZCustomDlg(const CLWZCustomDlg&) = delete;
    CLWZCustomDlg& operator=(const CLWZCustomDlg&) = delete;

    unsigned TemplateId() const { return templateId_; }
    void SetAttribute(int type, std::uint32_t number, unsigned controlId);
    void SetAttributeObject(int type, const std::string& object, unsigned controlId);
    const DialogPainter* Painter() const { return painter_.get(); }

    // True when the dialog is made from the rewritten template.
    virtual bool UsesCustomTemplate() const { return !templateText_.empty(); }
    // With a painter: the template from the resources, rewritten; false
    // without a painter or without the template.
    virtual bool LoadTemplate();
    // Makes the dialog window (its controls and OnInitDialog) as a child
    // window of parent (the dialog's own parent when null); false when the
    // template is missing or the initialisation fails.
    virtual bool CreateModeless(QWidget* parent);
    // The same preparation, then a modal run: the dialog's result.
    int DoModal();
    // The template the controls were made from.
    const afx::DialogTemplate& Template() const { return template_; }

protected:
    // Makes the controls; by default as the template places them.
    virtual void BuildControls();
    // After the controls are made; false when the dialog cannot be used
    // (CreateModeless and DoModal then fail).
    virtual bool OnInitDialog() { return true; }
    void SetTemplateText(const std::string& text) { templateText_ = text; }

private:
    bool Prepare();

    unsigned templateId_;
    std::string templateText_;
    std::unique_ptr<DialogPainter> painter_;
    afx::DialogTemplate template_;
    bool customTemplate_ = false;
    bool created_ = false;
};

#pragma once
// The building and game-settings editor, one class for both twins: Form2
// (Red Alert 2 only) and Formx2 (either edition, with an edition tag).

#include "app/formwindow.h"
#include "app/windowregistry.h"

class QCheckBox;
class QLineEdit;

namespace zerabel {

/// Everything in which Form2 and Formx2 differ.
struct BuildingEditorVariant {
    WindowId id;
    WindowId unitEditor;
    bool editionAware;
};
const BuildingEditorVariant& form2Variant();
const BuildingEditorVariant& formx2Variant();

class BuildingEditor : public FormWindow {
    Q_OBJECT
public:
    BuildingEditor(AppContext& context, const BuildingEditorVariant& variant);

    void formLoad() override;

    /// The edition tag (hidden Typee): "1" Red Alert 2, "2" Yuri's Revenge.
    QString editionTag() const;
    void setEditionTag(const QString& tag);
    /// Enables Text16, Text21 and Check11 (in this order).
    void setYuriControlsEnabled(bool enabled);
    /// The selected section (hidden Text14).
    QString selectedSection() const;

    const BuildingEditorVariant& variant() const { return variant_; }

protected:
    void formUnload() override;

private:
    const BuildingEditorVariant& variant_;
    QString rulesPath_;
    QLineEdit* typee_ = nullptr;
    QLineEdit* text14_ = nullptr;
    QLineEdit* text16_ = nullptr;
    QLineEdit* text21_ = nullptr;
    QCheckBox* check11_ = nullptr;
};

} // namespace zerabel

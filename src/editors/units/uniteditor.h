#pragma once
// The unit editor, one class for both twins: Form3 (Red Alert 2 catalogues)
// and Formx3 (type lists of the rules file, with an edition tag).

#include "app/formwindow.h"
#include "app/windowregistry.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace zerabel {

/// Everything in which Form3 and Formx3 differ.
struct UnitEditorVariant {
    WindowId id;
    WindowId buildingEditor;
    bool editionAware;
};
const UnitEditorVariant& form3Variant();
const UnitEditorVariant& formx3Variant();

class UnitEditor : public FormWindow {
    Q_OBJECT
public:
    UnitEditor(AppContext& context, const UnitEditorVariant& variant);

    void formLoad() override;

    /// The edition tag (hidden Typee, Formx3 only): "red2" or "yuri".
    QString editionTag() const;
    void setEditionTag(const QString& tag);
    /// Enables Check22 ("尤里", Formx3 only).
    void setYuriControlsEnabled(bool enabled);
    /// The unit ID (hidden Text8).
    QString unitId() const;

    /// Hidden hand-over fields of the new-unit wizard.
    QLineEdit* tname() const { return tname_; }
    QLineEdit* tmode() const { return tmode_; }
    QLineEdit* timg() const { return timg_; }
    QLineEdit* tmove() const { return tmove_; }

    /// Shows the new units: empties the unit list, sets the category text to
    /// "新增兵种" (without reloading the window) and lists \a entries; then,
    /// when the list is not empty, selects (and so loads) the last entry.
    void showNewUnits(const QStringList& entries);

    const UnitEditorVariant& variant() const { return variant_; }

protected:
    void formUnload() override;

private:
    const UnitEditorVariant& variant_;
    QString rulesPath_;
    QComboBox* combo1_ = nullptr;
    QListWidget* list1_ = nullptr;
    QLineEdit* text8_ = nullptr;
    QLineEdit* typee_ = nullptr;
    QCheckBox* check22_ = nullptr;
    QLineEdit* tname_ = nullptr;
    QLineEdit* tmode_ = nullptr;
    QLineEdit* timg_ = nullptr;
    QLineEdit* tmove_ = nullptr;
};

} // namespace zerabel

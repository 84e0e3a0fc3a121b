#pragma once
// The unit editor, one class for both twins: Form3 (Red Alert 2 catalogues)
// and Formx3 (type lists of the rules file, with an edition tag).
//
// The window lists the units of one category (infantry, vehicles and ships,
// aircraft, or the units the wizard made), loads the selected unit's keys
// into its controls and saves them back. Choosing a category rebuilds the
// unit list; the other lists, filled when the window loads, keep their items
// unless the main window's rules file is no longer the one loaded, which
// reloads the whole window.

#include "ui/editorwindow.h"
#include "ui/savechanges.h"
#include "ui/windowregistry.h"
#include "editors/advanced/advancedwindow.h"
#include "editors/wizard/newunithost.h"

#include <QList>
#include <QStringList>
#include <array>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace zerabel {

class ListFilter;

/// Where a list's entries come from: the lines of a line catalogue, or a type
/// list of the rules file named through a keyed catalogue.
struct UnitListSource {
    const char* lineCatalogue;  // set for a line catalogue
    const char* typeList;       // set for a type list ...
    const char* keyedCatalogue; // ... named through this keyed catalogue
};

/// The categories of Combo1, in the order of its items.
constexpr std::size_t UnitCategoryCount = 4;

/// Everything in which Form3 and Formx3 differ.
struct UnitEditorVariant {
    WindowId id;
    WindowId buildingEditor;                                 // shown by "修改建筑" and when the window closes
    bool editionAware;                                       // holds the edition tag Typee
    bool hasYuriHouse;                                       // Check22 "尤里" and YuriCountry in the owner list
    bool yuriCountryByTag;                                   // Combo10 offers YuriCountry when the tag is "yuri"
    bool selectLastEntry;                                    // after loading: the last entry, else the first
    std::array<UnitListSource, UnitCategoryCount> unitLists; // one per category
    UnitListSource buildings;                                // the prerequisite choices of Combo6
    AdvancedCaller advancedCaller;
};
const UnitEditorVariant& form3Variant();
const UnitEditorVariant& formx3Variant();

class UnitEditor : public EditorWindow, public NewUnitHost {
    Q_OBJECT
public:
    UnitEditor(AppContext& context, const UnitEditorVariant& variant);

    void formLoad() override;

    // The edition tag (hidden Typee, Formx3 only): "red2" or "yuri".
    /// Enables Check22 ("尤里", Formx3 only).
    void setYuriControlsEnabled(bool enabled) override;
    /// The unit ID (hidden Text8).
    QString unitId() const;

    /// The hidden hand-over fields of the new-unit wizard (Tname, Tmode,
    /// Timg, Tmove), which the editor itself never reads.
    NewUnitHandOver newUnitHandOver() const override;
    void setNewUnitHandOver(const NewUnitHandOver& handOver) override;

    /// Runs the load sequence again when the main window's rules file is not
    /// the one this window loaded from: a window left hidden while another
    /// file was opened would otherwise show and save that earlier file's unit.
    void followCurrentRulesFile() override;

    /// Shows the new units: empties the unit list, sets the category text to
    /// "新增兵种" (without reloading the window) and lists \a entries; then,
    /// when the list is not empty, selects (and so loads) the last entry.
    /// The filter is cleared, so that the new unit shows.
    void showNewUnits(const QStringList& entries) override;

    /// Shows the unit of that ID, in the category that lists it.
    bool showObject(const QString& id) override;

    const UnitEditorVariant& variant() const { return variant_; }

protected:
    void formUnload() override;
    QStringList unsavedObjects() const override;
    bool saveUnsaved() override;
    void loadChosenObject() override { List1_Click(); }
    QList<SaveField> referenceFields() const override { return unitFields(); }
    QString shownSection() const override { return unitId(); }
    void reloadShownObject() override { List1_Click(); }

private:
    void buildControls();
    // The panels, in the order Tab visits them.
    QLayout* buildUnitList();
    QWidget* buildHouseFrame();
    /// A text box of the keys' table and its label.
    std::pair<QLabel*, QLineEdit*> makeTextBox(int box);
    QLayout* buildNumberBoxes(std::array<QLineEdit*, 21>& textByNumber);
    QLayout* buildPrerequisites(std::array<QLineEdit*, 21>& textByNumber);
    QLayout* buildCombos();
    QLayout* buildFlags();
    QLayout* buildButtons();
    void buildHiddenBoxes();
    void loadSequence();
    int fillUnitList(int category);
    int fillChoices();
    QStringList houseChoices() const;
    void reportLoadError(int error);
    /// Selects, and so loads, the first or the last entry after the list was filled.
    void selectEntryAfterLoad(bool last);
    void applyCategoryRules(int category);
    QStringList entriesOf(const UnitListSource& source, int* error) const;

    void Combo1_Click();
    void List1_Click();
    void loadUnit(const QString& unitId);
    void clearUnitControls();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command7_Click();

    QList<SaveField> unitFields() const;
    SaveOutcome saveUnit();
    /// The unit (its list entry) while it has unsaved changes, else nothing.
    QStringList unsavedUnit() const;
    /// No unit is shown any more (the list is being rebuilt): nothing is unsaved.
    void forgetLoadedUnit();

    const UnitEditorVariant& variant_;
    /// The category whose lists are shown.
    QString loadedCategory_;
    LoadedValues* loaded_ = nullptr;

    QComboBox* combo1_ = nullptr;
    QListWidget* list1_ = nullptr;
    ListFilter* filter_ = nullptr;
    QLineEdit* text8_ = nullptr;
    QLineEdit* tname_ = nullptr;
    QLineEdit* tmode_ = nullptr;
    QLineEdit* timg_ = nullptr;
    QLineEdit* tmove_ = nullptr;
    QLineEdit* text7_ = nullptr;
    QLabel* label5_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QLineEdit* text20_ = nullptr;
    QComboBox* combo6_ = nullptr;
    QCheckBox* check7_ = nullptr;
    QCheckBox* check22_ = nullptr;

    /// The text boxes, combos and flags, in the order of their keys' tables.
    QList<QLineEdit*> texts_;
    QList<QComboBox*> combos_;
    QList<QCheckBox*> flags_;
    OwnerBoxes owners_;
};

} // namespace zerabel

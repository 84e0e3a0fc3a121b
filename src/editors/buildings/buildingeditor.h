#pragma once
// The building and game-settings editor, one class for both twins: Form2
// (Red Alert 2 only, plain catalogues) and Formx2 (either edition, with an
// edition tag, building list from the rules file's BuildingTypes).
//
// The window has the game settings panel on top, the building list with the
// selected building's properties below it, a row of buttons and the hint line
// Text15 at the bottom. Every value shown was read from the rules file; every
// save writes its keys straight back.

#include "ui/editorwindow.h"
#include "ui/savechanges.h"
#include "ui/windowregistry.h"
#include "editors/advanced/advancedwindow.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zerabel {

class ListFilter;

/// Where a twin takes its building entries from.
enum class BuildingListSource {
    LineCatalogue, ///< every line of the catalogue is one entry
    TypeList,      ///< BuildingTypes of the rules file, named through a keyed catalogue
};

/// Which section holds the nuclear missile timer.
enum class NukeSectionRule {
    Fixed,        ///< always MultiSpecial
    ByEditionTag, ///< NukeSpecial for Yuri's Revenge, MultiSpecial otherwise
};

/// Everything in which Form2 and Formx2 differ.
struct BuildingEditorVariant {
    WindowId id;
    WindowId unitEditor;
    AdvancedCaller advancedCaller;
    /// Holds an edition tag (Typee) and the Yuri-only controls Text16, Text21, Check11.
    bool editionAware;

    BuildingListSource buildingSource;
    const char* buildingCatalogue; // buiding.dat or ybuiding.dat
    const char* weaponCatalogue;   // weapons.dat or yweapons.dat

    /// The twelve settings are read by the load step (else only by "读入数据").
    bool loadReadsSettings;
    /// Command10 "读入数据" exists; the settings save waits for a first read.
    bool hasReadButton;
    const char16_t* settingsSaveCaption; // Command2
    NukeSectionRule nukeRule;
    /// Text16 and Text21 edit the Genetic Converter and Psychic Dominator timers.
    bool yuriTimers;

    const char* powerBox;   // text box of Power
    const char* powerLabel; // its label (only Label29 carries a hint)
    /// Check11 "尤里" is an owner box (YuriCountry, written last).
    bool yuriOwnerBox;
    /// The house combo gets "YuriCountry" when the edition tag is "2".
    bool yuriHouseChoiceByTag;
};
const BuildingEditorVariant& form2Variant();
const BuildingEditorVariant& formx2Variant();

class BuildingEditor : public EditorWindow {
    Q_OBJECT
public:
    BuildingEditor(AppContext& context, const BuildingEditorVariant& variant);

    void formLoad() override;
    void fillForWarmUp() override;

    // The edition tag (hidden Typee, Formx2 only): "1" Red Alert 2, "2" Yuri's Revenge.
    /// Enables Text16, Text21 and Check11 (in this order).
    void setYuriControlsEnabled(bool enabled) override;
    /// The selected section (hidden Text14).
    QString selectedSection() const;

    const BuildingEditorVariant& variant() const { return variant_; }

protected:
    void formUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QStringList unsavedObjects() const override;
    bool saveUnsaved() override;
    void loadChosenObject() override { List1_Click(); }
    QList<SaveField> referenceFields() const override { return buildingFields() + settingsFields(); }
    QString shownSection() const override { return selectedSection(); }
    void reloadShownObject() override { List1_Click(); }
    void sectionsChanged(const QStringList& sections) override;
    /// Choosing another building leaves the building shown, not the settings.
    bool mayLeaveShownObject() override;

private:
    void buildSettingsPanel(QGridLayout* grid);
    QWidget* buildBuildingHalf();
    // The panels of the building half, in the order Tab visits them.
    QLayout* buildBuildingList(QWidget* half);
    QLayout* buildPropertyGrid(QWidget* half);
    QWidget* buildOwnerFrame(QWidget* half);
    void installHints();

    void readSettings();
    /// The section of the nuclear missile timer for the file's edition.
    QString nukeSection() const;
    void clearBuildingControls();

    QList<SaveField> buildingFields() const;
    QList<SaveField> settingsFields() const;
    SaveOutcome saveBuilding();
    SaveOutcome saveSettings();
    /// The building (its list entry) while it has unsaved changes, else nothing.
    QStringList unsavedBuilding() const;
    /// "游戏设置" while the settings have unsaved changes, else nothing.
    QStringList unsavedSettings() const;

    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void List1_Click();
    void Label10_Click();

    QLineEdit* box(const char* name) const;

    const BuildingEditorVariant& variant_;
    LoadedValues* buildingLoaded_ = nullptr;
    LoadedValues* settingsLoaded_ = nullptr;

    QLineEdit* text14_ = nullptr;
    QLineEdit* text15_ = nullptr;
    QLineEdit* geneticBox_ = nullptr; // Text16 on Formx2
    QLineEdit* psychicBox_ = nullptr; // Text21 on Formx2
    QLineEdit* powerBox_ = nullptr;   // Text16 on Form2, Text22 on Formx2
    QCheckBox* check11_ = nullptr;
    QCheckBox* check10_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QListWidget* list1_ = nullptr;
    ListFilter* filter_ = nullptr;
    QComboBox* combos_[6] = {};
    QPushButton* command2_ = nullptr;
    QHash<QString, QLineEdit*> boxes_;
    OwnerBoxes owners_;
};

} // namespace zerabel

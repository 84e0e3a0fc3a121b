#pragma once
// The new-unit wizard: step one (Form4, kind and name) and step two (Form5,
// appearance, movement and generation).
//
// The two steps talk to each other only through the hidden hand-over fields
// (Tname, Tmode, Timg, Tmove) of the unit editor that opened the wizard, Form3
// or Formx3, and the wizard ends in that editor, so that the user goes on in
// the editor of the file's edition.

#include "ui/formwindow.h"
#include "ui/windowregistry.h"

#include <QStringList>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zerabel {

class UnitEditor;

/// Whether a new unit's name draws the warning of step one: its first
/// character lies outside "A" (65) to "z" (122), or it has fewer than 2 or
/// more than 8 characters. Only the first character is looked at.
bool newUnitNameDrawsWarning(const QString& name);

/// The catalogue line a generation records in new.dat: "name=新增兵种 N".
QString newUnitCatalogueLine(const QString& name, int number);

/// A number from 1 to 99999999 drawn from a generator seeded from the time of day.
int drawNewUnitNumber();

class WizardStepOne : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepOne(AppContext& context);

    /// Starts a run of the wizard for the unit editor \a opener: it takes the
    /// hand-over and is shown again when the wizard ends.
    void start(WindowId opener);

    /// The kind text of the chosen option: "1" infantry, "2" vehicle or ship, "3" aircraft.
    QString kindText() const;

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();

    WindowId opener_ = WindowId::Form3;
    QButtonGroup* kinds_ = nullptr;
    QLineEdit* text1_ = nullptr;
};

class WizardStepTwo : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepTwo(AppContext& context);

    /// Takes over from step one for the unit editor \a opener. The first time
    /// since the step was made it fills the appearance list from the kind in
    /// that editor's Tmode; later runs keep the list.
    void start(WindowId opener);

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();
    /// Why the name cannot be generated into the rules file, or "" when it can.
    QString nameRefusal(const QString& name, const QString& rulesPath) const;
    UnitEditor* unitEditor() const;

    WindowId opener_ = WindowId::Form3;
    bool appearancesFilled_ = false;
    QComboBox* combo1_ = nullptr;
    QButtonGroup* movements_ = nullptr;
};

/// "新增兵种车辆" of a unit editor: shows step one for a run of the wizard
/// that hands over to and ends in \a opener (Form3 or Formx3).
void openNewUnitWizard(AppContext& context, WindowId opener);

} // namespace zerabel

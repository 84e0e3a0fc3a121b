#pragma once
// The new-unit wizard: step one (Form4, kind and name) and step two (Form5,
// appearance, movement and generation).
//
// The two steps talk to each other only through the hidden hand-over fields
// of the Red Alert 2 unit editor (Form3: Tname, Tmode, Timg, Tmove), and the
// wizard always ends in Form3, whichever unit editor opened it.

#include "app/formwindow.h"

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

    /// The kind text of the chosen option: "1" infantry, "2" vehicle or ship, "3" aircraft.
    QString kindText() const;

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();

    QButtonGroup* kinds_ = nullptr;
    QLineEdit* text1_ = nullptr;
};

class WizardStepTwo : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepTwo(AppContext& context);

    /// Fills the appearance list from the kind held in Form3's Tmode.
    void formLoad() override;

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();
    /// Why the name cannot be generated into the rules file, or "" when it can.
    QString nameRefusal(const QString& name, const QString& rulesPath) const;
    UnitEditor* unitEditor() const;

    QComboBox* combo1_ = nullptr;
    QButtonGroup* movements_ = nullptr;
};

} // namespace zerabel

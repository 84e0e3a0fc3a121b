#pragma once
// The new-unit wizard: step one (Form4, kind and name) and step two (Form5,
// appearance, movement and generation).
//
// The two steps talk to each other only through the hidden hand-over fields
// (Tname, Tmode, Timg, Tmove) of the unit editor that opened the wizard, Form3
// or Formx3, and the wizard ends in that editor, so that the user goes on in
// the editor of the file's edition. What a generation writes is planned
// without any window (session/newunit.h).

#include "newunithost.h"
#include "session/newunit.h"
#include "ui/formwindow.h"
#include "ui/windowregistry.h"

#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zerabel {

class WizardStepOne : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepOne(AppContext& context);

    /// Starts a run of the wizard for the unit editor \a opener: it takes the
    /// hand-over and is shown again when the wizard ends.
    void start(WindowId opener);

    /// The kind of the chosen option.
    session::UnitKind kind() const;

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();

    WindowId opener_ = WindowId::Form3;
    /// Until Next is pressed, the run has not shown step two yet.
    bool freshRun_ = true;
    QButtonGroup* kinds_ = nullptr;
    QLineEdit* text1_ = nullptr;
};

class WizardStepTwo : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepTwo(AppContext& context);

    /// Takes over from step one for the unit editor \a opener: the appearance
    /// list is filled from the kind in that editor's Tmode, and the ways of
    /// moving offered fit it. The first time in a run of the wizard, or for
    /// another kind, nothing is chosen yet (the appearance reads "请选择...",
    /// the name players see is empty, the way of moving is the kind's
    /// first); back from step one with the same kind, the choices stay.
    /// Whether the model is copied is the program's setting, kept as the
    /// user ticks it.
    void start(WindowId opener, bool freshRun);

protected:
    void formUnload() override;

private:
    void Command1_Click();
    void Command2_Click();
    void showUnitEditor();
    /// Offers the ways of moving that fit the kind and the model of the
    /// appearance; a choice no longer offered falls back to the kind's first.
    void offerMovements();
    /// The hint line: what a generation would write, and where.
    void updateHint();
    NewUnitHost* unitEditor() const;
    /// The name players see, as typed (blanks around it dropped).
    QString shownName() const;
    /// What the success message says was written.
    static QString successText(const session::NewUnitCommit& planned, const session::NewUnitRequest& request);

    WindowId opener_ = WindowId::Form3;
    /// The kind the appearance list was filled for ("" before the first fill).
    QString filledKind_;
    /// The string table the name players see would be written into.
    catalogue::NameTableTarget nameTable_;
    QComboBox* combo1_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QButtonGroup* movements_ = nullptr;
    QLineEdit* text2_ = nullptr;
};

/// "新增兵种车辆" of a unit editor: shows step one for a run of the wizard
/// that hands over to and ends in \a opener (Form3 or Formx3).
void openNewUnitWizard(AppContext& context, WindowId opener);

} // namespace zerabel

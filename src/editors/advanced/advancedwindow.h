#pragma once
// The advanced properties window (Form7): promotion weapons, the vehicle a
// building undeploys into and the building a vehicle deploys into, for the
// item selected in the editor that opened it.

#include "ui/editorwindow.h"
#include "ui/savechanges.h"
#include "ui/windowregistry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zerabel {

/// Which editor opened the advanced window; the window acts on its selection.
enum class AdvancedCaller { Form2 = 1, Formx2 = 2, Form3 = 3, Formx3 = 4 };

/// The window of an opening editor.
WindowId callerWindow(AdvancedCaller caller);
/// Building editors show the building presentation, unit editors the unit one.
bool isBuildingCaller(AdvancedCaller caller);

class AdvancedWindow : public EditorWindow {
    Q_OBJECT
public:
    explicit AdvancedWindow(AppContext& context);

    /// Sets the window up for \a section of the item selected in \a caller:
    /// records the caller code, hides the other presentation's controls,
    /// takes the current rules path and shows the section's relations.
    void start(AdvancedCaller caller, const QString& section);

    /// The section the window reads and writes.
    QString targetSection() const { return section_; }

protected:
    void formUnload() override;
    QStringList unsavedObjects() const override;
    bool saveUnsaved() override { return save() != SaveOutcome::Stopped; }
    QList<SaveField> referenceFields() const override { return fields(); }

private:
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Command1_Click();
    void Command2_Click();
    /// Empties \a combo (list and text) and lists \a entries with no text chosen.
    static void refill(QComboBox* combo, const QStringList& entries);
    QList<SaveField> fields() const;
    SaveOutcome save();

    AdvancedCaller caller_ = AdvancedCaller::Form2;
    QString section_;

    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QLabel* label1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QLabel* label2_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QComboBox* combo3_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QComboBox* combo4_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    /// The status line: what the last save did.
    QLineEdit* text2_ = nullptr;
    LoadedValues* loaded_ = nullptr;
};

/// Opens the advanced window for \a selection, the item selected in \a
/// caller, in the building or the unit presentation. Returns false, after
/// telling the user, when nothing is selected there; the caller then stays
/// shown. On true the caller hides itself.
bool openAdvancedWindow(AppContext& context, AdvancedCaller caller, const QString& selection);

} // namespace zerabel

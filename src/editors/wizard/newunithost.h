#pragma once
// The hand-over between the new-unit wizard and the unit editor that opens
// it, the one thing of the unit editor the wizard knows.

#include <QString>
#include <QStringList>

namespace zerabel {

/// The hidden hand-over fields of a unit editor, as text: the name and kind
/// from step one, the appearance and the movement code from step two.
struct NewUnitHandOver {
    QString name;
    QString kind;
    QString appearance;
    QString movement;
};

/// What the wizard asks of the unit editor that opened it (where it hands
/// over and ends): implemented by the unit editor, so that the wizard needs
/// no unit editor of its own.
class NewUnitHost {
public:
    /// Reloads the editor when the main window's rules file is not the one it shows.
    virtual void followCurrentRulesFile() = 0;
    virtual NewUnitHandOver newUnitHandOver() const = 0;
    virtual void setNewUnitHandOver(const NewUnitHandOver& handOver) = 0;
    /// The result of a generation: the editor lists \a entries (the lines of
    /// new.dat) under "新增兵种" and loads the last one.
    virtual void showNewUnits(const QStringList& entries) = 0;

protected:
    ~NewUnitHost() = default;
};

} // namespace zerabel

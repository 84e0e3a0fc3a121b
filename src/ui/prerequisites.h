#pragma once
// 增加前提, as the building and unit editors do it: the building chosen or
// typed in the choices box joins the prerequisite list, and the hint line
// says what happened, also when nothing could be added.

#include <QString>

class QComboBox;
class QLineEdit;

namespace zerabel::rules {
class RulesReading;
}

namespace zerabel {

/// The game's generic prerequisites, which stand for any building of a kind
/// (POWER is any power plant): POWER, FACTORY, BARRACKS, RADAR, TECH, PROC.
bool isGenericPrerequisite(const QString& id);

/// Adds to \a list the building that \a choices shows: a list entry
/// ("GAPILE=盟军兵营"), or an ID typed alone that the rules file (\a reading)
/// defines, that the choices list, or that is a generic prerequisite (an ID
/// already listed is listed again). An unknown ID or an empty box adds nothing.
/// Returns what to say in the hint line.
QString addChosenPrerequisite(QLineEdit* list, const QComboBox* choices, const rules::RulesReading* reading);

} // namespace zerabel

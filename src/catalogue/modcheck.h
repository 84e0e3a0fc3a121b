#pragma once
// The check of a mod: the rules file's own (referencecheck.h), its objects
// against the art file (artcheck.h), and the names players see: a UIName=
// whose label no string table of the game folder holds is a 警告 on its
// line, for the game shows "MISSING:<label>" in its place.

#include "references/referencecheck.h"

#include <vector>

namespace zerabel::catalogue {

class StringTables;

/// The labels of the UIName= lines the game reads for the file's objects
/// that none of \a tables holds, each line once; none when \a tables is
/// empty (the game folder has no table: nothing to look in).
std::vector<rules::Finding> checkLabels(const rules::ReferenceModel& model, const StringTables& tables);

/// Every finding of the mod: checkRules(), then, when the file's names are
/// checked, checkArt() against \a art and checkLabels() against \a tables
/// (each skipped when null), by file and line, the art file's last.
rules::CheckReport checkMod(const rules::ReferenceModel& model, const rules::RulesReading* art,
                            const StringTables* tables);

} // namespace zerabel::catalogue

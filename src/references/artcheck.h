#pragma once
// The check of a rules file against its art file: the picture of every
// building, vehicle, aircraft and infantry the game makes is the art section
// its Image= names (its own ID without one), looked up by exact name.
//
// - 错误: a registered object whose art section does not exist: the game
//   shows nothing of it or stops; a name matching an art section only in
//   other capitals is its own finding, for the game it names nothing too.
//   Each stands on the rules line that names the art section: the Image=
//   line the game reads (a parent's, when inherited), else the object's
//   section header.
// - 提示: an Image= inside the art section of an infantry, vehicle or
//   aircraft: the game reads the picture's name from the rules file only, so
//   that line does nothing. It stands on the art file's line.

#include "referencecheck.h"

#include <vector>

namespace zerabel::rules {

/// The findings of \a model's objects against the art file \a art, in the
/// order of their files and lines, the rules file's first. Findings in the
/// art file have Finding::art set, their file indexes \a art's files.
std::vector<Finding> checkArt(const ReferenceModel& model, const RulesReading& art);

} // namespace zerabel::rules

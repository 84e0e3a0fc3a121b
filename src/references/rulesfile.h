#pragma once
// A rules file read from disk as the game reads it: the main file and its
// include files, by the engine the user chose or the one the files show.
// The reference check, its cache and the command line read files this way.

#include "rules/engine.h"
#include "rules/reading.h"

#include <QString>

#include <memory>
#include <optional>

namespace zerabel::rules {

/// The reading of the rules file \a path with its include files (read from
/// its folder), by \a engine, or when none is given by the engine
/// detectEngine() finds from the marks of the main file and its include files
/// and the game folder (the main file's folder). nullptr when the main file
/// cannot be read.
std::shared_ptr<const RulesReading> readRulesFile(const QString& path, std::optional<Engine> engine = std::nullopt);

/// The reading of a main file's bytes, as readRulesFile() makes it from the bytes on disk.
std::shared_ptr<const RulesReading> readRulesBytes(const QString& path, const QByteArray& bytes,
                                                   std::optional<Engine> engine = std::nullopt);

} // namespace zerabel::rules

#pragma once
// Files for tests: GBK text files, raw bytes, the corpus of real rules files.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include "rules/reading.h"

namespace zerabel::test {

/// The game's reading of the rules file at \a path as it is now (the profile
/// layer's copy of it, so that a file unchanged gives the same bytes); an
/// empty reading when it cannot be read.
rules::RulesReading readingOf(const QString& path, rules::Engine engine = rules::Engine::Game);

/// Include files held in memory: their bytes by their file names.
using IncludeFiles = QMap<QString, QByteArray>;
/// The reading of \a bytes as the main file /mod/rulesmd.ini by \a engine,
/// its include files found by their names in \a includes.
std::shared_ptr<const rules::RulesReading> readingWithIncludes(const QByteArray& bytes, rules::Engine engine,
                                                               const IncludeFiles& includes = {});

/// Writes \a text to \a path as GBK, byte for byte as given (no line-end changes).
void writeGbk(const QString& path, const QString& text);
/// Writes raw bytes.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
/// The GBK-decoded content of a file.
QString readGbk(const QString& path);
/// \a text encoded as GBK (the test stops when it cannot be).
QByteArray gbk(const QString& text);

/// The backups (*.bak) in \a dir, by name.
QStringList backups(const QString& dir);

/// The corpus of real rules files, or an empty list when it is absent.
QStringList corpusFiles();
QString corpusDir();
/// The shipped data folder of the source tree.
QString sourceDataDir();

} // namespace zerabel::test

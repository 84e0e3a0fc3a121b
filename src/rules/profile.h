#pragma once
// Profile access: the only way a value of an INI-format file (the rules file
// and the keyed catalogues) is read or written.
//
// Reads behave as the Windows profile calls do: sections and keys are found
// without regard to letter case and with the blanks around the given names
// ignored; the value is the text after the first "=" with the blanks at both
// ends removed (a trailing ";" comment stays part of it), at most 254 bytes
// of its GBK form, and "" whenever the file, the section or the key is
// missing. When a section or a key occurs twice, the first occurrence is the
// one read and the one written.
//
// Writes keep the file byte for byte: an existing entry gets its new value in
// place (its key text, the blanks around its value and its line end stay), a
// new key goes after the last entry of its section, a new section is appended
// at the end of the file, and every line a write does not address is left as
// it was. A write replaces the file atomically; when it cannot be made, the
// file is untouched and the write reports failure.
//
// Files are parsed once and served from memory; every call first checks that
// the file on disk is still the one parsed, so a change made by any window or
// by another program is seen by the next read.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerabel::rules {

/// One value of a file; "" when the file, the section or the key is missing.
QString GetFromINI(const QString& section, const QString& key, const QString& file);

/// Writes one value. Returns false when the write was refused (a name or value
/// holding a line break or NUL, an empty section or key, a key holding "=", a
/// section holding "]", text that GBK cannot hold) or the file could not be
/// replaced (read-only, missing folder, I/O error); the file is then untouched.
bool WriteToINI(const QString& section, const QString& key, const QString& value, const QString& file);

/// What a write does when the file does not exist: create it (as a single
/// write does), or fail (the saves of the editors, whose rules file was
/// removed behind their back: a new file holding one object would not be it).
enum class IfMissing { Create, Fail };

struct IniWrite {
    QString section;
    QString key;
    QString value;
};

/// Applies several writes in order and replaces the file once. The bytes that
/// result are those of the writes made one by one with WriteToINI; a refused
/// write is skipped and the others still apply. Returns false when any write
/// was refused or the file could not be replaced (then nothing is written).
bool WriteManyToINI(const QList<IniWrite>& writes, const QString& file, IfMissing ifMissing = IfMissing::Create);

/// Switches the in-memory cache on or off (the benchmark measures what it buys).
/// With the cache off every call reads and parses the file afresh.
void setProfileCacheEnabled(bool enabled);
/// Forgets every cached file.
void clearProfileCache();

// ---------------------------------------------------------------------------
// Whole sections: for callers that ask about a section rather than one key
// (the new-unit wizard must not generate into an object that already exists).

/// Whether the file holds a section of that name (matched as reads match
/// names, the first occurrence); false when the file is missing or unreadable.
bool sectionExists(const QString& section, const QString& file);

/// The values of the entries of a section (its first occurrence), in file
/// order, each with the blanks at both ends removed (a ";" comment stays, as
/// in reads); empty when the file or the section is missing.
QStringList sectionValues(const QString& section, const QString& file);

} // namespace zerabel::rules

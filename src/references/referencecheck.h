#pragma once
// The reference check: what in a rules file points nowhere or stands twice.
//
// Four kinds of finding, each on the line that holds the fault:
// - a value names an object the file does not define (a weapon without a
//   section, a prerequisite no building or generic group has, an owner that
//   is no country); the values that name nothing ("none", empty) and the
//   names the game knows itself (the generic groups, the armor types) are none;
// - a type-list entry whose object has no section;
// - an ID registered twice (twice in one type list, or in two lists whose
//   objects need sections of their own, which would then share one);
// - a key that stands twice in one section (also across the blocks of a
//   section that stands twice): the game reads the first and ignores the rest,
//   so nothing of the later line is checked further.

#include "referencemodel.h"

#include <QString>

#include <vector>

namespace zerabel::rules {

enum class FindingKind {
    Dangling,        // a value names nothing the file defines
    NoSection,       // a type-list entry without a section
    RegisteredTwice, // an ID registered again
    DuplicateKey,    // a key that stands twice in one section
};

struct Finding {
    FindingKind kind = FindingKind::Dangling;
    int line = 0;         // the line at fault
    QString section;      // its section, as the file spells it
    QString key;          // its key, as the file spells it
    QString value;        // its value, as the game reads it
    QString name;         // the name at fault (Dangling, NoSection, RegisteredTwice)
    QString expected;     // Dangling: the id of the kind the key names
    QStringList actual;   // Dangling: the kinds the name has instead, when it has one
    QStringList lists;    // Dangling: the type lists a section of that name lacks registration in
    int otherLine = 0;    // RegisteredTwice, DuplicateKey: the line the game reads
    QString otherSection; // RegisteredTwice: the type list of that line
};

/// Whether the file's names are checked: a part of a rules file (no type
/// list at all, as a fragment a mod pastes or includes) names what the rest
/// defines, so only its keys are.
bool checksNames(const ReferenceModel& model);

/// Every finding of the file, by line.
std::vector<Finding> checkReferences(const ReferenceModel& model);

enum class MessageLanguage { Chinese, English };

/// What is wrong, in one sentence of that language (without the line and key).
QString findingMessage(const Finding& finding, const ReferenceTable& table, MessageLanguage language);

/// A short name of the finding's kind for machines: "dangling", "no-section",
/// "registered-twice", "duplicate-key".
QString findingKindName(FindingKind kind);

} // namespace zerabel::rules

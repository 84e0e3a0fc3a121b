#pragma once
// What a mod changes against another reading of the rules (the stock file,
// any file, a backup of the mod): both as the game reads them, object by
// object.
//
// Every section of either reading is looked at by its exact name, and in it
// every key the game reads there: its own, an Ares "[Child]:[Parent]" copy,
// a Phobos $Inherits value (an inherited value counts as the section's). A
// key is changed when both read it with other values, added when only the
// mod reads it, removed when only the base does. Values are compared as the
// game reads them (up to ";", blanks around removed), names with their
// capitals, as the reading tells them apart. Ares "+=" list entries have no
// key of their own: an entry is added or removed by its value.
//
// A section without keys reads like no section in every look-up, so that
// a header alone is no change.

#include "rules/reading.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace zerabel::session {

/// One key of one section that differs.
struct KeyChange {
    enum Kind { Changed, Added, Removed };
    Kind kind = Changed;
    QStringView key;   ///< as the mod spells it ("+" for an Ares "+=" entry)
    QStringView base;  ///< the base's value; empty when added
    QStringView value; ///< the mod's value; empty when removed
    int line = -1;     ///< the mod's line the game reads (index into lines()); -1 when removed
    int baseLine = -1; ///< the base's line; -1 when added
    bool appended() const { return key == u"+"; }
};

/// The changes of one section, in the mod's order of its keys, the removed
/// ones after them in the base's order.
struct SectionChanges {
    QStringView name;
    int section = -1;     ///< in the mod's reading; -1 when only the base has it
    int baseSection = -1; ///< in the base's reading; -1 when only the mod has it
    std::vector<KeyChange> changes;
    int changed = 0, added = 0, removed = 0;
};

/// The comparison of two readings. It keeps both, and every text it gives
/// is a view into them.
class Comparison {
public:
    Comparison() = default;
    Comparison(std::shared_ptr<const rules::RulesReading> base, std::shared_ptr<const rules::RulesReading> mod);

    const rules::RulesReading& base() const { return *base_; }
    const rules::RulesReading& mod() const { return *mod_; }
    std::shared_ptr<const rules::RulesReading> baseReading() const { return base_; }
    std::shared_ptr<const rules::RulesReading> modReading() const { return mod_; }

    /// The sections that differ: the mod's in its order, then those only the base has.
    const std::vector<SectionChanges>& sections() const { return sections_; }
    int changed() const { return changed_; }
    int added() const { return added_; }
    int removed() const { return removed_; }
    int count() const { return changed_ + added_ + removed_; }
    bool equal() const { return sections_.empty(); }

    /// Whether the section of that exact name differs (for marking objects in lists).
    bool differs(QStringView section) const { return index_.contains(section); }
    /// The changes of that section; nullptr when it does not differ.
    const SectionChanges* changesOf(QStringView section) const;
    /// The names of the sections that differ, in the order of sections().
    QStringList changedSections() const;

    /// Where a line of either reading stands, for the user: "12", or
    /// "includes/weapons.ini:12" for a file other than the main one.
    static QString place(const rules::RulesReading& reading, int line);

private:
    std::shared_ptr<const rules::RulesReading> base_;
    std::shared_ptr<const rules::RulesReading> mod_;
    std::vector<SectionChanges> sections_;
    QHash<QStringView, int> index_;
    int changed_ = 0, added_ = 0, removed_ = 0;
};

/// Compares \a mod with \a base (both kept by the result).
std::shared_ptr<const Comparison> compareReadings(std::shared_ptr<const rules::RulesReading> base,
                                                  std::shared_ptr<const rules::RulesReading> mod);

} // namespace zerabel::session

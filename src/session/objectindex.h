#pragma once
// Every object of a mod, by kind: the index under the window "所有对象".
//
// Each section the game reads (in the main file and its include files) is
// one object of one kind. The kind comes first from the type lists that
// register the section ([BuildingTypes] makes a building, [Warheads] a
// warhead, [Countries] a country ...; a section two lists name goes by the
// first of them in the order of rules::ObjectKinds), then from the fixed
// names of the game-wide sections ([General], [CombatDamage], the type
// lists themselves ...), then from the values the game reads that name it (a
// Primary= of a unit makes a weapon, that weapon's Projectile= a projectile
// and its Warhead= a warhead), as the reference model (references/
// referencemodel.h) follows them. A weapon, projectile or warhead that
// nothing names (left over, or kept for later) is known by its keys: those
// that, in this file, only sections of that kind carry. A section none of
// that reaches is "其他". The sides are the keys of [Sides]: a side with no
// section of its own (or whose section is a country) is an object of its own
// line there.
//
// Names match as the game matches them: exactly ([VIRUS] the infantry and
// [Virus] the warhead are two objects).
//
// Made once per reading (through RulesSession::derived), it holds no view of
// the reading and may be kept as long as a window needs it.

#include "rules/objectkinds.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace zerabel::catalogue {
class StringTables;
}

namespace zerabel::rules {
class ReferenceModel;
class RulesReading;
} // namespace zerabel::rules

namespace zerabel::session {

/// What made an object the kind it is.
enum class KindOrigin {
    List,      ///< its kind's type list registers it (for a side: a key of [Sides])
    Global,    ///< one of the game-wide sections of the stock files
    Reference, ///< a value names it as that kind
    Keys,      ///< nothing names it, but its keys are those only that kind's objects carry
    None,      ///< none of that: "其他"
};

/// One object of the index.
struct IndexedObject {
    QString id; ///< the section's name as the file spells it (a side's key)
    rules::ObjectKind kind = rules::ObjectKind::Other;
    QString name;     ///< the name the player sees; "" when nothing names it
    int section = -1; ///< index into the reading's sections(); -1 for a side without a section
    int file = 0;     ///< where it is defined: its first header (a side without a section: its line of [Sides])
    int line = 0;     ///< 1 for the file's first line
    KindOrigin origin = KindOrigin::None;
    /// Registered by its kind's type list (the editors of the four lists list it).
    bool listed() const { return origin == KindOrigin::List; }
};

/// The keys of a reading, each spelling numbered once, and what the index
/// reads of its lines: made apart, so that it may be made while the
/// reference model is. Holds views of the reading's text.
struct KeyNumbers {
    QHash<QStringView, int> ids;    ///< spelling -> number
    std::vector<QStringView> texts; ///< by number
    std::vector<int> lineKeys;      ///< by line: its key's number; -1 for a line not read or "+="
    std::vector<int> lineSections;  ///< by line: its section
    std::vector<char> inherits;     ///< by section: takes keys from others (Ares "[A]:[B]", Phobos $Inherits)
    static KeyNumbers of(const rules::RulesReading& reading);
};

class ObjectIndex {
public:
    /// Ids of the catalogue beside the program and their names (the name a
    /// player knows an object of the stock game by), exact ids.
    using CatalogueNames = QHash<QString, QString>;

    ObjectIndex() = default;
    /// The index of the reading \a model was made of (what its values name,
    /// as the reference model follows them), the names through \a tables
    /// (may be null: no string tables) and \a catalogue.
    static ObjectIndex make(const rules::ReferenceModel& model, const catalogue::StringTables* tables = nullptr,
                            const CatalogueNames& catalogue = {});
    /// The same, with the keys of the model's reading numbered already.
    static ObjectIndex make(const rules::ReferenceModel& model, KeyNumbers keys,
                            const catalogue::StringTables* tables = nullptr, const CatalogueNames& catalogue = {});
    /// The same, the reference model made of \a reading.
    static ObjectIndex make(std::shared_ptr<const rules::RulesReading> reading,
                            const catalogue::StringTables* tables = nullptr, const CatalogueNames& catalogue = {});

    /// Every object, kind by kind in the order of rules::ObjectKinds, each
    /// kind in the order the game reads its sections.
    const std::vector<IndexedObject>& objects() const { return objects_; }
    const IndexedObject& object(int index) const { return objects_[std::size_t(index)]; }
    int size() const { return int(objects_.size()); }

    /// The objects of a kind: objects()[begin(kind), end(kind)).
    int begin(rules::ObjectKind kind) const { return begins_[std::size_t(kind)]; }
    int end(rules::ObjectKind kind) const { return begins_[std::size_t(kind) + 1]; }
    int count(rules::ObjectKind kind) const { return end(kind) - begin(kind); }

    /// The object of that exact id, else the first whose id matches in
    /// other capitals; -1 when none. A side and a country of one name: the
    /// country (its section). \a reading is the one the index was made of.
    int find(const rules::RulesReading& reading, QStringView id) const;
    /// The object of a section of the reading, or -1.
    int objectOfSection(int section) const;
    /// The kind of a section of the reading (Other for an index out of range).
    rules::ObjectKind kindOfSection(int section) const;

    /// Whether a section of the reading takes keys from others (Ares
    /// "[A]:[B]", Phobos $Inherits): what it reads is more than its own lines.
    bool inherits(int section) const { return inherits_[std::size_t(section)] != 0; }

    /// The keys of the files, each spelling once, by number; and by line of
    /// the reading the number of its key (-1 for a line the game does not
    /// read, or a "+=" entry). A search finds a key's lines through them.
    const QStringList& keyNames() const { return keyNames_; }
    const std::vector<int>& lineKeys() const { return lineKeys_; }

private:
    std::vector<IndexedObject> objects_;
    std::array<int, rules::ObjectKinds.size() + 1> begins_{};
    std::vector<rules::ObjectKind> sectionKinds_; // by section of the reading
    std::vector<int> objectOfSection_;            // by section: its object
    QHash<QString, int> sidesOnTheirLines_;       // the sides without a section of their own
    std::vector<char> inherits_;                  // by section
    QStringList keyNames_;
    std::vector<int> lineKeys_;
};

/// Whether \a section is one of the game-wide sections the stock files have
/// ([General], [CombatDamage], [AudioVisual], the type lists ...), exact name.
bool isGlobalSection(QStringView section);

} // namespace zerabel::session

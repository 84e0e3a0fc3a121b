#pragma once
// The objects a rules file defines and the names its values give them.
//
// A model is made from a reading of the file (rules/reading.h) and does not
// change (a window makes a new one after a save). It sees the file as the
// game reads it: the include files, the inherited keys, the value of a key
// set twice taken from its later line, "+=" entries as entries of their
// lists. Names match with their capitals, as the game finds sections: a name
// that matches only in other capitals is told apart (definitionIgnoringCase).
// The reference table (references.h) says which keys name which kind of
// object.
//
// It follows what the game reads: the sections of registered objects and the
// game-wide sections, and a section that is no registered object (a weapon, a
// projectile, a warhead) only once a value the game reads names it as one.
// A key is read where its value is read: a key inherited from a parent is a
// reference of the child, at the parent's line.
//
// A model shares the reading it was made from and may be used from any
// thread once made. The keys, values and names it gives are views of text
// the reading holds: valid while the model (or a copy of it) lives.

#include "references.h"
#include "rules/engine.h"
#include "rules/reading.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zerabel::rules {

class ReferenceModel {
public:
    using Line = RulesReading::Line;
    /// One object a value names.
    struct Reference {
        int line = -1;                     ///< index into reading().lines(): the line whose value names it
        int section = -1;                  ///< the section that reads the line (a child, for an inherited one)
        const ReferenceKey* key = nullptr; ///< the table's entry for that key in that section
        QStringView name;                  ///< the name, as the value spells it
    };
    /// Where a file defines an object.
    struct Definition {
        QString kind;    ///< the kind's id
        QString section; ///< the section holding the definition, or empty for a name the game knows
        QString
            key; ///< the key of the line naming it there (a list entry, a key of [ArmorTypes]); "" for its own section
        int file = 0; ///< index into the reading's files
        int line = 0; ///< the object's own section header when it has one, else the line naming it; 0 for a name the
                      ///< game knows
    };
    /// An entry of a type list: one object registered.
    struct Registration {
        int line = -1; ///< index into reading().lines()
        int kind = -1; ///< index into table().kinds()
    };

    /// A model of a reading.
    explicit ReferenceModel(std::shared_ptr<const RulesReading> reading,
                            const ReferenceTable& table = ReferenceTable::standard());
    /// A model of a file's bytes alone (no include files), read by \a engine.
    explicit ReferenceModel(const QByteArray& bytes, Engine engine = Engine::Game,
                            const ReferenceTable& table = ReferenceTable::standard());
    /// The model of a file on disk with its include files (rulesfile.h); nullopt when it cannot be read.
    static std::optional<ReferenceModel> fromFile(const QString& path, std::optional<Engine> engine = std::nullopt,
                                                  const ReferenceTable& table = ReferenceTable::standard());

    const ReferenceTable& table() const { return *table_; }
    const RulesReading& reading() const { return *reading_; }
    const std::shared_ptr<const RulesReading>& sharedReading() const { return reading_; }
    Line line(int index) const { return reading_->line(index); }
    /// The name of a section of the reading.
    QStringView sectionName(int section) const { return reading_->sectionName(section); }
    /// The section of that exact name, or -1.
    int findSection(QStringView name) const { return reading_->findSection(name); }
    /// The line of a key that the game reads in a section, or nullopt.
    std::optional<Line> entry(QStringView section, QStringView key) const;

    // What the file defines.

    /// The objects of a kind (its id, "building", "weapon", ...; included
    /// kinds too), as the file spells them, in read order, each once, then
    /// the names the game knows of that kind. For
    /// the kinds whose objects are sections (weapons, projectiles, warheads)
    /// the sections the game reads as that kind, and the kind's lists.
    QStringList objects(QStringView kind) const;
    /// Whether the file (or the game) defines an object of that kind and
    /// exact name. For the kinds whose objects are sections, every section counts.
    bool defines(QStringView kind, QStringView name) const;
    /// The ids of the kinds (without the including ones: "building", not
    /// "techno") of which the file defines \a name through a type list or a
    /// section's keys, or the game knows it.
    QStringList kindsOf(QStringView name) const;
    /// Where \a name is defined as an object of \a kind (any kind when empty):
    /// its section when it has one, else the line that names it in a list,
    /// or a definition with no line for names the game knows itself.
    std::optional<Definition> definition(QStringView name, QStringView kind = {}) const;
    /// The definition of an object that only other capitals than \a name's
    /// define: its section, or the line that names it so; nullopt when
    /// definition() finds it or nothing does.
    std::optional<Definition> definitionIgnoringCase(QStringView name, QStringView kind = {}) const;
    /// As the file writes a name of the kinds of \a mask (bits of kind indexes)
    /// that matches \a name only in other capitals: a registration or, for the
    /// kinds whose objects are sections, a section; "" when there is none.
    QString otherCapitals(quint32 mask, QStringView name) const;
    /// Whether an object of the kinds of \a mask has that exact name.
    bool definesMask(quint32 mask, QStringView name) const;
    /// Whether a type list (or a defining section's keys) of the kinds of
    /// \a mask registers that exact name.
    bool registers(quint32 mask, QStringView name) const;
    /// The kinds (bits of kind indexes) a section is an object of as the game
    /// reads the file: registered in a type list, a key of a defining section,
    /// or named as one by a value the game reads.
    quint32 sectionKinds(int section) const { return sectionKinds_[std::size_t(section)]; }
    /// Every entry of the type lists the game reads, in read order, each
    /// with the kind its list registers.
    const std::vector<Registration>& registrations() const { return registrations_; }

    // What values name.

    /// Whether the key \a key names objects in \a section.
    bool inScope(const ReferenceKey& key, int section) const;
    /// The table's entry for a key in a section, or nullptr when that key
    /// names no object there.
    const ReferenceKey* referenceKey(QStringView section, QStringView key) const;
    /// The names a value gives for a key: split at its separator, blanks
    /// removed, the values naming nothing left out.
    static QStringList namesIn(const ReferenceKey& key, QStringView value);
    /// Every name every value the game reads gives, by section in read
    /// order; a line read by several sections (a parent's, inherited) once
    /// for each.
    /// Collected when first asked for (once, whichever thread asks): a model
    /// made to check a value or list objects need not walk every value.
    const std::vector<Reference>& references() const { return collected().references; }
    /// The references that name \a name exactly, in read order, each line once.
    std::vector<Reference> usages(QStringView name) const;

private:
    struct KindIndex {
        std::vector<QStringView> names;              // in read order
        QHash<QStringView, int> lines;               // exact name -> the line defining it
        std::vector<std::pair<quint32, int>> folded; // foldedNameHash -> index into names, sorted
    };
    void indexKinds();
    void findReadSections();
    struct Collected {
        std::once_flag once;
        std::vector<Reference> references;
        // The references by the number of their folded name, for usages().
        std::vector<std::pair<quint32, int>> referenced;
    };
    const Collected& collected() const;
    void collectReferences(Collected& into) const;
    /// Calls \a visit with each line the game reads in \a section.
    template <class Visit> void forEachReadLine(int section, Visit&& visit) const;
    /// Calls \a visit(index, line, key) with each of those whose value names
    /// objects: not empty, and a key the table has in that section's scope.
    template <class Visit> void forEachReferenceLine(int section, Visit&& visit) const;
    bool inScopeMask(const ReferenceKey& key, int section, quint32 kinds) const;

    std::shared_ptr<const RulesReading> reading_;
    const ReferenceTable* table_;
    std::vector<KindIndex> kinds_;      // by kind index: its objects (without included kinds)
    std::vector<quint32> sectionKinds_; // by section: the kinds it is an object of
    std::vector<Registration> registrations_;
    std::shared_ptr<Collected> collected_ = std::make_shared<Collected>();
    std::vector<char> inherits_; // by section: whether it reads keys of another section
};

} // namespace zerabel::rules

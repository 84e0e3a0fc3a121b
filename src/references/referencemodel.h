#pragma once
// The objects a rules file defines and the names its values give them.
//
// A model is made from a file's bytes in one pass and does not change (a
// window makes a new one after a save). It reads the file as the game does:
// a ";" starts a comment anywhere on a line, a value is the text after the
// first "=" up to the comment with the blanks at both ends removed, and a
// section that stands twice is one section whose later blocks add the keys
// the earlier ones lack: the game reads the first occurrence of a key. The
// reference table (references.h) says which keys name which kind of object.
// Names match without regard to letter case.
//
// A model holds no reference to the bytes it was made from and may be used
// from any thread once made. The keys, values and names it gives are views
// of text the model holds: valid while the model (or a copy of it) lives.

#include "references.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zerabel::rules {

class ReferenceModel {
public:
    struct Entry {
        int line = 0;      // 1 for the file's first line
        int section = -1;  // index into sections()
        QStringView key;   // as the file spells it, blanks around it removed
        QStringView value; // as the game reads it
        int firstLine = 0; // the line of the key the game reads when the section held it already; else 0
        bool isRead() const { return firstLine == 0; }
    };
    struct Section {
        QString name;             // as its first header spells it
        int line = 0;             // the line of its first header
        std::vector<int> blocks;  // the header lines of its later blocks
        std::vector<int> entries; // indexes into entries(), in file order
    };
    /// One object a value names.
    struct Reference {
        int entry = -1;                    // index into entries()
        const ReferenceKey* key = nullptr; // the table's entry for that key in that section
        QStringView name;                  // the name, as the value spells it
    };
    /// Where a file defines an object.
    struct Definition {
        QString kind;    // the kind's id
        QString section; // the section holding the definition, or empty for a name the game knows
        int line = 0;    // the object's own section header when it has one, else the line naming it
    };

    /// A model of the file's bytes (GBK or UTF-8, as IniDocument decides).
    explicit ReferenceModel(const QByteArray& bytes, const ReferenceTable& table = ReferenceTable::standard());
    /// The model of a file; nullopt when it cannot be read.
    static std::optional<ReferenceModel> fromFile(const QString& path,
                                                  const ReferenceTable& table = ReferenceTable::standard());

    const ReferenceTable& table() const { return *table_; }
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<Entry>& entries() const { return entries_; }
    /// The section of that name, or -1.
    int findSection(QStringView name) const;
    /// The entry of a key that the game reads in a section, or nullptr.
    const Entry* entry(QStringView section, QStringView key) const;

    // What the file defines.

    /// The objects of a kind (its id, "building", "weapon", ...; included
    /// kinds too), as the file spells them, in file order, each once. For
    /// the kinds defined by any section (weapons, projectiles, warheads) the
    /// sections the file's values name as that kind, and the kind's lists.
    QStringList objects(QStringView kind) const;
    /// Whether the file (or the game) defines an object of that kind and
    /// name. For the kinds defined by any section, every section counts.
    bool defines(QStringView kind, QStringView name) const;
    /// The ids of the kinds (without the including ones: "building", not
    /// "techno") of which the file defines \a name through a type list or a
    /// section's keys.
    QStringList kindsOf(QStringView name) const;
    /// Where \a name is defined as an object of \a kind (any kind when empty):
    /// its section when it has one, else the line that names it in a list,
    /// or a definition with no line for names the game knows itself.
    std::optional<Definition> definition(QStringView name, QStringView kind = {}) const;

    // What values name.

    /// The table's entry for a key in a section, or nullptr when that key
    /// names no object there.
    const ReferenceKey* referenceKey(QStringView section, QStringView key) const;
    /// The names a value gives for a key: split at its separator, blanks
    /// removed, the values naming nothing left out.
    static QStringList namesIn(const ReferenceKey& key, QStringView value);
    /// Every name every value of the file gives, in file order (the entries
    /// the game does not read included).
    const std::vector<Reference>& references() const { return references_; }
    /// The references that name \a name, in file order.
    std::vector<Reference> usages(QStringView name) const;

private:
    struct KindIndex {
        QStringList names;                // in file order
        QHash<QString, int> lines;        // folded name -> the line defining it (0: known to the game)
        QHash<QString, QString> sections; // folded name -> the section holding that line
    };
    void parse(const QByteArray& bytes);
    void indexKinds();
    void collectReferences();
    bool inScope(const ReferenceKey& key, int section) const;
    /// Whether an object of the kinds of \a mask (bits of kind indexes) has that folded name.
    bool definesFolded(quint32 mask, const QString& folded) const;

    const ReferenceTable* table_;
    std::vector<Section> sections_;
    std::vector<Entry> entries_;
    QHash<QString, int> sectionIndex_;  // folded name -> index into sections_
    std::vector<KindIndex> kinds_;      // by kind index: its objects (without included kinds)
    std::vector<quint32> sectionKinds_; // by section: the kinds it is an object of by a list or keys
    QString text_;                      // the keys and values of entries_, one after the other
    std::vector<Reference> references_;
    // The references by the number of their folded name, for usages().
    std::vector<std::pair<quint32, int>> referenced_;
};

} // namespace zerabel::rules

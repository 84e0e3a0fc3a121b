#pragma once
// Which keys of a rules file name other objects: the reference table.
//
// The table is data (data/references.txt, compiled into the program): the
// kinds of object a value can name and how a file defines each of them (type
// lists, sections, keys of a section, names the game knows), and for each key
// that names objects the kind it names, where it does so, whether it holds
// one name or a list, and the values that name nothing. ReferenceModel
// (referencemodel.h) applies it to one file.

#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zerabel::rules {

/// A number of a name as the program matches names (letter case folded),
/// equal for names that match; the blanks around it are already removed.
quint32 foldedNameHash(QStringView name);

/// A kind of object that a value can name, and where a file defines its objects.
struct TargetKind {
    QString id;              // "weapon": the name the table's keys use
    QString caption;         // "武器"
    QString englishName;     // "weapon"
    bool sectioned = false;  // each object needs a section of its own
    bool spawned = false;    // an object acts only where something makes one appear
    QStringList lists;       // type lists whose values are objects of the kind
    QStringList keysOf;      // sections whose keys are objects of the kind
    bool anySection = false; // every section of the file is one
    QStringList names;       // names the game knows without the file
    QStringList kinds;       // the objects of these kinds are objects of this one too
};

/// One key that names objects.
struct ReferenceKey {
    QString name;        // as the table spells it; "#" stands for a number
    QString target;      // the id of the TargetKind it names
    QStringList scopes;  // kind ids, "[Section]" names, or "any"
    QChar separator;     // between the names of a list; null for one name
    QStringList nothing; // values that name no object besides the empty one (folded)
    bool makes = false;  // the game makes the object from the name (see data/references.txt)
    // The same, as numbers the model works with.
    int targetIndex = -1;      // index of the target in ReferenceTable::kinds()
    quint32 scopeKinds = 0;    // the kinds of scopes (with the kinds they include), one bit each
    bool anyScope = false;     // "any" is among the scopes
    QStringList scopeSections; // the "[Section]" scopes, without brackets

    bool isList() const { return !separator.isNull(); }
    /// Whether \a key (as the file spells it) is this key: letter case
    /// ignored, "#" matching one or more digits, "*" any key.
    bool matches(QStringView key) const;
    /// Whether one name of a value (blanks trimmed) names nothing.
    bool namesNothing(QStringView name) const;
};

class ReferenceTable {
public:
    /// The table in the text form of data/references.txt; nullopt, with the
    /// line and what is wrong with it in \a error, when it is malformed
    /// (unknown kinds, a bad form, a key naming a kind the table lacks).
    static std::optional<ReferenceTable> parse(QByteArrayView utf8, QString* error = nullptr);
    /// The table the program ships with (data/references.txt, built in).
    static const ReferenceTable& standard();

    const std::vector<TargetKind>& kinds() const { return kinds_; }
    const TargetKind* kind(QStringView id) const;
    const std::vector<ReferenceKey>& keys() const { return keys_; }
    /// The entries of the table for a key name, in table order (a key can
    /// name different kinds in different sections).
    std::vector<const ReferenceKey*> entriesFor(QStringView key) const;
    /// The ids of the kinds \a id stands for: itself and, through "kinds:",
    /// every kind it includes.
    QStringList expandedKinds(QStringView id) const;
    /// The index of a kind in kinds(), or -1.
    int kindIndexOf(QStringView id) const;
    /// The kinds a kind stands for (itself and those it includes), one bit
    /// per index in kinds(); 0 for -1.
    quint32 expandedMask(int kindIndex) const { return kindIndex < 0 ? 0 : expanded_[std::size_t(kindIndex)]; }
    /// The first entry of the table for a key name (blanks around it
    /// removed) that \a accept takes; nullptr when none.
    template <class Accept> const ReferenceKey* findEntry(QStringView key, Accept&& accept) const
    {
        if (const auto it = plainKeys_.constFind(foldedNameHash(key)); it != plainKeys_.constEnd())
            for (int i : *it)
                if (keys_[std::size_t(i)].matches(key) && accept(keys_[std::size_t(i)]))
                    return &keys_[std::size_t(i)];
        if (!key.isEmpty() && key.back().isDigit())
            for (int i : numberedKeys_)
                if (keys_[std::size_t(i)].matches(key) && accept(keys_[std::size_t(i)]))
                    return &keys_[std::size_t(i)];
        for (int i : anyKeys_)
            if (accept(keys_[std::size_t(i)]))
                return &keys_[std::size_t(i)];
        return nullptr;
    }

private:
    std::vector<TargetKind> kinds_;
    std::vector<ReferenceKey> keys_;
    QHash<quint32, std::vector<int>> plainKeys_; // foldedNameHash -> entries without "#"
    std::vector<int> numberedKeys_;              // entries with "#"
    std::vector<int> anyKeys_;                   // entries for any key ("*")
    std::vector<quint32> expanded_;              // by kind index: expandedMask()
};

} // namespace zerabel::rules

#pragma once
// The key dictionary: the file beside the program (allkeys.dat) that gives
// each key of a rules file a Chinese caption, a one-line hint and the kind of
// value it takes, and says which kinds of object carry it, where game-wide
// keys go and which engine extension reads it.
//
// allkeys.dat is GBK text, one entry a line, fields separated by tabs:
//
//   key <TAB> kind <TAB> objects <TAB> caption <TAB> hint
//       [<TAB> building caption [<TAB> engines [<TAB> places]]]
//
// kind is one of yesno, int, decimal, percent, ref, reflist, colour, text;
// objects are the letters of the kinds of object that carry the key (the
// table of rules/objectkinds.h: B building, I infantry, V vehicle, A
// aircraft, W weapon, P projectile, H warhead, S superweapon, N animation,
// Y particle system, R particle, X voxel animation, C country, D side, G the
// game-wide sections, O other objects); the building caption, where there is
// one, is what the building editors call the key (Cost is their "建筑成本",
// the unit editor's "生产成本"); engines names the extensions that read the
// key ("Ares", "Phobos", "Ares,Phobos"; empty: the game itself); places are
// the sections a game-wide key belongs in ("General,AudioVisual"), or the
// type lists that register the other objects that carry it ("ShieldTypes").
// A key may have several entries, one for each meaning: Name in [General] is
// the rules file's name, on an object its description.
//
// A key holding "#" or "*" is a pattern: "#" stands for a run of digits,
// "*" for any text ("Convert#.From", "Insignia.Weapon#.*"); patterns are
// matched after the exact keys, the one with the most fixed text first.
// Empty lines and lines starting with "#" are comments. tools/make_keys.py
// writes the file.

#include "rules/engine.h"
#include "rules/objectkinds.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zerabel::catalogue {

enum class ValueKind { Text, YesNo, Integer, Decimal, Percent, Reference, ReferenceList, Colour };

/// The bit of \a kind in KeyInfo::objects.
constexpr unsigned objectBit(rules::ObjectKind kind)
{
    return 1u << unsigned(kind);
}

/// The bit of \a engine in KeyInfo::engines.
constexpr unsigned engineBit(rules::Engine engine)
{
    return 1u << unsigned(engine);
}

struct KeyInfo {
    QString key;
    ValueKind kind = ValueKind::Text;
    unsigned objects = 0; ///< objectBit()s of the kinds that carry it
    QString caption;
    QString hint;
    QString buildingCaption; ///< "" when buildings use the caption too
    unsigned engines = 0;    ///< engineBit()s of the extensions that read it; 0: the game itself
    QStringList places;      ///< the sections of a game-wide key, the type lists of other objects

    bool carriedBy(rules::ObjectKind object) const { return objects & objectBit(object); }
    /// Whether a game run by \a engine reads the key: the game's own keys
    /// every engine reads, an extension's keys that extension.
    bool readBy(rules::Engine engine) const { return engines == 0 || (engines & engineBit(engine)); }
    /// Whether the key holds "#" or "*".
    bool isPattern() const;
    /// The extensions that read the key as players name them ("Ares",
    /// "Ares/Phobos"); "" for a key of the game itself.
    QString engineTag() const;

    /// The caption for an object of kind \a object (any kind when nullopt).
    const QString& captionFor(std::optional<rules::ObjectKind> object) const
    {
        return object == rules::ObjectKind::Building && !buildingCaption.isEmpty() ? buildingCaption : caption;
    }
};

class KeyDictionary {
public:
    /// Reads allkeys.dat; an empty dictionary when the file cannot be read
    /// (\a error then says why).
    static KeyDictionary load(const QString& path, QString* error = nullptr);
    /// The dictionary of a text in the file's format (lines of UTF-16 text).
    static KeyDictionary parse(const QString& text);

    /// The entry of \a key (letter case and blanks around it ignored): its
    /// first entry, or the first pattern it matches; nullptr for none.
    const KeyInfo* find(const QString& key) const;
    /// The entry of \a key that fits an object of kind \a object best: one
    /// that the kind carries and whose places hold \a place (the section of a
    /// game-wide key, the type list of another object), then one of the kind
    /// without places, then any of the kind; else the key's first entry. The
    /// exact key first, then the patterns.
    const KeyInfo* find(const QString& key, std::optional<rules::ObjectKind> object, QStringView place = {}) const;
    /// Every entry, in the file's order.
    const QList<KeyInfo>& entries() const { return entries_; }
    /// The entries carried by objects of \a kind (every entry for nullopt)
    /// that a game run by \a engine reads (every engine's for nullopt).
    QList<const KeyInfo*> forObjects(std::optional<rules::ObjectKind> kind,
                                     std::optional<rules::Engine> engine = std::nullopt) const;
    /// Whether \a section is one of the game-wide sections the entries name.
    bool isGlobalSection(QStringView section) const;
    /// The type lists that register the other objects (OverlayTypes,
    /// ShieldTypes ...), as the entries name them.
    const QStringList& otherObjectLists() const { return otherLists_; }
    /// The kind of object most of \a keys belong to (a section that no type
    /// list registers, such as a weapon), counting only the kinds of objects
    /// with sections of their own; nullopt when none of them is known.
    std::optional<rules::ObjectKind> likelyKind(const QStringList& keys) const;
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    struct Pattern {
        QString folded;  ///< the key folded, "#" and "*" as written
        qsizetype first; ///< its first entry
        qsizetype fixed; ///< how many characters match themselves only
    };
    /// The entry of the chain starting at \a first that fits best (see find).
    const KeyInfo* best(qsizetype first, std::optional<rules::ObjectKind> object, QStringView place) const;
    /// The first entry of the key or of the first pattern it matches, or -1.
    qsizetype chainOf(const QString& folded) const;

    QList<KeyInfo> entries_;
    std::vector<qsizetype> next_;         ///< the next entry of the same key, or -1
    QHash<QString, qsizetype> index_;     ///< folded exact key -> first entry
    std::vector<Pattern> patterns_;       ///< most fixed text first
    QHash<QString, bool> globalSections_; ///< folded names
    QStringList otherLists_;
};

/// Whether \a key matches \a pattern, both folded: "#" a run of digits, "*" any
/// text of at least one character, anything else itself.
bool matchesPattern(QStringView pattern, QStringView key);

/// The kind named in the file ("yesno"...); nullopt for an unknown name.
std::optional<ValueKind> valueKindNamed(const QString& name);

/// Why \a value does not fit \a kind, in the user's words, or nullopt when it
/// does. An empty value fits every kind (the game takes its default).
/// Numbers are read as the game reads them: integers "-12", decimals "0.5",
/// ".7", "1e3" not; percentages "50%" or a decimal.
std::optional<QString> valueProblem(ValueKind kind, const QString& value);

/// How the game reads a flag: true when it starts with y, t or 1 (any case).
bool flagIsSet(const QString& value);

} // namespace zerabel::catalogue

#pragma once
// The key dictionary: the file beside the program (allkeys.dat) that gives
// each key of the game's objects a Chinese caption, a one-line hint and the
// kind of value it takes, and says which kinds of object carry it.
//
// allkeys.dat is GBK text, one key a line, fields separated by tabs:
//
//   key <TAB> kind <TAB> objects <TAB> caption <TAB> hint [<TAB> building caption]
//
// kind is one of yesno, int, decimal, percent, ref, reflist, colour, text;
// objects are the letters of the kinds of object the key belongs to (B
// building, I infantry, V vehicle, A aircraft, W weapon, P projectile, H
// warhead); the building caption, where there is one, is what the building
// editors call the key (Cost is their "建筑成本", the unit editor's
// "生产成本"). Empty lines and lines starting with "#" are comments.
// tools/make_keys.py writes it.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace zerabel::catalogue {

enum class ValueKind { Text, YesNo, Integer, Decimal, Percent, Reference, ReferenceList, Colour };

/// The kinds of object whose keys the dictionary knows, as flags.
enum class ObjectKind : unsigned {
    None = 0,
    Building = 1,
    Infantry = 2,
    Vehicle = 4,
    Aircraft = 8,
    Weapon = 16,
    Projectile = 32,
    Warhead = 64,
};

struct KeyInfo {
    QString key;
    ValueKind kind = ValueKind::Text;
    unsigned objects = 0; ///< ObjectKind flags
    QString caption;
    QString hint;
    QString buildingCaption; ///< "" when buildings use the caption too

    /// The caption for an object of kind \a object.
    const QString& captionFor(ObjectKind object) const
    {
        return object == ObjectKind::Building && !buildingCaption.isEmpty() ? buildingCaption : caption;
    }
};

class KeyDictionary {
public:
    /// Reads allkeys.dat; an empty dictionary when the file cannot be read
    /// (\a error then says why).
    static KeyDictionary load(const QString& path, QString* error = nullptr);
    /// The dictionary of a text in the file's format (lines of UTF-16 text).
    static KeyDictionary parse(const QString& text);

    /// The key's entry (letter case and blanks around it ignored), or nullptr.
    const KeyInfo* find(const QString& key) const;
    /// Every entry, in the file's order.
    const QList<KeyInfo>& entries() const { return entries_; }
    /// The entries carried by objects of \a kind (every entry for None).
    QList<const KeyInfo*> forObjects(ObjectKind kind) const;
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    QList<KeyInfo> entries_;
    QHash<QString, qsizetype> index_;
};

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

#pragma once
// The new unit the wizard makes, without any window: the kinds, the ways of
// moving, the checks on the name and the writes of a generation. The wizard's
// steps (src/editors/wizard) only collect the choices, ask, and commit the
// plan made here.

#include "rules/readingedits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace zerabel::session {

/// The kinds of step one, in the order of its options.
enum class UnitKind { Infantry, Vehicle, Aircraft };

/// The kind's text in the hand-over (Tmode): "1", "2" or "3".
QString unitKindText(UnitKind kind);
/// The kind a hand-over text names, by exact text; none for any other text.
std::optional<UnitKind> unitKindFromText(const QString& text);
/// The type list a kind is registered in.
QString unitTypeList(UnitKind kind);
/// The appearance catalogues of a hand-over kind text, in the order their
/// lines are listed (any text but "1" and "2" lists the aircraft).
QStringList appearanceCatalogues(const QString& kindText);

/// A way of moving of step two: the code put into the hand-over (Tmove) and
/// the two values written into the new section.
struct Movement {
    const char* objectName;
    const char16_t* caption;
    const char* code;
    const char* movementZone;
    const char* locomotor;
    /// The unit flies: offered to infantry and vehicles only when their model flies.
    bool flies;
};
/// The ways of moving, in the order step two shows them.
const std::array<Movement, 4>& movements();

/// Whether the unit \a model of the rules file flies: its MovementZone is
/// Fly, or its Locomotor is that of a flying unit or of a jump jet.
bool modelFlies(const QString& model, const rules::RulesReading& reading);
/// Whether step two offers \a movement to a unit of \a kind: an aircraft only
/// flies; infantry and vehicles fly only when their model does.
bool movementOffered(UnitKind kind, const Movement& movement, bool modelFlies);
/// The way of moving chosen when step two is shown afresh for \a kind.
std::size_t defaultMovement(UnitKind kind);

/// Whether a new unit's name draws the warning of step one: its first
/// character lies outside "A" (65) to "z" (122), or it has fewer than 2 or
/// more than 8 characters. Only the first character is looked at.
bool newUnitNameDrawsWarning(const QString& name);

/// The catalogue line a generation records in new.dat: "name=新增兵种 N".
QString newUnitCatalogueLine(const QString& name, int number);

/// A number from 1 to 99999999 drawn from a generator seeded from the time of day.
int drawNewUnitNumber();

/// What the user chose for a new unit.
struct NewUnitRequest {
    QString name;
    UnitKind kind = UnitKind::Infantry;
    /// The appearance text: a catalogue entry "ID=name", or an ID typed.
    QString appearance;
    std::size_t movement = 0; ///< index into movements()
    int number = 1;           ///< the number of the catalogue line
};

/// How a generation changes the rules file, or why it cannot.
struct NewUnitPlan {
    /// Why the unit cannot be generated (then nothing is to be written), or "".
    QString refusal;
    /// The slot of the type list, then the new section key by key: all of it
    /// goes into the file in one commit.
    std::vector<rules::KeyEdit> writes;
    /// The line new.dat holds afterwards.
    QString catalogueLine;
};

/// Plans the generation of \a request into the rules file as read: the
/// name must be storable and not yet used as a section or in a type list,
/// the type list must have a free slot from 1 to 105, and the model's Image
/// (its ID when it has none) must be storable.
NewUnitPlan planNewUnit(const NewUnitRequest& request, const rules::RulesReading& reading);

} // namespace zerabel::session

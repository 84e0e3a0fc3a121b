#pragma once
// The new unit the wizard makes, without any window: the kinds, the ways of
// moving, the checks on the name and the writes of a generation. The wizard's
// steps (src/editors/wizard) only collect the choices, ask, and commit the
// plan made here.
//
// A generation writes, in one commit and one step of the history, the slot
// of the type list and the new section into the rules file, the name players
// see into the string table the game reads last (when one is given), and the
// one line of new.dat.

#include "rulessession.h"

#include "catalogue/stringtables.h"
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
/// the two values written into the new section, for infantry and aircraft
/// and for vehicles (which drive where infantry walk).
struct Movement {
    const char* objectName;
    const char16_t* caption;
    const char* code;
    const char* movementZone;
    const char* locomotor;
    const char* vehicleZone;
    const char* vehicleLocomotor;
    /// The unit flies: offered to infantry and vehicles only when their model flies.
    bool flies;
};
/// The ways of moving, in the order step two shows them; the first is the standard one.
const std::array<Movement, 4>& movements();

/// The MovementZone and the Locomotor a way of moving gives a unit of a kind.
struct MovementKeys {
    QString zone;
    QString locomotor;
};
MovementKeys movementKeys(const Movement& movement, UnitKind kind);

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

/// The label of the name players see that a new unit's UIName names: "Name:" and its ID.
QString newUnitLabel(const QString& name);

/// Why \a name cannot be given to a new unit of \a kind, or "" when it can:
/// it cannot be stored as a section's name; the rules file has a section of
/// that name, or registers the ID in one of the four type lists (include
/// files and "+=" entries counted); the label newUnitLabel(name) is no label
/// name or one of \a tables holds it; the kind's type list has no free slot
/// from 1 to 105. Letter case is ignored for every comparison.
QString newUnitNameRefusal(const QString& name, UnitKind kind, const rules::RulesReading& reading,
                           const catalogue::StringTables& tables);

/// What the user chose for a new unit.
struct NewUnitRequest {
    QString name;
    UnitKind kind = UnitKind::Infantry;
    /// The appearance text: a catalogue entry "ID=name", or an ID typed.
    QString appearance;
    std::size_t movement = 0; ///< index into movements()
    int number = 1;           ///< the number of the catalogue line
    /// The name players see; "" writes no label (UIName then names one the tables lack).
    QString shownName = {};
    /// Whether the section copies every key of the model instead of the fixed keys.
    bool copyModel = false;
};

/// How a generation changes the rules file, or why it cannot.
struct NewUnitPlan {
    /// Why the unit cannot be generated (then nothing is to be written), or "".
    QString refusal;
    /// The refusal is about the name (newUnitNameRefusal): step one's to mend.
    bool nameRefused = false;
    /// The slot of the type list, then the new section key by key: all of it
    /// goes into the file in one commit.
    std::vector<rules::KeyEdit> writes;
    QString typeList;
    int slot = 0;
    /// The model of the appearance (its ID) and whether its keys were copied:
    /// not when it was not asked for or the rules file has no such section.
    QString model;
    bool copied = false;
    /// The label the new section's UIName names.
    QString label;
    /// The line new.dat holds afterwards.
    QString catalogueLine;
};

/// Plans the generation of \a request into the rules file as read: refused
/// as newUnitNameRefusal refuses the name, or when the model's Image (its ID
/// when it has none) cannot be stored.
///
/// Without copyModel the section holds UIName, TechLevel=1,
/// IsSelectableCombatant=yes, the voices (the GI's for infantry, the model's
/// own Voice… and DieSound keys for vehicles and aircraft), the Image and the
/// way of moving (movementKeys). With copyModel and a model the rules file
/// defines, it holds every key the game reads for the model (inherited and
/// included ones too, "$Inherits" and "+=" entries aside) in the model's
/// order, UIName naming the new label and Image the model's picture; the
/// standard way of moving, or one the model moves by already, keeps the
/// model's MovementZone and Locomotor (the kind's values where it has none),
/// any other writes its own.
NewUnitPlan planNewUnit(const NewUnitRequest& request, const rules::RulesReading& reading,
                        const catalogue::StringTables& tables);

/// The string table written for a new unit's name, or why none can be.
struct NameTableWrite {
    std::optional<FileWrite> write;
    QString refusal;      ///< why the name cannot be written; "" when it can
    bool created = false; ///< the table is new (no loose one was there)
    QString copiedFrom;   ///< a new table's source, as NameTableTarget::copiedFrom
};

/// The table \a target (catalogue::nameTableTarget) with \a label set to
/// \a text: every other label kept byte for byte, backed up before its first
/// save of the run, and written only when it still holds what was read.
NameTableWrite nameTableWrite(const catalogue::NameTableTarget& target, const QString& label, const QString& text);

/// A whole generation for the open file, ready to commit.
struct NewUnitCommit {
    QString refusal; ///< why nothing can be committed; "" when the request is ready
    bool nameRefused = false;
    NewUnitPlan plan;
    NameTableWrite nameTable; ///< no write when no name players see was given
    CommitRequest request;    ///< the rules file's keys, then the table and new.dat
};

/// Plans \a request for \a session as the files are now: the plan against
/// its reading and the string tables of its game folder, the table the name
/// goes into (catalogue::nameTableTarget, never an archive), and \a newUnitsFile
/// replaced by the plan's one line (GBK, CR LF, not backed up).
NewUnitCommit planNewUnitCommit(const NewUnitRequest& request, RulesSession& session, const QString& newUnitsFile);

} // namespace zerabel::session

#include "uniteditor.h"

#include "ui/appcontext.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/objects/objectswindow.h"
#include "ui/controls.h"
#include "ui/flagbox.h"
#include "ui/prerequisites.h"
#include "catalogue/catalogue.h"
#include "catalogue/stringtables.h"
#include "editors/wizard/wizardsteps.h"
#include "rules/editions.h"
#include "rules/profile.h"
#include "rules/texts.h"
#include "rules/values.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerabel {

namespace {

// How choosing a category treats a group of controls.
enum class Rule { Keep, Enable, Disable };

struct Category {
    const char16_t* name;
    Rule passengers;        // Label5, Text6
    Rule crateAndCrusher;   // Check1, Check2
    Rule infantryAbilities; // Check5, Check6, Check8, Check21
};

// The items of Combo1, in their order; the variants' unit lists follow it.
constexpr std::array<Category, UnitCategoryCount> Categories{{
    {u"步兵", Rule::Disable, Rule::Disable, Rule::Enable},
    {u"坦克和车船", Rule::Enable, Rule::Enable, Rule::Disable},
    {u"飞机", Rule::Enable, Rule::Enable, Rule::Disable},
    {u"新增兵种", Rule::Keep, Rule::Keep, Rule::Keep},
}};
constexpr const char16_t* InitialCategory = u"坦克和车船";
constexpr int NewUnitsCategory = 3; // "新增兵种", listed from new.dat
constexpr int CrateAndCrusherChecks[] = {1, 2};
constexpr int InfantryAbilityChecks[] = {5, 6, 8, 21};

// Text boxes, in the order a save writes them.
struct TextKey {
    const char* key;
    int box;   // TextN
    int label; // LabelN
    const char16_t* caption;
};
constexpr TextKey TextKeys[] = {
    {"Cost", 1, 1, u"生产成本："},           {"Strength", 2, 2, u"生命："},
    {"Speed", 3, 3, u"移动速度："},          {"Sight", 4, 4, u"视野："},
    {"Passengers", 6, 5, u"装载乘客："},     {"Size", 5, 6, u"大小："},
    {"Prerequisite", 20, 24, u"生产前提："},
};
constexpr int PassengersBox = 6;
constexpr int PrerequisiteBox = 20;
// The six number boxes stand in two columns, in this order.
constexpr int NumberBoxGrid[3][2] = {{1, 2}, {3, 4}, {6, 5}};

// What a combo offers, filled by the load sequence.
enum class Items { Weapons, Armor, TechLevel, Houses };

// Combos, in the order a save writes them; the window shows them in pairs in
// this same order.
struct ComboKey {
    const char* key;
    int box;   // ComboN
    int label; // LabelN
    const char16_t* caption;
    Items items;
};
constexpr ComboKey ComboKeys[] = {
    {"Primary", 2, 7, u"主要武器：", Items::Weapons},      {"Secondary", 3, 8, u"辅助武器：", Items::Weapons},
    {"ElitePrimary", 4, 9, u"升级武器：", Items::Weapons}, {"EliteSecondary", 5, 10, u"辅助升级：", Items::Weapons},
    {"DeathWeapon", 8, 13, u"死亡武器：", Items::Weapons}, {"Armor", 7, 11, u"装甲：", Items::Armor},
    {"TechLevel", 9, 12, u"科技等级：", Items::TechLevel}, {"RequiredHouses", 10, 14, u"仅谁拥有：", Items::Houses},
};

// Flags, in the order a save writes them and the window shows them (rows of three).
struct FlagKey {
    const char* key;
    int box; // CheckN
    const char16_t* caption;
};
constexpr FlagKey FlagKeys[] = {
    {"CrateGoodie", 1, u"可从宝箱获得"},  {"Crusher", 2, u"可以碾压步兵"},
    {"SelfHealing", 3, u"自动回复生命"},  {"Explodes", 4, u"毁灭后爆炸"},
    {"C4", 5, u"可以爆破建筑物"},         {"Occupier", 6, u"可以进入建筑物"},
    {"Deployer", 7, u"可以展开"},         {"DeployerFire", 20, u"展开后可以射击"},
    {"ImmuneToPsionics", 9, u"不受控制"}, {"AllowedToStartInMultiplayer", 19, u"游戏开始就拥有"},
    {"CanDisguise", 8, u"可以变身"},      {"PermaDisguise", 21, u"长时间变身"},
};
constexpr int DeployerBox = 7;
constexpr const char16_t* DeployerHint = u"在游戏中双击这个车辆即可展开为建筑物！";

// The house boxes inside the frame, row by row (keys of the house table).
constexpr const char* HouseGrid[3][3] = {
    {"Americans", "Confederation", "Russians"},
    {"Germans", "French", "Alliance"},
    {"British", "Africans", "Arabs"},
};

struct Button {
    int number; // CommandN
    const char16_t* caption;
};
constexpr Button BottomButtons[] = {
    {1, u"保存这个兵种的修改"}, {2, u"修改建筑"}, {3, u"高级"}, {7, u"新增兵种车辆"}, {6, u"退出"},
};

constexpr const char16_t* Caption = u"修改兵种和坦克车辆";

const TextKey& textKeyOf(int box)
{
    for (const TextKey& key : TextKeys)
        if (key.box == box)
            return key;
    return TextKeys[0];
}

int categoryIndex(const QString& name)
{
    for (std::size_t i = 0; i < Categories.size(); ++i)
        if (name == QString::fromUtf16(Categories[i].name))
            return int(i);
    return -1;
}

// Adds items to a combo without touching the text it shows: the text may
// already be a unit's value that is not one of the items.
void showText(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text));
    showValue(combo, text);
}

void addItemsKeepingText(QComboBox* combo, const QStringList& items)
{
    const QString text = combo->currentText();
    combo->addItems(items);
    showText(combo, text);
}

} // namespace

const UnitEditorVariant& form3Variant()
{
    static const UnitEditorVariant variant{
        .id = WindowId::Form3,
        .buildingEditor = WindowId::Form2,
        .editionAware = false,
        .hasYuriHouse = false,
        .yuriCountryByTag = false,
        .selectLastEntry = true,
        .unitLists = {{
            {.lineCatalogue = "sol.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
            {.lineCatalogue = "car.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
            {.lineCatalogue = "pla.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
            {.lineCatalogue = "new.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
        }},
        .buildings = {.lineCatalogue = "buiding.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
        .advancedCaller = AdvancedCaller::Form3,
    };
    return variant;
}

const UnitEditorVariant& formx3Variant()
{
    static const UnitEditorVariant variant{
        .id = WindowId::Formx3,
        .buildingEditor = WindowId::Formx2,
        .editionAware = true,
        .hasYuriHouse = true,
        .yuriCountryByTag = true,
        .selectLastEntry = false,
        .unitLists = {{
            {.lineCatalogue = nullptr, .typeList = "InfantryTypes", .keyedCatalogue = "ysol.dat"},
            {.lineCatalogue = nullptr, .typeList = "VehicleTypes", .keyedCatalogue = "ycar.dat"},
            {.lineCatalogue = nullptr, .typeList = "AircraftTypes", .keyedCatalogue = "ypla.dat"},
            {.lineCatalogue = "new.dat", .typeList = nullptr, .keyedCatalogue = nullptr},
        }},
        .buildings = {.lineCatalogue = nullptr, .typeList = "BuildingTypes", .keyedCatalogue = "ybuiding.dat"},
        .advancedCaller = AdvancedCaller::Formx3,
    };
    return variant;
}

UnitEditor::UnitEditor(AppContext& context, const UnitEditorVariant& variant)
    : EditorWindow(context, QString::fromUtf16(Caption))
    , variant_(variant)
{
    buildControls();
    // What the load put into the controls, to save only what the user changed.
    loaded_ = trackEdits();
    loaded_->watchAll(texts_);
    loaded_->watchAll(combos_);
    loaded_->watchAll(flags_);
    loaded_->watchAll(owners_.widgets());
}

void UnitEditor::buildControls()
{
    // Widgets are made in the order Tab visits them.
    auto* layout = new QGridLayout;
    layout->addLayout(buildUnitList(), 0, 0);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 0, 1);
    auto* top = new QHBoxLayout;
    right->addLayout(top);
    top->addWidget(buildHouseFrame());
    std::array<QLineEdit*, 21> textByNumber{};
    top->addLayout(buildNumberBoxes(textByNumber), 1);
    right->addLayout(buildPrerequisites(textByNumber));
    for (const TextKey& key : TextKeys)
        texts_ << textByNumber[std::size_t(key.box)];
    right->addLayout(buildCombos());
    right->addLayout(buildFlags());
    QLayout* buttons = buildButtons();
    right->addStretch(1);

    // The full-width box along the bottom edge.
    text7_ = makeHintLine(this, QStringLiteral("Text7"));
    layout->setColumnStretch(1, 1);
    setHintLine(text7_);
    // The controls scroll on a small screen; the buttons and the hint stay.
    auto* bottom = new QVBoxLayout;
    bottom->addLayout(buttons);
    bottom->addWidget(text7_);
    setScrollingLayout(layout, bottom);

    buildHiddenBoxes();
    connect(combo1_, &QComboBox::activated, this, [this] { Combo1_Click(); });
    setObjectList(list1_);
}

QLayout* UnitEditor::buildUnitList()
{
    auto* left = new QVBoxLayout;
    // The category is one of the four, never free text.
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    for (const Category& category : Categories)
        combo1_->addItem(QString::fromUtf16(category.name));
    combo1_->setCurrentIndex(categoryIndex(QString::fromUtf16(InitialCategory)));
    setComboCaption(combo1_, QStringLiteral("兵种类别"));
    left->addWidget(combo1_);
    list1_ = makeSingleLineList(this, QStringLiteral("List1"));
    list1_->setAccessibleName(QStringLiteral("兵种列表"));
    list1_->setMinimumWidth(200);
    filter_ = new ListFilter(this, list1_);
    left->addWidget(filter_->row());
    left->addWidget(list1_, 1);
    // Below the list of units, the list of every object (the row of buttons is full).
    QPushButton* objects = makeObjectsButton(this->context(), this);
    left->addWidget(objects);
    setMoveHint(objects, objectsButtonHint());
    return left;
}

QWidget* UnitEditor::buildHouseFrame()
{
    auto* frame2 = new QGroupBox(QStringLiteral("拥有的国家"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* houseGrid = new QGridLayout(frame2);
    const auto& houses = rules::houses();
    auto houseIndex = [&](const char* key) {
        for (std::size_t i = 0; i < houses.size(); ++i)
            if (qstrcmp(houses[i].key, key) == 0)
                return i;
        return houses.size();
    };
    auto makeHouseBox = [&](std::size_t index) {
        auto* box = new QCheckBox(QString::fromUtf16(houses[index].caption), frame2);
        box->setObjectName(numbered("Check", houses[index].unitBox));
        owners_.set(index, box);
        return box;
    };
    if (variant_.hasYuriHouse) {
        // 尤里 sits along the frame's top edge, above the three rows.
        for (std::size_t i = 0; i < houses.size(); ++i)
            if (houses[i].yuriOnly)
                check22_ = makeHouseBox(i);
        houseGrid->addWidget(check22_, 0, 2);
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            houseGrid->addWidget(makeHouseBox(houseIndex(HouseGrid[row][column])), row + 1, column);
    return frame2;
}

std::pair<QLabel*, QLineEdit*> UnitEditor::makeTextBox(int box)
{
    const TextKey& key = textKeyOf(box);
    auto* label = new QLabel(QString::fromUtf16(key.caption), this);
    label->setObjectName(numbered("Label", key.label));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(numbered("Text", key.box));
    label->setBuddy(edit);
    return {label, edit};
}

QLayout* UnitEditor::buildNumberBoxes(std::array<QLineEdit*, 21>& textByNumber)
{
    auto* numbers = new QGridLayout;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            const int number = NumberBoxGrid[row][column];
            auto [label, box] = makeTextBox(number);
            textByNumber[std::size_t(number)] = box;
            if (number == PassengersBox) {
                text6_ = box;
                label5_ = label;
            }
            numbers->addWidget(label, row, column * 2, Qt::AlignRight);
            numbers->addWidget(box, row, column * 2 + 1);
        }
    numbers->setRowStretch(3, 1);
    return numbers;
}

QLayout* UnitEditor::buildPrerequisites(std::array<QLineEdit*, 21>& textByNumber)
{
    auto* prerequisites = new QGridLayout;
    auto [label, box] = makeTextBox(PrerequisiteBox);
    textByNumber[PrerequisiteBox] = box;
    text20_ = box;
    prerequisites->addWidget(label, 0, 0, Qt::AlignRight);
    prerequisites->addWidget(box, 0, 1);
    auto* command4 = new QPushButton(QStringLiteral("清除前提"), this);
    command4->setObjectName(QStringLiteral("Command4"));
    connect(command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    prerequisites->addWidget(command4, 0, 2);

    auto* label27 = new QLabel(QStringLiteral("增加前提："), this);
    label27->setObjectName(QStringLiteral("Label27"));
    combo6_ = makeValueCombo(this, QStringLiteral("Combo6"));
    setComboCaption(combo6_, label27->text());
    label27->setBuddy(combo6_);
    prerequisites->addWidget(label27, 1, 0, Qt::AlignRight);
    prerequisites->addWidget(combo6_, 1, 1);
    auto* command5 = new QPushButton(QStringLiteral("增加前提"), this);
    command5->setObjectName(QStringLiteral("Command5"));
    connect(command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    prerequisites->addWidget(command5, 1, 2);
    prerequisites->setColumnStretch(1, 1);
    return prerequisites;
}

QLayout* UnitEditor::buildCombos()
{
    // Weapons and the other combos, in pairs.
    auto* comboGrid = new QGridLayout;
    int index = 0;
    for (const ComboKey& key : ComboKeys) {
        auto* label = new QLabel(QString::fromUtf16(key.caption), this);
        label->setObjectName(numbered("Label", key.label));
        QComboBox* combo = makeValueCombo(this, numbered("Combo", key.box));
        setComboCaption(combo, label->text());
        label->setBuddy(combo);
        const int row = index / 2;
        const int column = index % 2;
        comboGrid->addWidget(label, row, column * 2, Qt::AlignRight);
        comboGrid->addWidget(combo, row, column * 2 + 1);
        combos_ << combo;
        ++index;
    }
    comboGrid->setColumnStretch(1, 1);
    comboGrid->setColumnStretch(3, 1);
    return comboGrid;
}

QLayout* UnitEditor::buildFlags()
{
    // The flags, in rows of three.
    auto* flagGrid = new QGridLayout;
    int index = 0;
    for (const FlagKey& key : FlagKeys) {
        auto* box = new QCheckBox(QString::fromUtf16(key.caption), this);
        box->setObjectName(numbered("Check", key.box));
        flagGrid->addWidget(box, index / 3, index % 3);
        flags_ << box;
        if (key.box == DeployerBox)
            check7_ = box;
        ++index;
    }
    setMoveHint(check7_, QString::fromUtf16(DeployerHint));
    return flagGrid;
}

QLayout* UnitEditor::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    for (const Button& button : BottomButtons) {
        auto* push = new QPushButton(QString::fromUtf16(button.caption), this);
        push->setObjectName(numbered("Command", button.number));
        buttons->addWidget(push);
        switch (button.number) {
        case 1: connect(push, &QPushButton::clicked, this, [this] { Command1_Click(); }); break;
        case 2: connect(push, &QPushButton::clicked, this, [this] { Command2_Click(); }); break;
        case 3: connect(push, &QPushButton::clicked, this, [this] { Command3_Click(); }); break;
        case 7: connect(push, &QPushButton::clicked, this, [this] { Command7_Click(); }); break;
        case 6: connect(push, &QPushButton::clicked, this, [this] { close(); }); break;
        default: break;
        }
        if (button.number == 3) {
            buttons->addWidget(makeAllKeysButton(this->context(), this, [this] { return unitId(); }));
            buttons->addWidget(makeCheckReferencesButton(this));
        }
    }
    return buttons;
}

void UnitEditor::buildHiddenBoxes()
{
    // Hidden boxes: the unit ID, the wizard's hand-over fields, the edition tag.
    auto hidden = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(latin1(name));
        edit->hide();
        return edit;
    };
    text8_ = hidden("Text8");
    tname_ = hidden("Tname");
    tmode_ = hidden("Tmode");
    timg_ = hidden("Timg");
    tmove_ = hidden("Tmove");
    if (variant_.editionAware)
        makeEditionTag({"red2", "yuri"}, QString());
}

void UnitEditor::formLoad()
{
    loadSequence();
}

bool UnitEditor::showObject(const QString& id)
{
    // The unit lists of the other categories, until one has it.
    for (int category = 0; category < NewUnitsCategory && rowOfObject(id) < 0; ++category) {
        if (category == categoryIndex(combo1_->currentText()))
            continue;
        combo1_->setCurrentIndex(category);
        Combo1_Click();
    }
    return EditorWindow::showObject(id);
}

void UnitEditor::Combo1_Click()
{
    if (!settleUnsaved()) {
        // Kept: the category shown stays, with the unit and its edits.
        const QSignalBlocker block(combo1_);
        showText(combo1_, loadedCategory_);
        return;
    }
    if (showsOtherSession()) {
        loadSequence();
        return;
    }
    forgetLoadedUnit();
    // Only the unit list, and the unit loaded from it, depend on the
    // category: the other lists keep their items. What they show is cleared
    // as a full load clears it, and then is the new unit's; with no unit in
    // the new list there is none.
    takeCurrentEdition();
    text8_->clear();
    clearUnitControls();
    showText(combo6_, QString());
    list1_->clear();
    const int category = categoryIndex(combo1_->currentText());
    applyCategoryRules(category);
    // The owner choices follow the edition tag, which may have changed since the load.
    for (qsizetype i = 0; i < combos_.size(); ++i)
        if (ComboKeys[i].items == Items::Houses) {
            combos_[i]->clear();
            addItemsKeepingText(combos_[i], houseChoices());
        }
    reportLoadError(fillUnitList(category));
}

void UnitEditor::forgetLoadedUnit()
{
    loaded_->forget();
    setShownObject(-1, QString());
    loadedCategory_ = combo1_->currentText();
}

void UnitEditor::loadSequence()
{
    takeCurrentEdition();
    forgetLoadedUnit();
    for (QComboBox* combo : std::as_const(combos_))
        combo->clear();
    list1_->clear();
    // The unit shown belongs to the list just emptied: until an entry of the
    // new list is loaded there is no unit, so that neither a save nor "高级"
    // can write into it (on another file, it may not even exist there).
    text8_->clear();
    clearUnitControls();
    // Another rules file is listed whole: a filter typed for the previous one
    // would hide its units while one of them is loaded.
    if (takeSession())
        filter_->box()->clear();
    combo6_->clear();
    const int category = categoryIndex(combo1_->currentText());
    applyCategoryRules(category);

    int error = fillUnitList(category);
    if (error == catalogue::NoError)
        error = fillChoices();
    reportLoadError(error);
}

void UnitEditor::reportLoadError(int error)
{
    if (error == catalogue::NoError)
        return;
    if (error == catalogue::InputPastEndOfFile || error == catalogue::PathNotFound)
        context().dialogs().beep();
    else
        context().dialogs().message(this, catalogue::unitLoadErrorMessage(error), QStringLiteral("发生错误"),
                                    MessageIcon::Critical, MessageButtons::Ok);
}

void UnitEditor::applyCategoryRules(int category)
{
    if (category < 0)
        return;
    const Category& rules = Categories[std::size_t(category)];
    auto apply = [](QWidget* widget, Rule rule) {
        if (rule != Rule::Keep)
            widget->setEnabled(rule == Rule::Enable);
    };
    apply(label5_, rules.passengers);
    apply(text6_, rules.passengers);
    for (int number : CrateAndCrusherChecks)
        apply(findChild<QCheckBox*>(numbered("Check", number)), rules.crateAndCrusher);
    for (int number : InfantryAbilityChecks)
        apply(findChild<QCheckBox*>(numbered("Check", number)), rules.infantryAbilities);
}

QStringList UnitEditor::entriesOf(const UnitListSource& source, int* error) const
{
    *error = catalogue::NoError;
    const auto now = reading();
    if (source.typeList)
        return now ? catalogue::entriesFromTypeList(*now, latin1(source.typeList),
                                                    context().programFile(latin1(source.keyedCatalogue)))
                   : QStringList();
    const catalogue::LineCatalogue lines =
        catalogue::readLineCatalogue(context().catalogueFile(latin1(source.lineCatalogue)));
    *error = lines.error;
    return now ? catalogue::namedLineEntries(*now, lines.lines) : lines.lines;
}

// Step 5 of the load sequence: the category's unit list, with its first (or
// last) entry loaded; returns the error that stopped it.
int UnitEditor::fillUnitList(int category)
{
    if (category < 0)
        return catalogue::NoError;
    int error = catalogue::NoError;
    QStringList entries = entriesOf(variant_.unitLists[std::size_t(category)], &error);
    // new.dat names the unit the wizard made last, in whichever rules file was
    // open then: one this file does not hold is not listed, so that a save
    // cannot write it in here.
    if (category == NewUnitsCategory) {
        const auto now = reading();
        entries.removeIf([&now](const QString& entry) {
            const QString id = catalogue::entryId(entry);
            return !id.isEmpty() && (!now || !now->hasSection(id));
        });
    }
    list1_->addItems(entries);
    filter_->apply();
    if (error != catalogue::NoError)
        return error;
    selectEntryAfterLoad(variant_.selectLastEntry);
    // Which engine reads the file, and where the names come from.
    QStringList about{context().engineHint()};
    if (const QString names = catalogue::namesHint(context().rulesPath()); !names.isEmpty())
        about << names;
    about.removeAll(QString());
    if (!about.isEmpty())
        showHint(about.join(QStringLiteral("；")));
    return catalogue::NoError;
}

QStringList UnitEditor::houseChoices() const
{
    return rules::requiredHousesChoices(variant_.yuriCountryByTag && isYurisRevenge());
}

// Steps 6 to 11: the choices of the combos; returns the error that stopped them.
int UnitEditor::fillChoices()
{
    int error = catalogue::NoError;
    addItemsKeepingText(combo6_, entriesOf(variant_.buildings, &error));
    if (error != catalogue::NoError)
        return error;

    const catalogue::LineCatalogue weapons =
        catalogue::readLineCatalogue(context().programFile(QStringLiteral("weapons.dat")));
    if (!weapons.ok())
        return weapons.error;
    for (const Items items : {Items::Weapons, Items::TechLevel, Items::Armor, Items::Houses})
        for (qsizetype i = 0; i < combos_.size(); ++i) {
            if (ComboKeys[i].items != items)
                continue;
            switch (items) {
            case Items::Weapons: addItemsKeepingText(combos_[i], weapons.lines); break;
            case Items::TechLevel: addItemsKeepingText(combos_[i], rules::techLevelItems()); break;
            case Items::Armor: addItemsKeepingText(combos_[i], rules::armorItems()); break;
            case Items::Houses: addItemsKeepingText(combos_[i], houseChoices()); break;
            }
        }
    return catalogue::NoError;
}

void UnitEditor::List1_Click()
{
    const int row = chosenRow();
    const QListWidgetItem* item = row >= 0 ? list1_->item(row) : nullptr;
    if (!item)
        return;
    const QString id = catalogue::entryId(item->text());
    if (id.isEmpty()) {
        // Not a catalogue entry: no unit, so that a save cannot write what the
        // boxes still show into the unit shown before.
        text8_->clear();
        clearUnitControls();
        loaded_->forget();
        setShownObject(row, QString());
        updateTitle();
        return;
    }
    text8_->setText(id);
    loadUnit(id);
    setShownObject(row, item->text());
    loaded_->take();
}

QStringList UnitEditor::unsavedUnit() const
{
    if (text8_->text().isEmpty() || !hasChanges(unitFields(), *loaded_))
        return {};
    return {shownEntry()};
}

QStringList UnitEditor::unsavedObjects() const
{
    return unsavedUnit();
}

bool UnitEditor::saveUnsaved()
{
    return saveUnit() != SaveOutcome::Stopped;
}

void UnitEditor::loadUnit(const QString& unitId)
{
    auto read = [&](const char* key) { return gameValue(unitId, latin1(key)); };
    owners_.show(read("Owner"));
    for (qsizetype i = 0; i < texts_.size(); ++i)
        showValue(texts_[i], read(TextKeys[i].key));
    for (qsizetype i = 0; i < combos_.size(); ++i)
        showText(combos_[i], read(ComboKeys[i].key));
    for (qsizetype i = 0; i < flags_.size(); ++i)
        showFlag(flags_[i], read(FlagKeys[i].key));
}

void UnitEditor::clearUnitControls()
{
    owners_.clear();
    for (QLineEdit* box : std::as_const(texts_))
        box->clear();
    for (QComboBox* combo : std::as_const(combos_))
        showText(combo, QString());
    for (QCheckBox* box : std::as_const(flags_))
        box->setChecked(false);
}

QList<SaveField> UnitEditor::unitFields() const
{
    const QString section = text8_->text();
    QList<SaveField> fields;
    for (qsizetype i = 0; i < texts_.size(); ++i) {
        QLineEdit* box = texts_[i];
        const bool passengers = TextKeys[i].box == PassengersBox;
        fields.append({section,
                       latin1(TextKeys[i].key),
                       QString::fromUtf16(TextKeys[i].caption),
                       {box},
                       [box, passengers]() -> std::optional<QString> {
                           // Passengers only while the category allows them.
                           if (passengers && !box->isEnabled())
                               return std::nullopt;
                           return box->text();
                       }});
    }
    for (qsizetype i = 0; i < combos_.size(); ++i) {
        QComboBox* combo = combos_[i];
        fields.append({section,
                       latin1(ComboKeys[i].key),
                       QString::fromUtf16(ComboKeys[i].caption),
                       {combo},
                       // An empty combo leaves the key as the file has it.
                       [combo] { return unlessEmpty(combo->currentText()); }});
    }
    for (qsizetype i = 0; i < flags_.size(); ++i) {
        QCheckBox* flag = flags_[i];
        const QString key = latin1(FlagKeys[i].key);
        fields.append({section, key, flag->text(), {flag}, [this, flag, section, key] {
                           return flagToWrite(flag, gameValue(section, key));
                       }});
    }
    fields.append({section, QStringLiteral("Owner"), QStringLiteral("拥有的国家"), owners_.widgets(), [this, section] {
                       // With no house ticked the file keeps its owner list.
                       const QString fileList = gameValue(section, QStringLiteral("Owner"));
                       return unlessEmpty(owners_.ownerList(fileList));
                   }});
    return fields;
}

SaveOutcome UnitEditor::saveUnit()
{
    const QString section = text8_->text();
    if (section.isEmpty())
        return SaveOutcome::NothingChanged;
    return saveChangedFields(context(), this, section, unitFields(), *loaded_, teller());
}

void UnitEditor::Command1_Click()
{
    if (text8_->text().isEmpty()) {
        tell(QStringLiteral("请先在列表中选择一个兵种，修改后再保存。"));
        return;
    }
    saveUnit();
}

void UnitEditor::Command2_Click()
{
    hide();
    if (QWidget* editor = context().windows().window(variant_.buildingEditor))
        editor->show();
}

void UnitEditor::Command3_Click()
{
    if (openAdvancedWindow(context(), variant_.advancedCaller, unitId()))
        hide();
}

void UnitEditor::Command4_Click()
{
    text20_->clear();
}

void UnitEditor::Command5_Click()
{
    tell(addChosenPrerequisite(text20_, combo6_, reading().get()));
}

void UnitEditor::Command7_Click()
{
    hide();
    openNewUnitWizard(context(), variant_.id);
}

void UnitEditor::setYuriControlsEnabled(bool enabled)
{
    if (check22_)
        check22_->setEnabled(enabled);
}

QString UnitEditor::unitId() const
{
    return text8_->text();
}

NewUnitHandOver UnitEditor::newUnitHandOver() const
{
    return {tname_->text(), tmode_->text(), timg_->text(), tmove_->text()};
}

void UnitEditor::setNewUnitHandOver(const NewUnitHandOver& handOver)
{
    tname_->setText(handOver.name);
    tmode_->setText(handOver.kind);
    timg_->setText(handOver.appearance);
    tmove_->setText(handOver.movement);
}

void UnitEditor::followCurrentRulesFile()
{
    if (showsOtherSession())
        loadSequence();
}

void UnitEditor::showNewUnits(const QStringList& entries)
{
    // Kept on Cancel: the unit shown stays, and the new units are one
    // category choice away.
    if (!settleUnsaved())
        return;
    list1_->clear();
    showText(combo1_, QString::fromUtf16(Categories[NewUnitsCategory].name));
    forgetLoadedUnit();
    // The unit just made is shown whatever the filter held.
    filter_->box()->clear();
    list1_->addItems(entries);
    selectEntryAfterLoad(true);
}

void UnitEditor::selectEntryAfterLoad(bool last)
{
    // The entry chosen is one the filter keeps, so that the unit loaded is
    // one the list shows; when the filter keeps none, none is.
    const int count = list1_->count();
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i) {
        const int row = last ? count - 1 - i : i;
        if (!list1_->item(row)->isHidden()) {
            list1_->setCurrentRow(row);
            return;
        }
    }
    tell(QStringLiteral("筛选“%1”在这一类中没有找到兵种，没有显示任何兵种。").arg(filter_->box()->text()));
}

void UnitEditor::formUnload()
{
    // Each step goes on whether the one before worked or not. new.dat is
    // emptied as the program's own write, so that the wizard's next save of
    // it knows nobody else is writing it and need not wait for it to settle.
    rules::replaceWhole(context().newUnitsFile(), QByteArray());
    text8_->clear();
    if (QWidget* editor = context().windows().window(variant_.buildingEditor))
        editor->show();
}

} // namespace zerabel

#include "wizardsteps.h"

#include "ui/appcontext.h"
#include "ui/controls.h"
#include "catalogue/catalogue.h"
#include "editors/units/uniteditor.h"
#include "rules/atomicfile.h"
#include "rules/gbk.h"
#include "rules/profile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace zerabel {

namespace {

constexpr int LastSlot = 105;
constexpr int LargestNumber = 99999999;

// The kinds of step one, in the order of its options. The kind text is what
// Tmode carries to step two.
struct Kind {
    const char* objectName;
    const char16_t* caption;
    const char* text;
};
constexpr std::array<Kind, 3> Kinds{{
    {"Option1", u"创建步兵", "1"},
    {"Option2", u"创建车船", "2"},
    {"Option3", u"创建飞机", "3"},
}};

// The ways of moving of step two, in the order they are shown, with the code
// put into Tmove and the two values written into the new section.
struct Movement {
    const char* objectName;
    const char16_t* caption;
    const char* code;
    const char* movementZone;
    const char* locomotor;
};
constexpr std::array<Movement, 4> Movements{{
    {"Option1", u"标准", "1", "Infantry", "{4A582744-9839-11d1-B709-00A024DDAFD1}"},
    {"Option4", u"超时空传送", "2", "Infantry", "{4A582747-9839-11d1-B709-00A024DDAFD1}"},
    {"Option5", u"飞行", "3", "fly", "{92612C46-F71F-11d1-AC9F-006008055BB5}"},
    {"Option3", u"水陆两栖", "4", "AmphibiousCrusher", "{4A582742-9839-11d1-B709-00A024DDAFD1}"},
}};

// The keys of a new unit's section, in the order they are written, with their
// fixed values; the name, the model's Image and the movement fill the rest.
struct FixedKey {
    const char* key;
    const char* value;
};
constexpr std::array<FixedKey, 8> FixedKeys{{
    {"TechLevel", "1"},
    {"IsSelectableCombatant", "yes"},
    {"VoiceMove", "GIMove"},
    {"VoiceSelect", "GISelect"},
    {"VoiceAttack", "GIAttackCommand"},
    {"VoiceFeedback", "GIFear"},
    {"VoiceSpecialAttack", "GIMove"},
    {"DieSound", "GIDie"},
}};

// The type lists an ID can be registered in; a new name must be in none.
constexpr std::array<const char*, 4> TypeLists{{"BuildingTypes", "InfantryTypes", "VehicleTypes", "AircraftTypes"}};

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// The type list of a kind, by exact text; "" for any other text.
QString typeListOfKind(const QString& kind)
{
    if (kind == u"1")
        return QStringLiteral("InfantryTypes");
    if (kind == u"2")
        return QStringLiteral("VehicleTypes");
    if (kind == u"3")
        return QStringLiteral("AircraftTypes");
    return QString();
}

// The appearance catalogues of a kind, in the order their lines are listed.
QStringList appearanceFilesOfKind(const QString& kind)
{
    if (kind == u"1")
        return {QStringLiteral("sol.dat")};
    if (kind == u"2")
        return {QStringLiteral("car.dat")};
    return {QStringLiteral("pla.dat"), QStringLiteral("car.dat")};
}

QString chooseAppearanceText()
{
    return QStringLiteral("请选择...");
}

// The first slot of 1..105 of a type list whose value reads empty, or 0.
int freeSlot(const QString& typeList, const QString& rulesPath)
{
    for (int n = 1; n <= LastSlot; ++n)
        if (rules::GetFromINI(typeList, QString::number(n), rulesPath).isEmpty())
            return n;
    return 0;
}

// True when the name would be read back as another ID: as a section header,
// a type-list value or a catalogue entry.
bool nameCannotBeStored(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name)
        return true;
    for (QChar ch : name)
        if (ch == u'=' || ch == u';' || ch == u']' || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return true;
    return !rules::toGbk(name).has_value();
}

// new.dat with the one line, GBK with CR LF, replaced as a whole.
bool writeNewUnitsCatalogue(const QString& path, const QString& line)
{
    const std::optional<QByteArray> bytes = rules::toGbk(line);
    if (!bytes)
        return false;
    return rules::replaceFileAtomically(path, *bytes + "\r\n");
}

// The unit editor that opened the wizard, where it hands over and ends, on
// the main window's current rules file.
UnitEditor* openerEditor(AppContext& context, WindowId opener)
{
    auto* editor = context.windows().window<UnitEditor>(opener);
    if (editor)
        editor->followCurrentRulesFile();
    return editor;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(latin1(name));
    return b;
}

} // namespace

bool newUnitNameDrawsWarning(const QString& name)
{
    if (name.isEmpty())
        return true;
    const char16_t first = name.at(0).unicode();
    // The length is counted in characters: one beyond the BMP is one, not two.
    const qsizetype length = name.toUcs4().size();
    return first < 65 || first > 122 || length < 2 || length > 8;
}

QString newUnitCatalogueLine(const QString& name, int number)
{
    return name + QStringLiteral("=新增兵种 ") + QString::number(number);
}

int drawNewUnitNumber()
{
    std::mt19937 generator(static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay()));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const int r = static_cast<int>(std::floor(uniform(generator) * LargestNumber)) + 1;
    // Some libraries' uniform draws can round up to 1.0 itself.
    return std::clamp(r, 1, LargestNumber);
}

// ---------------------------------------------------------------------------
// Step one

WizardStepOne::WizardStepOne(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第一步"));

    auto* label1 = new QLabel(
        QStringLiteral("  注意：由于新增兵种有一定的复杂性，所以随时都有出错的可能！请不要将他们的属性值设得过高，功能不要设的太多！"),
        this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(context.programFile(QStringLiteral("form4.png")));
    if (!picture.isNull())
        image1->setPixmap(picture);

    kinds_ = new QButtonGroup(this);
    auto* options = new QVBoxLayout;
    options->addStretch();
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(Kinds[i].caption), this);
        option->setObjectName(latin1(Kinds[i].objectName));
        kinds_->addButton(option, int(i));
        options->addWidget(option);
    }
    kinds_->button(0)->setChecked(true);
    options->addStretch();

    auto* label2 = new QLabel(QStringLiteral("请输入该兵种的名称（只能是英文！）："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    label2->setBuddy(text1_);
    text1_->setAccessibleName(label2->text());

    auto* command1 = button("Command1", QStringLiteral(">>>下一步"), this);
    auto* command2 = button("Command2", QStringLiteral("退出"), this);
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &WizardStepOne::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &WizardStepOne::Command2_Click);

    auto* middle = new QHBoxLayout;
    middle->addWidget(image1, 0, Qt::AlignVCenter);
    middle->addSpacing(24);
    middle->addLayout(options, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label2);
    nameRow->addWidget(text1_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(middle, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    resize(540, 300);
}

void WizardStepOne::start(WindowId opener)
{
    opener_ = opener;
}

QString WizardStepOne::kindText() const
{
    const int chosen = std::max(kinds_->checkedId(), 0);
    return latin1(Kinds[std::size_t(chosen)].text);
}

void WizardStepOne::Command1_Click()
{
    const QString name = text1_->text();
    Dialogs& dialogs = context().dialogs();
    if (name.isEmpty()) {
        dialogs.message(this, QStringLiteral("请输入名字！否则请点击[退出]。"), QStringLiteral("对不起"),
                        MessageIcon::Exclamation, MessageButtons::Ok);
        return;
    }
    if (newUnitNameDrawsWarning(name)) {
        const MessageAnswer answer = dialogs.message(
            this,
            QStringLiteral("新兵种的名字只能是2-8个英文字母，不能是汉字、数字、或者符号！如果坚持使用这些类型的话，极有出错的可能！"),
            QStringLiteral("警告"), MessageIcon::Critical, MessageButtons::AbortRetryIgnore);
        if (answer == MessageAnswer::Abort) {
            close(); // discards this step; closing shows the unit editor
            return;
        }
        if (answer != MessageAnswer::Ignore)
            return; // Retry: the name stays for correction
    }
    if (UnitEditor* editor = openerEditor(context(), opener_)) {
        editor->tname()->setText(name);
        editor->tmode()->setText(kindText());
    }
    hide();
    if (auto* stepTwo = context().windows().window<WizardStepTwo>(WindowId::Form5)) {
        stepTwo->start(opener_);
        stepTwo->show();
    }
}

void WizardStepOne::Command2_Click()
{
    hide();
    showUnitEditor();
}

void WizardStepOne::formUnload()
{
    showUnitEditor();
}

void WizardStepOne::showUnitEditor()
{
    if (QWidget* editor = openerEditor(context(), opener_))
        editor->show();
}

// ---------------------------------------------------------------------------
// Step two

WizardStepTwo::WizardStepTwo(AppContext& context)
    : FormWindow(context)
{
    setWindowTitle(QStringLiteral("创建新的兵种或坦克飞机--第二步"));

    auto* label1 = new QLabel(QStringLiteral("请选择它的外观"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    combo1_ = makeValueCombo(this, QStringLiteral("Combo1"));
    combo1_->setMinimumWidth(320);
    showValue(combo1_, chooseAppearanceText());
    label1->setBuddy(combo1_);
    setComboCaption(combo1_, label1->text());

    auto* frame1 = new QGroupBox(QStringLiteral("选择移动方式"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    movements_ = new QButtonGroup(this);
    auto* frameLayout = new QHBoxLayout(frame1);
    for (std::size_t i = 0; i < Movements.size(); ++i) {
        auto* option = new QRadioButton(QString::fromUtf16(Movements[i].caption), frame1);
        option->setObjectName(latin1(Movements[i].objectName));
        movements_->addButton(option, int(i));
        frameLayout->addWidget(option);
    }
    movements_->button(0)->setChecked(true);

    auto* command1 = button("Command1", QStringLiteral("<<<上一步"), this);
    auto* command2 = button("Command2", QStringLiteral(">>>下一步"), this);
    auto* command3 = button("Command3", QStringLiteral("退出"), this);
    connect(command1, &QPushButton::clicked, this, &WizardStepTwo::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &WizardStepTwo::Command2_Click);
    connect(command3, &QPushButton::clicked, this, &QWidget::close);

    auto* appearance = new QHBoxLayout;
    appearance->addWidget(label1);
    appearance->addWidget(combo1_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(command1);
    buttons->addWidget(command2);
    buttons->addWidget(command3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(appearance);
    layout->addWidget(frame1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 180);
}

UnitEditor* WizardStepTwo::unitEditor() const
{
    return openerEditor(context(), opener_);
}

void WizardStepTwo::start(WindowId opener)
{
    opener_ = opener;
    if (appearancesFilled_)
        return;
    appearancesFilled_ = true;
    UnitEditor* editor = unitEditor();
    const QString kind = editor ? editor->tmode()->text() : QString();
    // A catalogue that cannot be read adds nothing; the step still opens.
    for (const QString& name : appearanceFilesOfKind(kind)) {
        const catalogue::LineCatalogue lines = catalogue::readLineCatalogue(context().programFile(name));
        combo1_->addItems(lines.lines);
    }
    combo1_->setCurrentIndex(-1);
    showValue(combo1_, chooseAppearanceText());
}

void WizardStepTwo::Command1_Click()
{
    hide();
    if (QWidget* stepOne = context().windows().window(WindowId::Form4))
        stepOne->show();
}

QString WizardStepTwo::nameRefusal(const QString& name, const QString& rulesPath) const
{
    if (nameCannotBeStored(name))
        return QStringLiteral("新兵种的名字“%1”无法写入规则文件：名字中不能有“=”、“;”、“]”或无法保存的字符，首尾也不能是空格。请点击[<<<上一步]修改名字。")
            .arg(name);
    if (rules::sectionExists(name, rulesPath))
        return QStringLiteral("规则文件中已经有名为“%1”的项目！请点击[<<<上一步]换一个名字。").arg(name);
    for (const char* list : TypeLists) {
        const QString typeList = latin1(list);
        for (const QString& value : rules::sectionValues(typeList, rulesPath))
            if (catalogue::typeListId(value).compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("“%1”已经登记在 %2 中！请点击[<<<上一步]换一个名字。").arg(name, typeList);
    }
    return QString();
}

void WizardStepTwo::Command2_Click()
{
    const QString rulesPath = context().rulesPath();
    Dialogs& dialogs = context().dialogs();
    const QString appearance = combo1_->currentText();
    if (appearance == chooseAppearanceText()) {
        dialogs.message(this, QStringLiteral("请选择一个外形！"), QStringLiteral("对不起"), MessageIcon::None,
                        MessageButtons::Ok);
        return;
    }
    UnitEditor* editor = unitEditor();
    if (!editor)
        return;
    const Movement& movement = Movements[std::size_t(std::max(movements_->checkedId(), 0))];
    editor->tmove()->setText(latin1(movement.code));
    editor->timg()->setText(appearance);

    const QString name = editor->tname()->text();
    const QString typeList = typeListOfKind(editor->tmode()->text());
    if (typeList.isEmpty())
        return; // step one hands over "1", "2" or "3" only

    // Refusals come before the question, and none of them writes anything.
    auto refuse = [&](const QString& prompt) {
        dialogs.message(this, prompt, QStringLiteral("对不起"), MessageIcon::None, MessageButtons::Ok);
    };
    if (const QString refusal = nameRefusal(name, rulesPath); !refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    const int slot = freeSlot(typeList, rulesPath);
    if (slot == 0) {
        refuse(QStringLiteral("%1 的1到%2号位置已经全部被占用，无法再增加新的兵种！").arg(typeList).arg(LastSlot));
        return;
    }
    // The model is the unit the appearance names; its Image is copied as read.
    const QString model = catalogue::idPart(appearance);
    const QString image = model.trimmed().isEmpty() ? QString()
                                                    : rules::GetFromINI(model, QStringLiteral("Image"), rulesPath);
    if (!rules::toGbk(image)) {
        refuse(QStringLiteral("外观“%1”的 Image 值无法写入规则文件，请选择其它外观！").arg(appearance));
        return;
    }

    if (dialogs.message(this, QStringLiteral("是否确定生成新的兵种？"), QStringLiteral("确认"), MessageIcon::Exclamation,
                        MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;

    const QString line = newUnitCatalogueLine(name, drawNewUnitNumber());

    // The slot and the whole section go to the file in one replacement, so a
    // failure leaves the rules file as it was; a rules file removed meanwhile
    // is not made anew with this one unit in it.
    QList<rules::IniWrite> writes;
    writes << rules::IniWrite{typeList, QString::number(slot), name};
    writes << rules::IniWrite{name, QStringLiteral("UIName"), QStringLiteral("Name:") + name};
    for (const FixedKey& key : FixedKeys)
        writes << rules::IniWrite{name, latin1(key.key), latin1(key.value)};
    writes << rules::IniWrite{name, QStringLiteral("Image"), image};
    writes << rules::IniWrite{name, QStringLiteral("MovementZone"), latin1(movement.movementZone)};
    writes << rules::IniWrite{name, QStringLiteral("Locomotor"), latin1(movement.locomotor)};
    if (const rules::WriteResult written = rules::writeMany(writes, rulesPath, rules::IfMissing::Fail); !written.ok()) {
        reportWriteFailure(context(), this, written);
        return;
    }

    const QString newUnits = context().programFile(QStringLiteral("new.dat"));
    QStringList entries;
    if (writeNewUnitsCatalogue(newUnits, line)) {
        dialogs.beep();
        dialogs.message(this,
                        QStringLiteral("生成新兵种成功！您必须继续设定它的其他属性，如生命值。完成后到游戏中看看去吧！"),
                        QStringLiteral("成功"), MessageIcon::None, MessageButtons::Ok);
        entries = catalogue::readLineCatalogue(newUnits).lines;
    } else {
        // The unit is in the rules file; only the new-units list could not be
        // recorded, so the unit editor still shows it this once.
        dialogs.message(this,
                        QStringLiteral("新兵种“%1”已经写入规则文件，但是无法写入新增兵种列表 new.dat，下次打开“新增兵种”时不会列出它。请检查程序文件夹是否只读。")
                            .arg(name),
                        QStringLiteral("发生错误"), MessageIcon::Critical, MessageButtons::Ok);
        entries = QStringList{line};
    }
    editor->showNewUnits(entries);
    hide();
    editor->show();
}

void WizardStepTwo::formUnload()
{
    showUnitEditor();
}

void WizardStepTwo::showUnitEditor()
{
    if (QWidget* editor = unitEditor())
        editor->show();
}

void openNewUnitWizard(AppContext& context, WindowId opener)
{
    if (auto* stepOne = context.windows().window<WizardStepOne>(WindowId::Form4)) {
        stepOne->start(opener);
        stepOne->show();
    }
}

} // namespace zerabel

#include "uniteditor.h"

#include "app/appcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace zerabel {

const UnitEditorVariant& form3Variant()
{
    static const UnitEditorVariant variant{WindowId::Form3, WindowId::Form2, false};
    return variant;
}

const UnitEditorVariant& formx3Variant()
{
    static const UnitEditorVariant variant{WindowId::Formx3, WindowId::Formx2, true};
    return variant;
}

UnitEditor::UnitEditor(AppContext& context, const UnitEditorVariant& variant)
    : FormWindow(context)
    , variant_(variant)
{
    setWindowTitle(QStringLiteral("修改兵种和坦克车辆"));
    auto* layout = new QVBoxLayout(this);
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setEditable(true);
    combo1_->addItems({QStringLiteral("步兵"), QStringLiteral("坦克和车船"), QStringLiteral("飞机"),
                       QStringLiteral("新增兵种")});
    combo1_->setCurrentText(QStringLiteral("坦克和车船"));
    layout->addWidget(combo1_);
    list1_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    layout->addWidget(list1_);
    auto hidden = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->hide();
        return edit;
    };
    text8_ = hidden("Text8");
    tname_ = hidden("Tname");
    tmode_ = hidden("Tmode");
    timg_ = hidden("Timg");
    tmove_ = hidden("Tmove");
    if (variant_.editionAware) {
        typee_ = hidden("Typee");
        check22_ = new QCheckBox(QStringLiteral("尤里"), this);
        check22_->setObjectName(QStringLiteral("Check22"));
        layout->addWidget(check22_);
    }
}

void UnitEditor::formLoad()
{
    rulesPath_ = context().rulesPath();
}

QString UnitEditor::editionTag() const
{
    return typee_ ? typee_->text() : QString();
}

void UnitEditor::setEditionTag(const QString& tag)
{
    if (typee_)
        typee_->setText(tag);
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

void UnitEditor::showNewUnits(const QStringList& entries)
{
    list1_->clear();
    combo1_->setCurrentText(QStringLiteral("新增兵种"));
    list1_->addItems(entries);
    if (list1_->count() > 0)
        list1_->setCurrentRow(list1_->count() - 1);
}

void UnitEditor::formUnload()
{
    text8_->clear();
    if (QWidget* editor = context().windows().window(variant_.buildingEditor))
        editor->show();
}

} // namespace zerabel

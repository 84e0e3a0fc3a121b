#include "buildingeditor.h"

#include "app/appcontext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace zerabel {

const BuildingEditorVariant& form2Variant()
{
    static const BuildingEditorVariant variant{WindowId::Form2, WindowId::Form3, false};
    return variant;
}

const BuildingEditorVariant& formx2Variant()
{
    static const BuildingEditorVariant variant{WindowId::Formx2, WindowId::Formx3, true};
    return variant;
}

BuildingEditor::BuildingEditor(AppContext& context, const BuildingEditorVariant& variant)
    : FormWindow(context)
    , variant_(variant)
{
    setWindowTitle(QStringLiteral("更改配置文件--将鼠标移到项目上，屏幕下边有提示！！！"));
    auto* layout = new QFormLayout(this);
    text14_ = new QLineEdit(this);
    text14_->setObjectName(QStringLiteral("Text14"));
    text14_->hide();
    if (variant_.editionAware) {
        typee_ = new QLineEdit(QStringLiteral("1"), this);
        typee_->setObjectName(QStringLiteral("Typee"));
        typee_->hide();
        text16_ = new QLineEdit(this);
        text16_->setObjectName(QStringLiteral("Text16"));
        layout->addRow(QStringLiteral("基因突变时间："), text16_);
        text21_ = new QLineEdit(this);
        text21_->setObjectName(QStringLiteral("Text21"));
        layout->addRow(QStringLiteral("心灵控制时间："), text21_);
        check11_ = new QCheckBox(QStringLiteral("尤里"), this);
        check11_->setObjectName(QStringLiteral("Check11"));
        layout->addRow(check11_);
    }
}

void BuildingEditor::formLoad()
{
    rulesPath_ = context().rulesPath();
}

QString BuildingEditor::editionTag() const
{
    return typee_ ? typee_->text() : QString();
}

void BuildingEditor::setEditionTag(const QString& tag)
{
    if (typee_)
        typee_->setText(tag);
}

void BuildingEditor::setYuriControlsEnabled(bool enabled)
{
    if (!variant_.editionAware)
        return;
    text16_->setEnabled(enabled);
    text21_->setEnabled(enabled);
    check11_->setEnabled(enabled);
}

QString BuildingEditor::selectedSection() const
{
    return text14_->text();
}

void BuildingEditor::formUnload()
{
    text14_->clear();
    if (QWidget* main = context().windows().existing(WindowId::Form1))
        main->show();
}

} // namespace zerabel

// Which class makes each window of the program.
#include "allwindows.h"

#include "ui/appcontext.h"

#include "about/aboutwindow.h"
#include "editors/advanced/advancedwindow.h"
#include "editors/allkeys/allkeyswindow.h"
#include "editors/buildings/buildingeditor.h"
#include "editors/objects/objectswindow.h"
#include "editors/compare/comparewindow.h"
#include "editors/history/historywindow.h"
#include "editors/references/referencenavigator.h"
#include "editors/units/uniteditor.h"
#include "editors/wizard/wizardsteps.h"

namespace zerabel {

void registerWindows(AppContext& context)
{
    WindowRegistry& windows = context.windows();
    windows.setFactory(WindowId::Form2, [](AppContext& c) { return new BuildingEditor(c, form2Variant()); });
    windows.setFactory(WindowId::Formx2, [](AppContext& c) { return new BuildingEditor(c, formx2Variant()); });
    windows.setFactory(WindowId::Form3, [](AppContext& c) { return new UnitEditor(c, form3Variant()); });
    windows.setFactory(WindowId::Formx3, [](AppContext& c) { return new UnitEditor(c, formx3Variant()); });
    windows.setFactory(WindowId::Form4, [](AppContext& c) { return new WizardStepOne(c); });
    windows.setFactory(WindowId::Form5, [](AppContext& c) { return new WizardStepTwo(c); });
    windows.setFactory(WindowId::Form6, [](AppContext& c) { return new AboutWindow(c); });
    windows.setFactory(WindowId::Form7, [](AppContext& c) { return new AdvancedWindow(c); });
    windows.setFactory(WindowId::AllKeys, [](AppContext& c) { return new AllKeysWindow(c); });
    windows.setFactory(WindowId::Objects, [](AppContext& c) { return new ObjectsWindow(c); });
    windows.setFactory(WindowId::Compare, [](AppContext& c) { return new CompareWindow(c); });
    windows.setFactory(WindowId::History, [](AppContext& c) { return new HistoryWindow(c); });
    context.setReferenceNavigation(std::make_unique<ReferenceNavigator>(context));
}

} // namespace zerabel

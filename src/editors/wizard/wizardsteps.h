#pragma once
// The new-unit wizard: step one (Form4, kind and name) and step two (Form5,
// appearance, movement and generation).

#include "app/formwindow.h"

namespace zerabel {

class WizardStepOne : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepOne(AppContext& context);
};

class WizardStepTwo : public FormWindow {
    Q_OBJECT
public:
    explicit WizardStepTwo(AppContext& context);
};

} // namespace zerabel

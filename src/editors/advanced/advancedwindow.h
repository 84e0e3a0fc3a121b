#pragma once
// The advanced properties window (Form7): promotion weapons, the vehicle a
// building undeploys into and the building a vehicle deploys into, for the
// item selected in the editor that opened it.

#include "app/formwindow.h"

namespace zerabel {

/// Which editor opened the advanced window; the window acts on its selection.
enum class AdvancedCaller { Form2 = 1, Formx2 = 2, Form3 = 3, Formx3 = 4 };

class AdvancedWindow : public FormWindow {
    Q_OBJECT
public:
    explicit AdvancedWindow(AppContext& context);
};

/// Opens the advanced window for the item selected in \a caller, in the
/// building or the unit presentation. Returns false, after telling the user,
/// when nothing is selected there; the caller then stays shown. On true the
/// caller hides itself.
bool openAdvancedWindow(AppContext& context, AdvancedCaller caller);

} // namespace zerabel

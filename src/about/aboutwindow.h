#pragma once
// The About window (Form6): title, version, two notes and a tune.

#include "app/formwindow.h"

namespace zerabel {

class AboutWindow : public FormWindow {
    Q_OBJECT
public:
    explicit AboutWindow(AppContext& context);
};

} // namespace zerabel

#pragma once
// The shell knows every window of the program; the framework beneath it
// knows none of them.

namespace zerabel {

class AppContext;

/// Registers the factories of every window of the program.
void registerWindows(AppContext& context);

} // namespace zerabel

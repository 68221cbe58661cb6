// The windows that cover the monitors besides the saver's own: each shows a
// live copy of the full-screen window. The full-screen window creates them when
// it is shown on several monitors and releases them when it closes.
#pragma once

namespace morvel {

// Creates one window per further monitor, copying MainSaverWindow. Nothing
// happens with one monitor or when the windows exist already.
void CreateFurtherMonitorWindows();
// Destroys the further-monitor windows; failures are swallowed.
void ReleaseFurtherMonitorWindows();

}  // namespace morvel

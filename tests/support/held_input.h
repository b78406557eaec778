#pragma once

namespace tvxltest {

// Lets go of every modifier key and mouse button the application counts as held, after delivering the input the
// window system still has queued. Runs after every test (shared test main), so that no test starts with a key or
// button a test before it left down.
void ReleaseHeldInput();

} // namespace tvxltest

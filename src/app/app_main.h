#pragma once

namespace kv {

// The program's entry: a self-test mode, or the status-bar application
// until it quits.
int app_main(int argc, char** argv);

}  // namespace kv
